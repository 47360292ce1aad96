/*
 * Turns host names and typed names into the fixed 8.3 shapes that the rest of the DOS layer
 * compares. Host names take one of two routes: shortNameOf upper-cases and accepts them, or
 * aliasStemOf cuts them into parts that aliasName joins with a number. Typed components go through
 * normalizeComponent, and toFcb lays a name or pattern out in eleven columns for fcbMatches. The
 * functions share no state, so picking a free alias number is left to the caller.
 */
#include "platform/emulated/dos/dos_names.h"

#include <algorithm>

namespace platform::emulated::dos_names {

namespace {

constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtensionLength = 3;
constexpr std::size_t kLongestAliasPrefix = 6;

char toUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = toUpperAscii(c);
  return out;
}

// Compares exactly, so `base` must be upper case already; isValidShortName runs its character test
// first, which refuses lower case.
bool isDeviceName(std::string_view base) {
  static constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
  for (std::string_view d : kDevices) {
    if (base == d) return true;
  }
  if (base.size() == 4 && (base.substr(0, 3) == "COM" || base.substr(0, 3) == "LPT") && base[3] >= '1' &&
      base[3] <= '9') {
    return true;
  }
  return false;
}

// Appends the alias characters of `part` to `out`.
void appendAliasCharacters(std::string_view part, std::string& out) {
  for (std::size_t i = 0; i < part.size(); ++i) {
    const auto byte = static_cast<unsigned char>(part[i]);
    const char c = toUpperAscii(part[i]);
    if (c == ' ' || c == '.') continue;
    // Stepping over the continuation bytes makes "é" (C3 A9) one '_' rather than two, so it takes
    // one of the few columns.
    if (byte >= 0x80) {
      // One '_' for a whole UTF-8 sequence (lead byte and its continuations).
      while (i + 1 < part.size() && (static_cast<unsigned char>(part[i + 1]) & 0xC0) == 0x80) ++i;
      out += '_';
      continue;
    }
    out += isNameCharacter(c) ? c : '_';
  }
}

}  // namespace

bool isNameCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  static constexpr std::string_view kPunctuation = "!#$%&'()-@^_`{}~";
  return kPunctuation.find(c) != std::string_view::npos;
}

// Only the first dot splits the name. In "A.B.C" the extension is "B.C", short enough, but refused
// because a dot is no name character. "A." fails for its empty extension, and "NUL.TXT" because
// the device test looks at the base alone.
bool isValidShortName(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > kBaseLength) return false;
  if (dot != std::string_view::npos && (extension.empty() || extension.size() > kExtensionLength)) {
    return false;
  }
  const auto valid = [](std::string_view part) { return std::all_of(part.begin(), part.end(), isNameCharacter); };
  return valid(base) && valid(extension) && !isDeviceName(base);
}

std::optional<std::string> shortNameOf(std::string_view hostName) {
  std::string upper = upperAscii(hostName);
  if (!isValidShortName(upper)) return std::nullopt;
  return upper;
}

// ".bashrc" gives the base "BASHRC" and no extension; "archive.tar.gz" gives "ARCHIVETAR" and
// "GZ". The base stays uncut here, since the room for it depends on the number that aliasName
// adds.
AliasStem aliasStemOf(std::string_view hostName) {
  std::size_t first = 0;
  while (first < hostName.size() && hostName[first] == '.') ++first;
  const std::string_view rest = hostName.substr(first);
  const std::size_t dot = rest.rfind('.');
  AliasStem stem;
  if (dot == std::string_view::npos) {
    appendAliasCharacters(rest, stem.base);
  } else {
    appendAliasCharacters(rest.substr(0, dot), stem.base);
    appendAliasCharacters(rest.substr(dot + 1), stem.extension);
  }
  // A name of nothing but dots or blanks leaves no characters, and an alias needs some base before
  // its "~".
  if (stem.base.empty()) stem.base = "_";
  if (stem.extension.size() > kExtensionLength) stem.extension.resize(kExtensionLength);
  return stem;
}

std::string aliasName(const AliasStem& stem, unsigned n) {
  const std::string tail = "~" + std::to_string(n);
  // The sizes are unsigned, so a tail of eight or more characters must give zero rather than wrap.
  // With "ARCHIVETAR", "GZ" and 12, the tail "~12" leaves five: "ARCHI~12.GZ".
  const std::size_t room = tail.size() < kBaseLength ? kBaseLength - tail.size() : 0;
  std::string name = stem.base.substr(0, std::min(room, kLongestAliasPrefix)) + tail;
  if (!stem.extension.empty()) name += "." + stem.extension;
  return name;
}

FcbName toFcb(std::string_view name) {
  FcbName fcb;
  fcb.fill(' ');
  // Must come before the split at the first dot, which would leave both names with a blank base.
  if (name == "." || name == "..") {
    std::copy(name.begin(), name.end(), fcb.begin());
    return fcb;
  }
  std::size_t i = 0;
  // Base: up to the first dot; characters past eight are ignored.
  for (std::size_t out = 0; i < name.size() && name[i] != '.'; ++i) {
    if (name[i] == '*') {
      while (out < kBaseLength) fcb[out++] = '?';
    } else if (out < kBaseLength) {
      fcb[out++] = toUpperAscii(name[i]);
    }
  }
  while (i < name.size() && name[i] != '.') ++i;
  if (i < name.size()) ++i;  // the dot
  for (std::size_t out = 0; i < name.size() && name[i] != '.'; ++i) {
    if (name[i] == '*') {
      while (out < kExtensionLength) fcb[kBaseLength + out++] = '?';
    } else if (out < kExtensionLength) {
      fcb[kBaseLength + out++] = toUpperAscii(name[i]);
    }
  }
  return fcb;
}

// Only a '?' in the pattern is wild; one in `fcbName` is compared like any other character.
bool fcbMatches(const FcbName& fcbPattern, const FcbName& fcbName) {
  for (std::size_t i = 0; i < fcbPattern.size(); ++i) {
    if (fcbPattern[i] != '?' && fcbPattern[i] != fcbName[i]) return false;
  }
  return true;
}

std::optional<std::string> normalizeComponent(std::string_view component, bool allowWildcards) {
  const std::size_t dot = component.find('.');
  std::string_view base = component.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view{} : component.substr(dot + 1);
  // Checked before the cut to three characters, which could otherwise hide a second dot. This also
  // refuses "..", and the empty base refuses ".", so callers handle both beforehand.
  if (extension.find('.') != std::string_view::npos) return std::nullopt;
  const auto valid = [&](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [&](char c) {
      const char u = toUpperAscii(c);
      if (u == '*' || u == '?') return allowWildcards;
      return isNameCharacter(u) || static_cast<unsigned char>(c) >= 0x80;
    });
  };
  // The whole parts are tested, including what is cut off below. An empty extension passes and its
  // dot is dropped, so "FOO." becomes "FOO", while "longfilename.text" becomes "LONGFILE.TEX".
  if (base.empty() || !valid(base) || !valid(extension)) return std::nullopt;
  std::string name = upperAscii(base.substr(0, kBaseLength));
  if (!extension.empty()) name += "." + upperAscii(extension.substr(0, kExtensionLength));
  return name;
}

}  // namespace platform::emulated::dos_names
