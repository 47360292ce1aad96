/*
 * Turns each cause the program reports into one line for the user and hands that line on. There is
 * an overload of words for each kind of cause, and hintText lets std::visit pick it, so a kind
 * added to platform::HostHint needs an overload that accepts it before this compiles.
 * HostChannel::hint words the cause and passes it to hostLine, which stores the line and then
 * calls the sink if one is set. Lines that are already worded enter at hostLine directly.
 */
#include "frontend/host_channel.h"

#include "ansi/settings.h"
#include "platform/dos_error_text.h"

namespace frontend {

namespace {

using namespace platform::hint;

std::string words(const WidthCut& cut) {
  return cut.file + ": SAUCE declares " + std::to_string(cut.declaredColumns) + " columns; the canvas holds " +
         std::to_string(cut.canvasColumns) + ", the rest of each row is cut";
}

std::string words(const RowsCut& cut) {
  // A file longer than any canvas is counted up to the canvas's most.
  std::string text = cut.file + ": " + (cut.rowsBeyondCount ? "more than " : "") + std::to_string(cut.rowsInFile) +
                     " rows, showing " + std::to_string(cut.rowsShown);
  switch (cut.limit) {
    case RowsCut::Limit::None: break;
    case RowsCut::Limit::RowsSetting:
      // When the count stopped early, the file has more rows than a canvas can hold, so --rows=all
      // cannot promise all of them and the text names the 65535 it does show.
      text += cut.rowsBeyondCount ? " (--rows=all shows 65535)" : " (--rows=all shows all)";
      break;
    case RowsCut::Limit::ExtendedMemory: text += " (not enough extended memory for more)"; break;
    case RowsCut::Limit::CanvasMost: text += " (the most a canvas holds)"; break;
  }
  return text;
}

std::string words(const BareLineFeeds& file) {
  return file.file + ": its lines end in LF alone (saved on Unix); --line-ends=auto starts each at column 1";
}

std::string words(const HoldsMusic& file) { return file.file + ": holds ANSI music; --ansi-music=on plays it"; }

std::string words(const FontStandIn& font) {
  return font.file + ": font " + font.font + " is not installed; drawn in " + font.drawnIn;
}

std::string words(const FontNotKnown& font) {
  return font.file + ": font " + font.font + " is not known; drawn in IBM VGA";
}

std::string words(const FileUnreadable& file) { return file.file + ": " + platform::dosErrorText(file.dosError); }

// The list shown is the start directory's through the argument's mask; a
// folder named alone has the mask of every file, which needs no naming.
std::string words(const ArgumentDirectoryUnreadable& argument) {
  // Only the exact mask "*.*" is left out: a mask of "*.ans" ends the line with " with mask
  // *.ans", while "*.*" ends it with " instead".
  return argument.directory + ": " + platform::dosErrorText(argument.dosError) + "; browsing " +
         argument.startDirectory + (argument.mask == "*.*" ? " instead" : " with mask " + argument.mask);
}

std::string words(const ArgumentNotFound& argument) {
  // An empty directory stands for the current one and is spelled out, since the line would
  // otherwise name no place at all.
  return argument.argument + ": no such file or directory; browsing " +
         (argument.directory.empty() ? std::string("the current directory") : argument.directory) + " with mask " +
         argument.mask;
}

// A folder that was listed a moment ago and now gives "no such folder" is
// most often an archive that cannot be read (the DOS layer lists archives
// as folders and refuses to enter one it cannot open).
std::string words(const CannotEnter& entry) {
  std::string reason = platform::dosErrorText(entry.dosError);
  // A drive keeps the plain DOS error text even for this code, because the archive explanation
  // fits only entries listed inside a folder.
  if (!entry.drive && entry.dosError == platform::dos_error::kPathNotFound) {
    reason = "cannot be opened (an archive that cannot be read, or a folder that is gone)";
  }
  return entry.name + (entry.drive ? " " : ": ") + reason + "; browsing " + entry.startDirectory;
}

// 9450 as "9,450".
std::string withThousands(uint32_t value) {
  std::string digits = std::to_string(value);
  // Works from the right, so an inserted comma never shifts the places still to be cut: 1234567
  // becomes 1234,567 with at = 7, then 1,234,567 with at = 4, and at = 1 ends the loop. The strict
  // test keeps 123 from gaining a leading comma.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string words(const FormatDamaged& damage) {
  using Kind = FormatDamaged::Kind;
  // What the two numbers count depends on the kind: for Truncated, a is the header's full size and
  // b the bytes present; for CellsShort, a is the cells found and b the cells declared. WidthZero
  // uses neither.
  const std::string a = std::to_string(damage.a);
  const std::string b = std::to_string(damage.b);
  std::string what;
  switch (damage.kind) {
    case Kind::Truncated: what = "the file ends inside its header (" + b + " bytes of " + a + ")"; break;
    case Kind::WidthZero: what = "its header gives a width of 0; drawn 80 columns wide"; break;
    case Kind::FontSize: what = "its font size of " + a + " is out of 1 to 32; its font is not loaded"; break;
    case Kind::CellsShort: what = "its cells end after " + a + " of the " + b + " it declares"; break;
    case Kind::RunPastEnd: what = "a run of cells goes past the end of the data, after cell " + a; break;
    case Kind::StreamEndsEarly: what = "the data ends inside the command at byte " + a; break;
    case Kind::PositionPastRows: what = "a position names row " + a + ", past the tallest canvas; drawn up to it"; break;
    case Kind::Corrupt: what = "the command at byte " + a + " is unknown; skipped"; break;
  }
  return damage.file + " (" + damage.format + "): " + what;
}

std::string words(const ColoursFitted& fitted) {
  return fitted.file + ": " + std::to_string(fitted.colours) +
         " colours, shown in a palette of 16 chosen for the file (each cell at its nearest)";
}

std::string words(const TrueColourCodes& codes) {
  return codes.file + ": " + std::to_string(codes.codes) + " 24-bit colour codes; --rgb=dac shows them";
}

std::string words(const EntriesCut& cut) {
  std::string text = withThousands(cut.found) + " entries; the browser lists " + withThousands(cut.listed);
  // At the highest limit there is no option left to offer.
  if (cut.listed < ansi::kMaxEntryLimit) text += " (--entries=all lists every one)";
  return text;
}

}  // namespace

std::string hintText(const platform::HostHint& cause) {
  return std::visit([](const auto& c) { return words(c); }, cause);
}

// Only words the causes, keeping their order and any repeats; unlike HostChannel::hint it stores
// nothing and calls no sink.
std::vector<std::string> hintTexts(const std::vector<platform::HostHint>& causes) {
  std::vector<std::string> texts;
  for (const platform::HostHint& cause : causes) texts.push_back(hintText(cause));
  return texts;
}

void HostChannel::hint(const platform::HostHint& cause) { hostLine(hintText(cause)); }

void HostChannel::hostLine(std::string_view line) {
  // The line is copied here, so hints() stays valid after the caller's text is gone. The sink gets
  // the caller's view, not this copy, and must copy what it wants to keep.
  hints_.emplace_back(line);
  if (hintSink_) hintSink_(line);
}

}  // namespace frontend
