#include "browser/browser.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "browser/backdrop.h"
#include "ansi/settings.h"
#include "browser/sauce.h"

namespace browser {

namespace {

using platform::kCharEnter;
using platform::kCharEsc;
using platform::kScanDown;
using platform::kScanEnd;
using platform::kScanHome;
using platform::kScanPgDn;
using platform::kScanPgUp;
using platform::kScanUp;
constexpr std::size_t kSelectedNameMax = 14;
constexpr std::size_t kKindTextPosition = 16;  // 0-based position 17
constexpr std::size_t kAuthorPosition = 53;    // 0-based position 54
constexpr std::size_t kRowBytes = 160;


// Characters that the console would act on instead of showing.
bool isConsoleControl(uint8_t c) { return c == 7 || c == 8 || c == 10 || c == 13; }

}  // namespace

WindowIndices alignWindow(WindowIndices at, uint32_t entryCount) {
  const int32_t last = static_cast<int32_t>(entryCount) - 1;
  if (at.topIndex < 0) at.topIndex = 0;
  at.bottomIndex = std::min(at.topIndex + kWindowRows - 1, last);
  if (at.cursorIndex < at.topIndex) at.cursorIndex = at.topIndex;
  if (at.cursorIndex > at.bottomIndex) at.cursorIndex = at.bottomIndex;
  return at;
}

WindowIndices moveHighlight(WindowIndices at, uint8_t scanCode, uint32_t entryCount) {
  const int32_t count = static_cast<int32_t>(entryCount);
  const int32_t last = count - 1;
  int32_t step = 0;
  switch (scanCode) {
    case kScanUp: step = -1; break;
    case kScanPgUp: step = -kWindowRows; break;
    case kScanDown: step = 1; break;
    case kScanPgDn: step = kWindowRows; break;
    default: break;
  }
  at.cursorIndex += step;
  if (at.cursorIndex < 0) at.cursorIndex = 0;
  if (at.cursorIndex > last) at.cursorIndex = last;
  // The window follows by the same step, so the highlight keeps its row.
  if (at.topIndex > at.cursorIndex) at.topIndex += step;
  if (at.bottomIndex < at.cursorIndex) at.topIndex += step;

  if (scanCode == kScanHome) {
    at.topIndex = 0;
    at.cursorIndex = 0;
  } else if (scanCode == kScanEnd) {
    at.topIndex = count - kWindowRows;
    at.cursorIndex = count;
  }
  return at;
}

std::string composeLine(const CatalogueEntry& entry) {
  std::string line(kLineLength, ' ');
  line.replace(0, std::min(entry.name.size(), std::size_t{12}), entry.name, 0, 12);
  auto putBytes = [&line](std::size_t position, const uint8_t* bytes, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) line[position + k] = static_cast<char>(bytes[k]);
  };
  switch (entry.kind) {
    case EntryKind::Directory: line.replace(kKindTextPosition, 3, "DIR"); break;
    case EntryKind::Drive: line.replace(kKindTextPosition, 5, "Drive"); break;
    case EntryKind::SauceFile:
      putBytes(kKindTextPosition, entry.sauce.data() + kSauceTitleOffset, kSauceTitleLength);
      putBytes(kAuthorPosition, entry.sauce.data() + kSauceAuthorOffset, kSauceAuthorLength);
      break;
    case EntryKind::PlainFile:
    case EntryKind::Empty: break;
  }
  return line;
}

Browser::Browser(platform::Pc& pc, platform::Host& host, platform::Console& console, platform::DosServices& dos,
                 Catalogue& catalogue, const StartValues& start)
    : pc_(pc), host_(host), console_(console), dos_(dos), catalogue_(catalogue), start_(start) {}

void Browser::runBrowser() {
  bool leave = false;
  std::memcpy(pc_.textMemory().data(), backdropScreen.data(), backdropScreen.size());
  console_.attribute.setBackground(0);
  tellShowing();
  reportEntriesCut();

  while (!leave) {
    const WindowIndices aligned = alignWindow({cursorIndex, topIndex, bottomIndex}, catalogue_.entryCount);
    cursorIndex = aligned.cursorIndex;
    topIndex = aligned.topIndex;
    bottomIndex = aligned.bottomIndex;

    drawWindow();

    const uint8_t character = console_.readKey();
    const uint8_t scanCode = character == 0 ? console_.readKey() : 0;

    if (character == kCharEsc) {
      selectedName = "*";
      leave = true;
    }

    const WindowIndices moved = moveHighlight({cursorIndex, topIndex, bottomIndex}, scanCode, catalogue_.entryCount);
    cursorIndex = moved.cursorIndex;
    topIndex = moved.topIndex;

    // The highlight is on an entry whenever the catalogue holds one (the
    // drive entries make sure it always does after start-up).
    if (character == kCharEnter && cursorIndex >= 0 && static_cast<uint32_t>(cursorIndex) < catalogue_.entryCount) {
      const CatalogueEntry entry = catalogue_.entryAt(static_cast<uint32_t>(cursorIndex));
      if (entry.kind == EntryKind::Directory || entry.kind == EntryKind::Drive) {
        enterEntry(entry);
      } else if (entry.kind == EntryKind::SauceFile || entry.kind == EntryKind::PlainFile) {
        selectedName = entry.name.substr(0, kSelectedNameMax);
        leave = true;
      }
    }
  }
}

void Browser::enterEntry(const CatalogueEntry& entry) {
  const std::string name = entry.name;  // the scan below rewrites the slot
  const bool drive = entry.kind == EntryKind::Drive;
  dos_.changeDirectory(name);
  // A refused change, or any error left from before, goes back to where the
  // user started; should that fail too, the scan answers it.
  uint16_t error = dos_.takeIoError();
  if (error > 0) dos_.changeDirectory(start_.startDirectory);
  catalogue_.scanCatalogue();
  // A drive that DOS selects but cannot read fails at the scan instead.
  if (error == 0) error = catalogue_.fallbackError;
  if (error > 0) hintCannotEnter(name, drive, error);
  topIndex = 0;
  cursorIndex = 0;
  tellShowing();
  reportEntriesCut();
}

void Browser::reportEntriesCut() {
  if (const std::optional<EntriesCut> cut = catalogue_.takeEntriesCut()) host_.hint(*cut);
}

void Browser::tellShowing() {
  platform::HostShowing showing;
  showing.screen = platform::HostShowing::Screen::Browser;
  showing.place = dos_.currentDirectory();
  host_.showing(showing);
}

// Why the list went back to the start directory instead of into the entry.
void Browser::hintCannotEnter(const std::string& name, bool drive, uint16_t error) {
  host_.hint(platform::hint::CannotEnter{name, drive, error, start_.startDirectory});
}

void Browser::drawWindow() {
  platform::ColourAttribute& colour = console_.attribute;
  colour.setBackground(0);
  for (int32_t k = 0; k < kWindowRows; ++k) {
    const int32_t i = topIndex + k;
    std::string line(kLineLength, ' ');
    if (i <= bottomIndex) {
      CatalogueEntry entry = catalogue_.entryAt(static_cast<uint32_t>(i));
      // Looked at when it first comes into view, so a directory of hundreds
      // of files opens only those the user scrolls past.
      if (entry.kind == EntryKind::PlainFile && entry.probed == 0) {
        probeSauce(dos_, entry);
        catalogue_.storeEntry(static_cast<uint32_t>(i), entry);
      }
      line = composeLine(entry);
    }
    console_.moveCursor(kLineColumn, static_cast<uint8_t>(kWindowFirstRow + k));
    if (i == cursorIndex) {
      colour.setForeground(15);
      colour.setBackground(1);
    } else if (i == cursorIndex - 1 || i == cursorIndex + 1) {
      colour.setForeground(8);
      colour.setBackground(0);
    } else {
      colour.setForeground(8);
    }
    writeShowingControls(line);
  }
}

// Writes through the console, except that bell, backspace, line feed and
// carriage return (which a SAUCE title may hold) are put into their cells as
// the code page 437 glyphs, so that no record can beep or break the layout.
void Browser::writeShowingControls(const std::string& line) {
  std::size_t start = 0;
  for (std::size_t k = 0; k <= line.size(); ++k) {
    if (k < line.size() && !isConsoleControl(static_cast<uint8_t>(line[k]))) continue;
    if (k > start) console_.write(std::string_view(line).substr(start, k - start));
    if (k == line.size()) break;
    const uint8_t column = console_.cursorColumn();
    const uint8_t row = console_.cursorRow();
    const std::size_t offset = static_cast<std::size_t>(row - 1) * kRowBytes + static_cast<std::size_t>(column - 1) * 2;
    const std::span<uint8_t> memory = pc_.textMemory();
    memory[offset] = static_cast<uint8_t>(line[k]);
    memory[offset + 1] = console_.attribute.currentAttribute;
    console_.moveCursor(static_cast<uint8_t>(column + 1), row);
    start = k + 1;
  }
}

}  // namespace browser
