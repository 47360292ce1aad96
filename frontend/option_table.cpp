/*
 * Holds the command line's options as one constant table, with the handlers that carry them out. A
 * lookup by long or short name yields an entry, whose handler takes the Options being filled, the
 * option's name and its value text. A handler returns nothing on success, else a message, and it
 * checks the value before it writes, so a refused value leaves Options as it was. Where two calls
 * write the same field the later one wins, while --shot and --dump add to lists. The titles and
 * entries are also handed out whole, as spans.
 */
#include "frontend/option_table.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <variant>
#include <vector>

#include "ansi/font_names.h"

namespace frontend::option_table {
namespace {

// Decimal digits and nothing else: an empty text, a sign, a space, trailing characters or a number
// too big for Integer all give nothing. The type therefore sets an upper limit of its own: 70000
// is refused for uint16_t before a caller compares it with its range.
template <typename Integer>
std::optional<Integer> parseUnsigned(std::string_view digits) {
  // Signs are refused here whatever Integer is, since from_chars would take a minus for a signed
  // type.
  if (digits.empty() || digits[0] == '+' || digits[0] == '-') return std::nullopt;
  Integer value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first character that is no digit and reports no error for it, so "12x"
  // gives 12 with `end` short of the text; comparing `end` is what refuses it.
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// A whole number from `low` to `high`.
template <typename Integer>
std::optional<Integer> ranged(std::string_view digits, Integer low, Integer high) {
  // Both ends count as inside. A text that is no number and a number out of range give the same
  // empty result, so a handler has one message for both.
  const auto value = parseUnsigned<Integer>(digits);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

// --rows: the canvas's height in rows, or "all".
std::optional<uint32_t> parseRowLimit(std::string_view value) {
  // Returned before the limits are looked at, so kAllRows need not lie between them.
  if (value == "all") return ansi::kAllRows;
  const auto rows = parseUnsigned<uint32_t>(value);
  // Tests the pointer-like optional first: *rows may be read only when the parse gave a value.
  if (!rows || *rows < ansi::kMinRowLimit || *rows > ansi::kMaxRowLimit) return std::nullopt;
  return rows;
}

// "FRAME:FILE".
std::optional<FrameFile> parseFrameFile(std::string_view value) {
  // The first colon splits, so the file name may hold more of them: "60:a:b.png" is frame 60 and
  // file "a:b.png".
  const std::size_t colon = value.find(':');
  // "60:" has no file and is refused here; ":a.png" passes this test and fails below, as its frame
  // number is empty.
  if (colon == std::string_view::npos || colon + 1 == value.size()) return std::nullopt;
  const auto frame = parseUnsigned<uint64_t>(value.substr(0, colon));
  if (!frame) return std::nullopt;
  return FrameFile{*frame, std::filesystem::path(std::string(value.substr(colon + 1)))};
}

// The shape shared by the handlers: the second parameter is the option's name, left unnamed where
// one option uses the handler, and the result is empty on success. The words are compared exactly,
// so "SDL" is refused.
std::optional<std::string> applyFrontend(Options& options, std::string_view, std::string_view value) {
  if (value == "sdl") {
    options.frontend = FrontendKind::Sdl;
  } else if (value == "terminal") {
    options.frontend = FrontendKind::Terminal;
  } else if (value == "headless") {
    options.frontend = FrontendKind::Headless;
  } else {
    return "expected sdl, terminal or headless";
  }
  return std::nullopt;
}

// Whole multiples only: "1.5" is refused, because the parse stops at the point.
std::optional<std::string> applyScale(Options& options, std::string_view, std::string_view value) {
  const auto scale = ranged<unsigned>(value, 1, 16);
  if (!scale) return "expected 1 to 16";
  options.window.scale = *scale;
  return std::nullopt;
}

// Options that are plain switches ignore the value text here; whether one may be given at all is
// not decided by the handler.
std::optional<std::string> applyFullscreen(Options& options, std::string_view, std::string_view) {
  options.window.fullscreen = true;
  return std::nullopt;
}

// The border is the window's and the screenshots'; each has its own default.
std::optional<std::string> applyBorder(Options& options, std::string_view name, std::string_view) {
  // One handler serves --border and --no-border, and any name but --border turns the border off.
  // Both fields are written, so of two such options the later one settles the window and the
  // screenshots alike; the separate defaults last only while neither option is given.
  const bool border = name == "--border";
  options.window.border = border;
  options.headless.border = border;
  return std::nullopt;
}

// The name is kept, and no file is opened here, so a path that cannot be written is not noticed at
// this point. Given twice, the later name replaces the earlier.
std::optional<std::string> applyPacingLog(Options& options, std::string_view, std::string_view value) {
  if (value.empty()) return "needs a file name";
  options.window.pacingLog = std::filesystem::path(std::string(value));
  return std::nullopt;
}

std::optional<std::string> applyPortCost(Options& options, std::string_view, std::string_view value) {
  // A cost of 0 would let a loop on the status port stand still in time.
  const auto cost = parseUnsigned<uint32_t>(value);
  // The upper limit is that of uint32_t, a little under 4.3 seconds for one access; a larger
  // number fails in the parse and gets the same message.
  if (!cost || *cost == 0) return "expected nanoseconds, 1 or more";
  options.machine.portCostNs = *cost;
  return std::nullopt;
}

std::optional<std::string> applyDrive(Options& options, std::string_view, std::string_view value) {
  // X:PATH, X from C to Z (A: and B: are floppy drives that are never ready).
  if (value.size() < 3 || value[1] != ':' || !std::isalpha(static_cast<unsigned char>(value[0]))) {
    return "expected X:PATH";
  }
  // The letter is stored in upper case, so "d:/art" and "D:/art" set the same drive, and the later
  // path replaces the earlier one.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
  // Catches A and B, and also any letter outside A to Z that a locale lets through isalpha. It has
  // its own message because the form X:PATH was right.
  if (letter < 'C' || letter > 'Z') return "drive letter must be C to Z";
  options.machine.drives[letter] = std::filesystem::path(std::string(value.substr(2)));
  return std::nullopt;
}

// The option is a negative, so it clears a flag; no handler here sets it again.
std::optional<std::string> applyNoArchives(Options& options, std::string_view, std::string_view) {
  options.machine.archives = false;
  return std::nullopt;
}

std::optional<std::string> applyWidth(Options& options, std::string_view, std::string_view value) {
  // 510 columns are a row pitch of 255 words, the most the CRT
  // controller's offset register holds.
  const auto columns = ranged<uint16_t>(value, 80, 510);
  if (!columns) return "expected 80 to 510 columns";
  options.art.width = *columns;
  return std::nullopt;
}

std::optional<std::string> applyFormat(Options& options, std::string_view, std::string_view value) {
  if (value == "auto") {
    // Clears the choice instead of storing one, so a later --format=auto undoes an earlier
    // --format=xbin.
    options.art.format.reset();
    return std::nullopt;
  }
  const auto format = ansi::formatNamed(value);
  // The names are listed by hand in this message and again in the table's help, while formatNamed
  // decides what is accepted; a new format has to be added to both texts.
  if (!format) return "expected auto, ansi, xbin, bin, adf, idf, tnd, pcboard, avatar or wildcat";
  options.art.format = *format;
  return std::nullopt;
}

// Each branch sets the field outright, so --rgb=off also takes back a --rgb=dac given before it.
std::optional<std::string> applyRgb(Options& options, std::string_view, std::string_view value) {
  if (value == "off") {
    options.art.rgb = ansi::RgbColours::Off;
  } else if (value == "dac") {
    options.art.rgb = ansi::RgbColours::Dac;
  } else {
    return "expected off or dac";
  }
  return std::nullopt;
}

std::optional<std::string> applyExport(Options& options, std::string_view, std::string_view value) {
  // Only an empty target is refused. The text is kept as typed, with any trailing / and the - for
  // standard output, and is not interpreted here.
  if (value.empty()) return "needs an image file or a folder ending in /";
  options.exporting.target = std::string(value);
  return std::nullopt;
}

std::optional<std::string> applyFontWidth(Options& options, std::string_view, std::string_view value) {
  const auto width = parseUnsigned<unsigned>(value);
  // Two single values, not a range, so they are compared one by one; "08" passes too, since
  // leading zeros do not change the number.
  if (!width || (*width != 8 && *width != 9)) return "expected 8 or 9";
  options.exporting.fontWidth = *width;
  return std::nullopt;
}

// --font: a name of ansi::knownFonts (in any case), auto, or list.
std::optional<std::string> applyFont(Options& options, std::string_view, std::string_view value) {
  // auto and list are tested before the font lookup, so a font of either name could not be chosen
  // through this option.
  if (value == "auto") {
    options.art.font.reset();
  } else if (value == "list") {
    // Sets a flag and leaves the chosen font alone: the listing itself is not done here, and an
    // earlier --font choice stays in place.
    options.listFonts = true;
  } else if (const ansi::FontChoice* font = ansi::findFont(value); font != nullptr && !value.empty()) {
    // Stores the table's own spelling of the name, not the user's, so code that reads it later
    // need not ignore case. An empty value is refused even if the lookup should return a font for
    // it.
    options.art.font = font->name;
  } else {
    return "not a font the viewer knows; --font=list lists them";
  }
  return std::nullopt;
}

std::optional<std::string> applySize(Options& options, std::string_view, std::string_view value) {
  // Thumbnails are 128 to 1024 pixels; 4096 is room enough for a poster.
  const auto size = ranged<unsigned>(value, 1, 4096);
  if (!size) return "expected 1 to 4096 pixels";
  options.exporting.size = *size;
  return std::nullopt;
}

// Writes a field of the export settings, as do --size and --font-width, so it does not touch how
// art is shown.
std::optional<std::string> applyFirstScreen(Options& options, std::string_view, std::string_view) {
  options.exporting.firstScreen = true;
  return std::nullopt;
}

std::optional<std::string> applyBaud(Options& options, std::string_view, std::string_view value) {
  if (value == "off" || value == "auto") {
    // Writes the mode alone: a rate from an earlier --baud=N stays in the structure but is not the
    // chosen mode any more. Code that reads the rate should look at the mode first.
    options.art.baud.mode = value == "off" ? ansi::Baud::Mode::Off : ansi::Baud::Mode::Auto;
    return std::nullopt;
  }
  const auto rate = ranged<uint32_t>(value, 300, 115200);
  if (!rate) return "expected off, auto or 300 to 115200 bits a second";
  // Mode and rate are replaced together, so a rate never goes in here without Mode::Rate beside
  // it.
  options.art.baud = {ansi::Baud::Mode::Rate, *rate};
  return std::nullopt;
}

std::optional<std::string> applyFrames(Options& options, std::string_view, std::string_view value) {
  // The slash is demanded so that a folder is meant plainly; an empty value fails the same test,
  // and "/" alone passes. The folder is not created or looked for here.
  if (!value.ends_with('/')) return "expected a folder ending in /";
  options.exporting.framesFolder = std::filesystem::path(std::string(value));
  return std::nullopt;
}

std::optional<std::string> applyEntries(Options& options, std::string_view, std::string_view value) {
  // Starts as "all" and is overwritten for any other text, with nothing if that is no number.
  // Unlike parseRowLimit, "all" goes through the range test below as well, so kAllEntries has to
  // stay within kMaxEntryLimit or the word would be refused.
  std::optional<uint32_t> entries = ansi::kAllEntries;
  if (value != "all") entries = parseUnsigned<uint32_t>(value);
  if (!entries || *entries < ansi::kDefaultEntryLimit || *entries > ansi::kMaxEntryLimit) {
    // Built from the constants, so the message follows a change of the limits; the numbers in the
    // table's help are typed out and do not.
    return "expected all or " + std::to_string(ansi::kDefaultEntryLimit) + " to " +
           std::to_string(ansi::kMaxEntryLimit) + " entries";
  }
  options.art.entryLimit = *entries;
  return std::nullopt;
}

std::optional<std::string> applyRows(Options& options, std::string_view, std::string_view value) {
  const auto rows = parseRowLimit(value);
  if (!rows) {
    return "expected all or " + std::to_string(ansi::kMinRowLimit) + " to " + std::to_string(ansi::kMaxRowLimit) +
           " rows";
  }
  // The same limit goes to two fields because their defaults differ: without --rows the viewer
  // cuts at 255 rows while an export draws every row, as the help says. Setting one alone would
  // make the screen and the image disagree.
  options.art.rowLimit = *rows;
  options.exporting.rowLimit = *rows;
  return std::nullopt;
}

std::optional<std::string> applyLineEnds(Options& options, std::string_view, std::string_view value) {
  // Everything but the two words is turned away first, so the choice on the next line needs to
  // test for one of them alone. The same pattern serves the on/off options and --aspect below.
  if (value != "dos" && value != "auto") return "expected dos or auto";
  options.art.lineEnds = value == "auto" ? ansi::LineEnds::Auto : ansi::LineEnds::Dos;
  return std::nullopt;
}

std::optional<std::string> applySauceFlags(Options& options, std::string_view, std::string_view value) {
  if (value != "on" && value != "off") return "expected on or off";
  // The comparison is the value: "on" gives true, and "off" is the one other text that gets this
  // far.
  options.art.sauceFlags = value == "on";
  return std::nullopt;
}

std::optional<std::string> applyAnsiMusic(Options& options, std::string_view, std::string_view value) {
  if (value != "on" && value != "off") return "expected on or off";
  options.art.ansiMusic = value == "on";
  return std::nullopt;
}

std::optional<std::string> applyAspect(Options& options, std::string_view, std::string_view value) {
  if (value != "4:3" && value != "square") return "expected 4:3 or square";
  // "4:3" is stored as Aspect::Legacy. The field may also be left unset by not giving the option,
  // in which case the table says the file's SAUCE flag decides.
  options.art.aspect = value == "square" ? ansi::Aspect::Square : ansi::Aspect::Legacy;
  return std::nullopt;
}

std::optional<std::string> applyJobs(Options& options, std::string_view, std::string_view value) {
  // 0 is refused, not read as "choose for me"; leaving the option out is how the default of one a
  // processor is had.
  const auto jobs = ranged<unsigned>(value, 1, 1024);
  if (!jobs) return "expected 1 to 1024";
  options.exporting.jobs = *jobs;
  return std::nullopt;
}

// An empty value asks for no music at all.
std::optional<std::string> applyMusic(Options& options, std::string_view, std::string_view value) {
  // No test for an empty value, in contrast to the other options that take a file: here the empty
  // path is a meaningful setting and has to be stored.
  options.machine.musicModule = std::filesystem::path(std::string(value));
  return std::nullopt;
}

std::optional<std::string> applyVolume(Options& options, std::string_view, std::string_view value) {
  const auto volume = parseUnsigned<unsigned>(value);
  // One comparison is enough, as an unsigned number has no lower side to check; 0 is a valid
  // volume.
  if (!volume || *volume > 100) return "expected 0 to 100";
  options.machine.volume = *volume;
  return std::nullopt;
}

std::optional<std::string> applyKeys(Options& options, std::string_view, std::string_view value) {
  // The script is parsed in full before either field is written, so a script with an error in its
  // last token leaves the earlier keys in place. The result holds either an error or the keys.
  auto parsed = parseKeyScript(value);
  if (auto* error = std::get_if<KeyScriptError>(&parsed)) return error->message;
  options.headless.keyScript = std::string(value);
  // The text and the keys parsed from it are stored side by side and must stay in step. A second
  // --keys replaces both and does not add to them. The move leaves `parsed` without its keys,
  // which is fine as it is not read again.
  options.headless.keys = std::move(std::get<std::vector<ScriptedKey>>(parsed));
  return std::nullopt;
}

// --shot and --dump.
std::optional<std::string> applyFrameFile(Options& options, std::string_view name, std::string_view value) {
  // The name picks the list: --shot goes to the shots, any other name to the dumps, so this
  // handler fits no third option as it stands. Entries are appended in the order given, and two
  // for the same frame are both kept.
  const auto frameFile = parseFrameFile(value);
  if (!frameFile) return "expected FRAME:FILE";
  (name == "--shot" ? options.headless.shots : options.headless.dumps).push_back(*frameFile);
  return std::nullopt;
}

// --frame-log and --wav.
std::optional<std::string> applyOutputFile(Options& options, std::string_view name, std::string_view value) {
  // As with the frame files, the name picks the field: --wav one, anything else the frame log. A
  // single path is held for each, so the last one given counts.
  if (value.empty()) return "needs a file name";
  (name == "--wav" ? options.headless.wav : options.headless.frameLog) = std::filesystem::path(std::string(value));
  return std::nullopt;
}

std::optional<std::string> applyMaxFrames(Options& options, std::string_view, std::string_view value) {
  const auto count = parseUnsigned<uint64_t>(value);
  // Parsed as 64 bits, so a count beyond 32 bits is accepted; 0 is refused because a run of no
  // frames is not offered.
  if (!count || *count == 0) return "expected a frame count of 1 or more";
  options.headless.maxFrames = *count;
  return std::nullopt;
}

// --no-config is read before the options are (skipsConfig).
std::optional<std::string> applyNothing(Options&, std::string_view, std::string_view) { return std::nullopt; }

// Raises a flag and reports success, as --version does; nothing is printed here and the options
// after it can still be applied.
std::optional<std::string> applyHelp(Options& options, std::string_view, std::string_view) {
  options.help = true;
  return std::nullopt;
}

std::optional<std::string> applyVersion(Options& options, std::string_view, std::string_view) {
  options.version = true;
  return std::nullopt;
}

// Pairs each group with its heading. An entry names its group by the enum value, so entries of one
// group need not stand together in the table: --entries sits among the rendering options but
// belongs to the drives and files.
constexpr GroupTitle kGroupTitles[] = {
    {OptionGroup::FrontEnd, "Front end"},
    {OptionGroup::DrivesAndFiles, "Drives and files"},
    {OptionGroup::Rendering, "Rendering"},
    {OptionGroup::Sound, "Sound"},
    {OptionGroup::Headless, "Headless outputs (--frontend=headless, which an output or --keys chooses)"},
    {OptionGroup::Other, "Other"},
};

// Each row gives the long name, the value's placeholder, the group, the set of options it belongs
// to, the help, the default in words and the handler. A placeholder left empty goes with a handler
// that ignores its value. The default is text for the reader: no handler applies it, so it has to
// be changed along with the real one, as do limits quoted in the help. The value check and short
// name come last and may be left out; --help and --version state the check because the short name
// follows it.
constexpr OptionEntry kOptionEntries[] = {
    {"--frontend", "sdl|terminal|headless", OptionGroup::FrontEnd, kAllOptions,
     "how the PC is shown: a window, the terminal, or no device",
     "headless with a headless output or --keys, else sdl with a display, else terminal", applyFrontend},
    {"--scale", "N", OptionGroup::FrontEnd, kAllOptions,
     "sdl: window size as a multiple of 738x560 (720x540 without the border), 1 to 16", "1", applyScale},
    {"--fullscreen", "", OptionGroup::FrontEnd, kAllOptions, "sdl: start in full screen (Alt+Enter or F11 toggles)",
     "a window", applyFullscreen},
    {"--no-border", "", OptionGroup::FrontEnd, kAllOptions,
     "sdl: the text area alone, without the overscan border around it", "the border shows", applyBorder},
    {"--pacing-log", "FILE", OptionGroup::FrontEnd, kAllOptions,
     "sdl: a line per presented frame: its time (steady clock, nanoseconds) and the machine "
     "frame number",
     "none", applyPacingLog},
    {"--port-cost", "NS", OptionGroup::FrontEnd, kAllOptions, "machine time of one port access, in nanoseconds", "1000",
     applyPortCost},
    {"--drive", "X:PATH", OptionGroup::DrivesAndFiles, kViewerOptions,
     "map DOS drive X (C to Z) to a host folder; repeatable", "C: is /, no other drives", applyDrive},
    {"--no-archives", "", OptionGroup::DrivesAndFiles, kViewerOptions,
     "show zip, 7z, rar, lha and tar packs as plain files, not as directories", "packs browse as directories",
     applyNoArchives},
    {"--width", "N", OptionGroup::Rendering, kViewerOptions,
     "draw every file N columns wide, 80 to 510; wider than 80, Left and Right pan the view "
     "sideways; --width=80 keeps every file at 80 columns",
     "the SAUCE width of an ANSi or ASCII file (81 to 510 columns), else 80", applyWidth},
    {"--format", "NAME|auto", OptionGroup::Rendering, kViewerOptions,
     "read every file as NAME: ansi, xbin, bin, adf, idf, tnd, pcboard, avatar or wildcat",
     "auto: the SAUCE type, the file's header, then its extension", applyFormat},
    {"--rgb", "off|dac", OptionGroup::Rendering, kViewerOptions,
     "dac: show ANSI 24-bit colour codes (ESC[0;R;G;Bt, ESC[1;R;G;Bt, 38;2 and 48;2, 38;5) through the "
     "DAC, in at most 16 colours chosen for the file",
     "off: the codes end without effect, as on DOS", applyRgb},
    {"--export", "OUT.png", OptionGroup::Rendering, kViewerOptions,
     "draw the art file into a PNG image instead of showing it; with several files, "
     "--export=DIR/ writes one image each (ART.ANS to DIR/ART.ANS.png; a second ART.ANS to "
     "DIR/ART.ANS-2.png, and on), and a folder or an art pack among them is walked through, "
     "its images under DIR/ by its name and their paths in it (PACK.ZIP/ART.ANS to "
     "DIR/PACK.ZIP/ART.ANS.png); --export=- writes the image to standard output",
     "show the art", applyExport},
    {"--font-width", "8|9", OptionGroup::Rendering, kViewerOptions,
     "--export: 9-dot cells (720 wide, as the VGA shows them) or 8-dot cells (640 wide), "
     "whatever the file declares",
     "as its SAUCE record declares, else 9", applyFontWidth},
    {"--font", "NAME|auto|list", OptionGroup::Rendering, kViewerOptions,
     "draw every file in the font NAME, a SAUCE font name such as \"IBM VGA50\", \"IBM EGA43 866\" or "
     "\"Amiga Topaz 2+\" (in any case), with its screen: its cell height, scan lines and rows; over "
     "--sauce-flags=off too; list: print the names known and where each font comes from, and exit",
     "auto: the font the file's SAUCE record names, else IBM VGA", applyFont},
    {"--size", "N", OptionGroup::Rendering, kViewerOptions,
     "--export: scale the picture smoothly to an RGB image whose longer side is N pixels "
     "(thumbnails)",
     "the exact picture, one pixel a dot", applySize, ValueCheck::ByHandler},
    {"--first-screen", "", OptionGroup::Rendering, kViewerOptions,
     "--export: draw the first screen only, as the VGA shows it: rows 1-25 of columns 1-80",
     "every row and column the art reaches", applyFirstScreen},
    {"--baud", "N|off|auto", OptionGroup::Rendering, kViewerOptions,
     "draw files at a modem's speed: N bits a second, 300 to 115200, 10 bits a character; off "
     "draws every file at once; auto plays the files whose SAUCE record says ANSiMation at 14400 "
     "and draws all others at once. While a file plays, Space or Enter draws the rest, Esc stops, "
     "Up and Down halve and double the rate",
     "auto", applyBaud},
    {"--frames", "DIR/", OptionGroup::Rendering, kViewerOptions,
     "--export: also write one PNG for every frame shown while the file plays at the --baud rate "
     "(ART.ANS to DIR/ART.ANS.00000.png and on), for animated previews; a file drawn at once "
     "gives one frame",
     "none", applyFrames},
    {"--entries", "N|all", OptionGroup::DrivesAndFiles, kViewerOptions,
     "directories and files the browser lists of one folder, 225 to 65535, all for 65535; a "
     "bigger folder is cut to the first ones found, with a word on standard error; above 225 "
     "the list lives in extended memory",
     "225", applyEntries},
    {"--rows", "N|all", OptionGroup::Rendering, kViewerOptions,
     "the canvas's height: files taller than N rows are cut, with a word on standard error; "
     "25 to 65535, all for 65535; up to 819 rows live in the text memory's 65,535 cells, a "
     "taller canvas in extended memory, streamed through text memory as it scrolls. "
     "--export draws every row unless --rows is given",
     "255", applyRows},
    {"--line-ends", "dos|auto", OptionGroup::Rendering, kViewerOptions,
     "dos: LF moves down and keeps its column, CR returns; auto: in a file whose lines end in "
     "LF alone (more bare LFs than CR LFs) each LF ends its line as CR LF does, colours kept",
     "auto", applyLineEnds},
    {"--sauce-flags", "on|off", OptionGroup::Rendering, kViewerOptions,
     "on: what a character file's SAUCE record declares counts: iCE colours (16 steady "
     "backgrounds, no blink), 8-dot letter spacing (640x400 at 70 Hz), its aspect; off: every "
     "file blinks and has 9-dot cells",
     "on", applySauceFlags},
    {"--ansi-music", "off|on", OptionGroup::Rendering, kViewerOptions,
     "on: the tunes of ANSI music (ESC[M, ESC[MF, ESC[MB or ESC[N, a BASIC PLAY string, "
     "Ctrl-N) play on the PC speaker while the file draws on, the background music quiet "
     "meanwhile, and none of them is drawn; Esc ends a tune with the view; off: they are "
     "drawn as letters, with a word on standard error",
     "off", applyAnsiMusic},
    {"--aspect", "4:3|square", OptionGroup::Rendering, kViewerOptions,
     "sdl: the picture stretched to a monitor's 4:3, or square pixels, whatever the file's "
     "SAUCE aspect flag says (screenshots and exports stay one pixel a dot)",
     "the SAUCE flag, else 4:3", applyAspect},
    {"--jobs", "N", OptionGroup::Rendering, kViewerOptions,
     "--export: draw N files at once, 1 to 1024 (the images are the same whatever N)", "one a processor", applyJobs,
     ValueCheck::ByHandler},
    {"--music", "FILE", OptionGroup::Sound, kViewerOptions,
     "the music module played when the current directory has no zelmuk.hsc; --music= plays "
     "none",
     "the installed zelmuk.hsc", applyMusic},
    {"--volume", "0..100", OptionGroup::Sound, kViewerOptions,
     "the sound's volume in percent, linear on the samples (50 halves them); 0 is silence and "
     "keeps the music's time without playing it. In the window, Ctrl+Alt+Up and Down (or the "
     "keyboard's volume keys) change it by 10, Ctrl+Alt+M (or Mute) mutes",
     "100", applyVolume},
    {"--keys", "SCRIPT", OptionGroup::Headless, kAllOptions,
     "keys to type; tokens @N (at frame N), +N (N frames later), Esc Enter Space Tab "
     "Backspace Up Down Left Right PgUp PgDn Home End Ins Del F1..F12 Shift Ctrl Alt "
     "Ctrl-Break, or one printable character. Each key is held about 100 ms (7 frames), as a "
     "tap is, and the next follows its release: keys scripted closer together wait their turn",
     "none", applyKeys},
    {"--shot", "FRAME:FILE", OptionGroup::Headless, kAllOptions,
     "the picture of frame FRAME as PNG (- for standard output); repeatable", "none", applyFrameFile},
    {"--border", "", OptionGroup::Headless, kAllOptions,
     "screenshots with the overscan border around the text (738x415 for 720x400)", "the text area alone", applyBorder},
    {"--dump", "FRAME:FILE", OptionGroup::Headless, kAllOptions,
     "the 131072 bytes of text memory at frame FRAME (- for standard output); repeatable", "none", applyFrameFile},
    {"--frame-log", "FILE", OptionGroup::Headless, kAllOptions,
     "per frame, its number, start address, preset row scan, DAC colour 0 (red green blue), "
     "horizontal pixel panning and row offset; - for standard output",
     "none", applyOutputFile},
    {"--wav", "FILE", OptionGroup::Headless, kAllOptions,
     "the sound as 16-bit mono 48000 Hz WAV (- for standard output)", "none", applyOutputFile},
    {"--max-frames", "N", OptionGroup::Headless, kAllOptions,
     "stop with exit code 3 after N frames, or when the program waits for a key the script "
     "does not hold",
     "200000", applyMaxFrames},
    {"--no-config", "", OptionGroup::Other, kAllOptions,
     "read no config file ($XDG_CONFIG_HOME/textmode-art/config, else "
     "~/.config/textmode-art/config: lines \"name = value\", \"name\" or \"--name=value\" for a "
     "long option, # comments; a bad line is passed over with a word; the command line wins; the "
     "outputs and actions of one run, export frames keys shot dump frame-log wav max-frames "
     "pacing-log help version, belong on the command line)",
     "read it when it is there", applyNothing},
    {"--help", "", OptionGroup::Other, kAllOptions, "show this help and exit", "", applyHelp, ValueCheck::ByTable,
     "-h"},
    {"--version", "", OptionGroup::Other, kAllOptions, "show the program's version and exit", "", applyVersion,
     ValueCheck::ByTable, "-V"},
};

}  // namespace

// The spans here and below view constant arrays of static storage, so they stay valid for the
// whole run and the caller owns nothing.
std::span<const GroupTitle> groupTitles() { return kGroupTitles; }

std::span<const OptionEntry> optionEntries() { return kOptionEntries; }

// Compares the whole name, dashes included and case observed: "--frame" does not find --frames,
// and "--width=100" finds nothing until its value is cut off. The pointer leads into the constant
// table; it is null for an unknown name, and of two equal names the first would win.
const OptionEntry* findOption(std::string_view name) {
  for (const OptionEntry& entry : kOptionEntries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

const OptionEntry* findShortOption(std::string_view name) {
  for (const OptionEntry& entry : kOptionEntries) {
    // Entries without a short name are passed over explicitly; otherwise an empty `name` would
    // match the first of them. The short name is held with its dash, so the text to look up is
    // "-h", not "h".
    if (!entry.shortName.empty() && entry.shortName == name) return &entry;
  }
  return nullptr;
}

}  // namespace frontend::option_table
