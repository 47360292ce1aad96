// The SAUCE record: the 128-byte trailer that art files carry after their
// text (and after a Ctrl-Z that ends the drawing), as the SAUCE standard,
// version 00, lays it out. Little-endian numbers; texts padded with blanks
// (or NULs, as some writers do).
//
//   0  5  ID "SAUCE"          90  4  FileSize
//   5  2  Version "00"        94  1  DataType (1: character)
//   7 35  Title               95  1  FileType (for DataType 1: 0 ASCII,
//  42 20  Author                       1 ANSi, 2 ANSiMation, ...)
//  62 20  Group               96  2  TInfo1 (character files: width)
//  82  8  Date CCYYMMDD       98  2  TInfo2 (character files: lines)
//                            100  2  TInfo3   102 2 TInfo4
//                            104  1  Comments (lines of the COMNT block)
//                            105  1  TFlags   106 22 TInfoS (font name)
//
// TFlags of the character file types ASCII, ANSi and ANSiMation: bit 0
// non-blink (iCE colours: attribute bit 7 is a bright background), bits 1-2
// letter spacing (01b 8 dots, 10b 9 dots), bits 3-4 aspect ratio (01b the
// legacy stretched picture, 10b square pixels). Other types use the bits
// otherwise or not at all.
//
// Parsed from bytes in memory, so the viewer (through DOS), the export, the
// tests and the fuzz targets share one parse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ansi {

inline constexpr std::size_t kSauceRecordBytes = 128;

enum class LetterSpacing : uint8_t { Unset, EightDot, NineDot };
enum class SauceAspect : uint8_t { Unset, Legacy, Square };

struct SauceRecord {
  static constexpr uint8_t kDataTypeCharacter = 1;
  static constexpr uint8_t kFileTypeAscii = 0;
  static constexpr uint8_t kFileTypeAnsi = 1;
  static constexpr uint8_t kFileTypeAnsimation = 2;

  std::string version;  // two characters, "00" in every known file
  // Texts without their trailing blanks and NULs, in code page 437.
  std::string title;
  std::string author;
  std::string group;
  std::string date;  // CCYYMMDD as written
  uint32_t fileSize = 0;
  uint8_t dataType = 0;
  uint8_t fileType = 0;
  uint16_t tInfo1 = 0;
  uint16_t tInfo2 = 0;
  uint16_t tInfo3 = 0;
  uint16_t tInfo4 = 0;
  uint8_t comments = 0;
  uint8_t tFlags = 0;
  std::string tInfoS;  // up to its first NUL

  // DataType 1 with FileType ASCII, ANSi or ANSiMation: the types whose
  // TFlags mean iCE colours, letter spacing and aspect ratio.
  bool hasCharacterFlags() const { return dataType == kDataTypeCharacter && fileType <= kFileTypeAnsimation; }
  bool isAnsimation() const { return dataType == kDataTypeCharacter && fileType == kFileTypeAnsimation; }
  // The TFlags fields; false and Unset for a type that has none.
  bool iceColours() const { return hasCharacterFlags() && (tFlags & 0x01) != 0; }
  LetterSpacing letterSpacing() const;
  SauceAspect aspectRatio() const;
};

// True when `record` begins with the five characters "SAUCE", upper case.
bool carriesSauceId(std::span<const uint8_t> record);

// The record in exactly kSauceRecordBytes bytes; nothing when they are
// another length or do not begin with "SAUCE". Any version is taken.
std::optional<SauceRecord> parseSauceRecord(std::span<const uint8_t> record);

// The record a whole file ends in: its last 128 bytes, when it is longer than
// 128 bytes (a file of nothing but a record carries none).
std::optional<SauceRecord> sauceRecordOfFile(std::span<const uint8_t> file);

}  // namespace ansi
