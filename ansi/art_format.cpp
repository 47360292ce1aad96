/*
 * Works out which decoder an art file needs and loads the file's bytes. detectFormat asks the
 * SAUCE record, the leading bytes and the name in turn, takes the first answer and falls back to
 * ANSI, so it has a result for any input. Two extensions are settled only by scanning the text,
 * and formatNeedsText tells a caller which they are. readArtBytes returns bytes of its own, while
 * artOfFile returns a view into bytes that the caller must keep alive.
 */
#include "ansi/art_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace ansi {

namespace {

constexpr uint8_t kCtrlZ = 0x1A;
constexpr std::size_t kReadChunk = 16384;

struct NamedFormat {
  std::string_view name;
  ArtFormat format;
};
constexpr std::array kFormatNames{
    NamedFormat{"ansi", ArtFormat::Ansi},       NamedFormat{"xbin", ArtFormat::XBin},
    NamedFormat{"bin", ArtFormat::Bin},         NamedFormat{"adf", ArtFormat::ArtWorx},
    NamedFormat{"idf", ArtFormat::IceDraw},     NamedFormat{"tnd", ArtFormat::TundraDraw},
    NamedFormat{"pcboard", ArtFormat::PCBoard}, NamedFormat{"avatar", ArtFormat::Avatar},
    NamedFormat{"wildcat", ArtFormat::Wildcat},
};

struct Extension {
  std::string_view extension;  // upper case, with the dot
  ArtFormat format;
};
// These are compared exactly with extensionOf's result, so an entry must be upper case and start
// with its dot. .BBS and .WC are absent because formatOfExtension has to look at the text for
// them.
constexpr std::array kExtensions{
    Extension{".XB", ArtFormat::XBin},        Extension{".BIN", ArtFormat::Bin},
    Extension{".ADF", ArtFormat::ArtWorx},    Extension{".IDF", ArtFormat::IceDraw},
    Extension{".TND", ArtFormat::TundraDraw}, Extension{".PCB", ArtFormat::PCBoard},
    Extension{".AVT", ArtFormat::Avatar},
};

bool startsWith(std::span<const uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                                                     [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

bool isHexDigit(uint8_t c) { return std::isxdigit(c) != 0; }

// "@" two hex digits "@": Wildcat's colour code.
bool holdsWildcatCode(std::span<const uint8_t> art) {
  // Adding 3 to the index, not subtracting it from the size, keeps the test right for fewer than 4
  // bytes, where the unsigned size would wrap.
  for (std::size_t i = 0; i + 3 < art.size(); ++i) {
    if (art[i] == '@' && isHexDigit(art[i + 1]) && isHexDigit(art[i + 2]) && art[i + 3] == '@') return true;
  }
  return false;
}

// "@X" two hex digits: PCBoard's.
bool holdsPcBoardCode(std::span<const uint8_t> art) {
  for (std::size_t i = 0; i + 3 < art.size(); ++i) {
    // X is no hex digit, so one place cannot match both codes: @X1F is PCBoard's and @1F@ is
    // Wildcat's.
    if (art[i] == '@' && (art[i + 1] == 'X' || art[i + 1] == 'x') && isHexDigit(art[i + 2]) &&
        isHexDigit(art[i + 3])) {
      return true;
    }
  }
  return false;
}

std::optional<ArtFormat> formatOfSauce(const SauceRecord& sauce) {
  if (sauce.dataType == kSauceDataBinaryText) return ArtFormat::Bin;
  if (sauce.dataType == kSauceDataXBin) return ArtFormat::XBin;
  // A FileType has a meaning only under its DataType: 5 is Avatar here, but under BinaryText it
  // stands for 10 columns.
  if (sauce.dataType == SauceRecord::kDataTypeCharacter) {
    switch (sauce.fileType) {
      case kSauceFileTypePcBoard: return ArtFormat::PCBoard;
      case kSauceFileTypeAvatar: return ArtFormat::Avatar;
      case kSauceFileTypeTundraDraw: return ArtFormat::TundraDraw;
      default: break;
    }
  }
  return std::nullopt;
}

std::optional<ArtFormat> formatOfHeader(std::span<const uint8_t> art) {
  if (startsWith(art, "XBIN\x1A")) return ArtFormat::XBin;
  // The literal is in two pieces because a hex escape swallows the hex digits after it: joined up,
  // the 1 would become part of the first character.
  if (startsWith(art, "\x04" "1.4")) return ArtFormat::IceDraw;
  if (startsWith(art, "\x18" "TUNDRA24")) return ArtFormat::TundraDraw;
  return std::nullopt;
}

// The extension of a name, upper case with its dot; empty without one.
std::string extensionOf(std::string_view name) {
  const std::size_t dot = name.find_last_of('.');
  const std::size_t separator = name.find_last_of("\\/:");
  // A dot before the last separator belongs to a directory: in ART.OLD\PIC the dot is at 3 and the
  // backslash at 7, so the name has no extension.
  if (dot == std::string_view::npos || (separator != std::string_view::npos && separator > dot)) return {};
  std::string extension(name.substr(dot));
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension;
}

std::optional<ArtFormat> formatOfExtension(std::span<const uint8_t> art, std::string_view name) {
  const std::string extension = extensionOf(name);
  for (const Extension& known : kExtensions) {
    if (extension == known.extension) return known.format;
  }
  if (extension == ".BBS" || extension == ".WC") {
    // Wildcat is tried first, so a file holding both kinds of code is Wildcat. With neither,
    // detectFormat ends at ANSI.
    if (holdsWildcatCode(art)) return ArtFormat::Wildcat;
    if (holdsPcBoardCode(art)) return ArtFormat::PCBoard;
  }
  return std::nullopt;
}

}  // namespace

bool formatNeedsText(std::string_view name) {
  const std::string extension = extensionOf(name);
  // Keep this list the same as the one formatOfExtension scans the text for.
  return extension == ".BBS" || extension == ".WC";
}

std::string_view formatName(ArtFormat format) {
  for (const NamedFormat& named : kFormatNames) {
    if (named.format == format) return named.name;
  }
  return "ansi";
}

std::optional<ArtFormat> formatNamed(std::string_view name) {
  for (const NamedFormat& named : kFormatNames) {
    if (named.name == name) return named.format;
  }
  return std::nullopt;
}

ArtFormat detectFormat(std::span<const uint8_t> art, std::string_view name, const std::optional<SauceRecord>& sauce) {
  if (sauce) {
    if (const auto format = formatOfSauce(*sauce)) return *format;
  }
  if (const auto format = formatOfHeader(art)) return *format;
  if (const auto format = formatOfExtension(art, name)) return *format;
  return ArtFormat::Ansi;
}

std::vector<uint8_t> readArtBytes(platform::DosServices& dos, std::string_view name, uint32_t limit) {
  std::vector<uint8_t> bytes;
  if (dos.pendingIoError != 0) return bytes;
  platform::DosServices::ByteFile file(dos);
  file.open(name, platform::kOpenRead);
  if (dos.pendingIoError == 0) {
    const int32_t size = file.fileSize();
    // The clamp is done in 64 bits so that the signed size and the unsigned limit compare
    // correctly; a negative size becomes 0 and nothing is read.
    const auto total = static_cast<std::size_t>(std::clamp<int64_t>(size, 0, limit));
    bytes.resize(total);
    std::size_t filled = 0;
    while (filled < total && dos.pendingIoError == 0) {
      const std::size_t want = std::min(kReadChunk, total - filled);
      const std::size_t got = file.read(std::span<uint8_t>(bytes.data() + filled, want));
      filled += got;
      // A short read means no more bytes are coming; the resize below then drops the unfilled end
      // of the buffer.
      if (got < want) break;
    }
    bytes.resize(filled);
  }
  if (file.isOpen()) file.close();
  return bytes;
}

std::span<const uint8_t> artOfFile(std::span<const uint8_t> file, std::optional<uint32_t> artBytes) {
  if (!artBytes) return file;
  // The file may have been loaded only up to a limit, so the art's length can exceed the bytes at
  // hand.
  std::span<const uint8_t> art = file.first(std::min<std::size_t>(*artBytes, file.size()));
  if (!art.empty() && art.back() == kCtrlZ) art = art.first(art.size() - 1);
  return art;
}

}  // namespace ansi
