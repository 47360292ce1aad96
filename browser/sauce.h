// The SAUCE probe: whether a catalogue file ends in a SAUCE record (the
// 128-byte trailer of an art file that names its title and author), and if so
// a copy of the record in the entry.
#pragma once

#include <cstdint>
#include <span>

#include "browser/catalogue.h"
#include "platform/dos.h"

namespace browser {

// Offsets and lengths of the record's fields that the browser shows.
inline constexpr std::size_t kSauceTitleOffset = 7;
inline constexpr std::size_t kSauceTitleLength = 35;
inline constexpr std::size_t kSauceAuthorOffset = 42;
inline constexpr std::size_t kSauceAuthorLength = 20;
inline constexpr std::size_t kSauceGroupOffset = 62;
inline constexpr std::size_t kSauceGroupLength = 20;
inline constexpr std::size_t kSauceRecordLength = 128;

// True when the record begins with the five characters "SAUCE", upper case.
bool carriesSauceId(std::span<const uint8_t> record);

// For a PlainFile entry not yet probed, in the directory that the catalogue
// lists: marks it probed, opens the file read-only and, when it is longer
// than 128 bytes and its last 128 bytes begin with "SAUCE", copies them into
// `sauce` and makes it a SauceFile. Failures stay in `pendingIoError`.
void probeSauce(platform::DosServices& dos, CatalogueEntry& entry);

}  // namespace browser
