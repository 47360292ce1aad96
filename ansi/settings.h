// What the viewer does beyond the plain rules of drawing and showing an art
// file, given to the program once at start (from the command line and the
// config file) and never read from anywhere else by the logic.
//
// Every default is the plain rule (a canvas of at most 255 rows of 80
// columns, at most 225 directories and files in the browser's list,
// blinking attribute bit 7 and 9-dot cells for every file,
// everything drawn at once, ANSI music drawn as the letters it is) but one: in a file saved on Unix, whose lines
// end in LF alone, each LF ends its line as CR LF does. What a file
// declares in its SAUCE record (iCE colours, letter spacing, aspect, width,
// ANSiMation) is honoured unless `sauceFlags` is off; off reads every file
// by the plain rules, a bare LF that keeps its column included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ansi/art_format.h"

namespace ansi {

// Where a file's lines end.
enum class LineEnds : uint8_t {
  Dos,   // at CR (and the LF after it); a bare LF moves down, keeps the column and blackens the background
  Auto,  // as Dos, but in a file whose line ends are bare LFs each of them ends its line as CR LF does
};

// The picture's shape on a monitor, for front ends that scale it.
enum class Aspect : uint8_t {
  FromSauce,  // the file's SAUCE aspect flag; 4:3 without one
  Legacy,     // stretched to 4:3, as a CRT showed 720x400
  Square,     // one pixel a dot
};

// How fast a file is drawn: at once, or at a modem's speed.
struct Baud {
  enum class Mode : uint8_t {
    Auto,  // SAUCE ANSiMation files at kAnsimationBaud, everything else at once
    Off,   // everything at once
    Rate,  // every file at `rate`
  };
  Mode mode = Mode::Auto;
  uint32_t rate = 0;  // bits a second, 300 to 115200, 10 bits a character
};

// What ANSI's 24-bit colour codes do.
enum class RgbColours : uint8_t {
  Off,  // nothing, as DOS viewers did: the sequences end without effect
  Dac,  // shown through the DAC, in at most 16 colours chosen for the file
};

struct Settings {
  std::optional<ArtFormat> format;  // --format=NAME; none: each file's own (auto)
  RgbColours rgb = RgbColours::Off;  // --rgb=off|dac
  bool sauceFlags = true;   // --sauce-flags=on|off
  // --font=NAME: the font every file is drawn in, as font_names.h spells it,
  // whatever its SAUCE record names and whether or not the SAUCE flags
  // count; none: the font the record names (auto).
  std::optional<std::string> font;
  uint32_t rowLimit = 255;  // --rows=N (25 up to 65535); kAllRows for --rows=all
  // --entries=N (225 up to 65535); kAllEntries for --entries=all. The
  // directories and files the browser lists of one folder, drives aside.
  uint32_t entryLimit = 225;
  LineEnds lineEnds = LineEnds::Auto;
  Aspect aspect = Aspect::FromSauce;
  std::optional<uint16_t> width;  // --width=N: columns for every file; else SAUCE TInfo1 or 80
  Baud baud;
  // --ansi-music=off|on: on plays the tunes of ANSI music (ESC [ M ... 0Eh)
  // on the PC speaker and draws none of them; off draws them as letters.
  bool ansiMusic = false;
};

// The tallest canvas --rows gives, the range of `highestRow`; --rows=all.
// Up to 819 rows of 80 columns the text memory's 65,535 cells hold; a taller
// canvas lives in extended memory and the text memory is its ring.
inline constexpr uint32_t kMaxRowLimit = 65535;
inline constexpr uint32_t kAllRows = kMaxRowLimit;
// --rows: from one screen up.
inline constexpr uint32_t kMinRowLimit = 25;
inline constexpr uint32_t kAnsimationBaud = 14400;

// --entries: the plain cap of 225 up to 65,535 (--entries=all). Above the
// cap the catalogue lives in extended memory.
inline constexpr uint32_t kDefaultEntryLimit = 225;
inline constexpr uint32_t kMaxEntryLimit = 65535;
inline constexpr uint32_t kAllEntries = kMaxEntryLimit;

}  // namespace ansi
