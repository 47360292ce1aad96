// Which format an art file is, and the file's bytes in memory for the
// decoders that read it whole.
//
// A file is ANSI unless something says otherwise, in this order:
//   1. its SAUCE record, where DataType and FileType name a format of their
//      own: BinaryText (5; its FileType is half the width), XBin (6), and
//      among the character types (1) PCBoard (4), Avatar (5) and
//      TundraDraw (8). SAUCE's ASCII, ANSi and ANSiMation types name no
//      format here: they never override a header or an extension (an
//      ArtWorx file may carry SAUCE ASCII, an XBin DataType 0);
//   2. the file's own header: "XBIN" 1Ah (XBin), 04h "1.4" (iCE Draw 1.4),
//      18h "TUNDRA24" (TundraDraw);
//   3. the extension: .XB, .BIN, .ADF, .IDF, .TND, .PCB, .AVT; a .BBS or .WC
//      file is Wildcat when it holds an @XY@ colour code, PCBoard when it
//      holds an @Xnn one.
// The settings may name the format instead (--format=NAME).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ansi/sauce_record.h"
#include "platform/dos.h"

namespace ansi {

enum class ArtFormat : uint8_t {
  Ansi,        // text with ANSI escape sequences (also plain ASCII)
  XBin,        // eXtended BIN: header, palette, font, cells (run-length or not)
  Bin,         // BinaryText: character and attribute pairs, nothing else
  ArtWorx,     // ArtWorx ADF: version, 64-entry palette, 8x16 font, 80-column pairs
  IceDraw,     // iCE Draw IDF 1.4: header, run-length cells, font and palette at the end
  TundraDraw,  // TundraDraw TND: 24-bit colour and position commands
  PCBoard,     // PCBoard @X colour codes and @ macros
  Avatar,      // Avatar AVT/0 and AVT/0+
  Wildcat,     // Wildcat! @XY@ colour codes
};

// The formats that write their cells straight into the canvas's store.
constexpr bool isBlockFormat(ArtFormat format) {
  return format == ArtFormat::XBin || format == ArtFormat::Bin || format == ArtFormat::ArtWorx ||
         format == ArtFormat::IceDraw;
}

// The name --format takes and the messages use: "ansi", "xbin", "bin",
// "adf", "idf", "tnd", "pcboard", "avatar", "wildcat".
std::string_view formatName(ArtFormat format);
std::optional<ArtFormat> formatNamed(std::string_view name);

// The SAUCE DataType values that name formats.
inline constexpr uint8_t kSauceDataBinaryText = 5;
inline constexpr uint8_t kSauceDataXBin = 6;
inline constexpr uint8_t kSauceFileTypePcBoard = 4;
inline constexpr uint8_t kSauceFileTypeAvatar = 5;
inline constexpr uint8_t kSauceFileTypeTundraDraw = 8;

// The format of a file named `name` whose bytes (the art, before any SAUCE
// record) are `art`.
ArtFormat detectFormat(std::span<const uint8_t> art, std::string_view name, const std::optional<SauceRecord>& sauce);

// True for the extensions whose format the file's text decides (.BBS, .WC).
bool formatNeedsText(std::string_view name);

// The most of a file that a decoder reads into memory. Larger files draw
// their first kMaxArtFileBytes.
inline constexpr uint32_t kMaxArtFileBytes = 16u << 20;

// The first `limit` bytes of the named file, read whole through DOS in
// chunks; empty when it cannot be read. `pendingIoError` is left to the
// caller (as the text reader leaves it).
std::vector<uint8_t> readArtBytes(platform::DosServices& dos, std::string_view name,
                                  uint32_t limit = kMaxArtFileBytes);

// The art of a whole file: the bytes before its SAUCE record and comment
// block (`artBytes` from art_facts.h, none without a record), without the
// 1Ah that ends them; the bytes themselves otherwise.
std::span<const uint8_t> artOfFile(std::span<const uint8_t> file, std::optional<uint32_t> artBytes);

}  // namespace ansi
