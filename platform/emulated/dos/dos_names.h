// DOS file names: the 8.3 form, the FCB form that wildcard matching works on,
// and the ~N aliases for host names that do not fit.
//
// A DOS name is at most eight characters, optionally a dot and at most three
// more, upper case, of the characters DOS allows (letters, digits and
// ! # $ % & ' ( ) - @ ^ _ ` { } ~). DOS matches wildcards on the FCB form of
// a name: eleven characters, the base padded with blanks to eight and the
// extension to three. A pattern goes through the same conversion, a '*'
// filling the rest of its part with '?', and a name matches when every
// position holds a '?' or the same character. So "*.*" matches every name,
// "*" and "*." only names without an extension, and "A?" matches "A" as well
// as "AB".
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace platform::emulated::dos_names {

using FcbName = std::array<char, 11>;

// True for a character DOS allows in a name (upper-case letters only).
bool isNameCharacter(char c);

// True when `name` is already a valid upper-case 8.3 name and no device name
// (CON, NUL, COM1, ...), which no file can bear under DOS.
bool isValidShortName(std::string_view name);

// The host name as DOS would show it without an alias: upper-cased ASCII;
// nothing when that is no valid 8.3 name.
std::optional<std::string> shortNameOf(std::string_view hostName);

// The base and extension from which aliases for `hostName` are made: leading
// dots dropped, split at the last dot, upper-cased, blanks and dots removed,
// every other character that DOS does not allow (a UTF-8 sequence counting
// as one) turned into '_'.
struct AliasStem {
  std::string base;
  std::string extension;
};
AliasStem aliasStemOf(std::string_view hostName);

// The alias number `n` (1, 2, ...) for a stem: as much of the base as fits
// beside "~n" in eight characters (at most six), "~n", then the extension's
// first three characters.
std::string aliasName(const AliasStem& stem, unsigned n);

// The FCB form of a name or pattern as DOS parses it: upper-cased, the base
// cut at eight characters and the extension at three, '*' filling its part
// with '?'. "." and ".." keep their dots.
FcbName toFcb(std::string_view name);

// True when `fcbName` (a name's FCB form) matches `fcbPattern`.
bool fcbMatches(const FcbName& fcbPattern, const FcbName& fcbName);

// A name component as DOS reads it from a path: upper-cased, base cut at
// eight and extension at three characters; nothing when it holds a character
// DOS does not allow, more than one dot or an empty base. Wildcards are
// allowed only when `allowWildcards`.
std::optional<std::string> normalizeComponent(std::string_view component, bool allowWildcards);

}  // namespace platform::emulated::dos_names
