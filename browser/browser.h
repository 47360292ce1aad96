// The browser screen: the backdrop, and over it the catalogue in a list
// window of seven rows (16-22) with a highlight, moved with the cursor and
// page keys; Enter opens a directory or a drive, or picks a file to view.
#pragma once

#include <cstdint>
#include <string>

#include "browser/catalogue.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/keys.h"
#include "platform/pc.h"

namespace browser {

inline constexpr int32_t kWindowRows = 7;
inline constexpr uint8_t kWindowFirstRow = 16;
inline constexpr uint8_t kLineColumn = 4;
inline constexpr std::size_t kLineLength = 74;

// The browser's position in the catalogue, kept apart from the screen so
// that the arithmetic can be followed step by step.
struct WindowIndices {
  int32_t cursorIndex = 0;
  int32_t topIndex = 0;
  int32_t bottomIndex = 0;  // the last row that shows an entry, as last drawn
  bool operator==(const WindowIndices&) const = default;
};

// Positions are 32-bit so that a catalogue beyond 255 entries (up to
// 65,535 names and the drives) can be walked; within the plain 251 entries
// they move exactly as 16-bit ones.
//
// Brings the window in line before a drawing: topIndex at least 0,
// bottomIndex from it, the highlight inside the window.
WindowIndices alignWindow(WindowIndices at, uint32_t entryCount);
// One key's move (scan code; 0 for a character key): the Up/Down/PgUp/PgDn
// step with its clamps and scroll, then Home and End. bottomIndex is the one
// of the last drawing; End leaves values that the next alignWindow settles.
WindowIndices moveHighlight(WindowIndices at, uint8_t scanCode, uint32_t entryCount);

// The 74 characters of one window row for an entry: the name from position
// 1, then "DIR", "Drive" or a SAUCE file's title from position 17, and its
// author from position 54.
std::string composeLine(const CatalogueEntry& entry);

class Browser {
 public:
  Browser(platform::Pc& pc, platform::Host& host, platform::Console& console, platform::DosServices& dos,
          Catalogue& catalogue, const StartValues& start);

  // Shows the backdrop and the list until the user picks a file (its name in
  // `selectedName`) or leaves with Esc (`selectedName` "*"). The position
  // and the catalogue stay for the next call.
  void runBrowser();

  std::string selectedName;
  int32_t cursorIndex = 0, topIndex = 0, bottomIndex = 0;

 private:
  void drawWindow();
  void writeShowingControls(const std::string& line);
  void enterEntry(const CatalogueEntry& entry);
  // Tells the host that the browser shows the current directory.
  void tellShowing();
  void hintCannotEnter(const std::string& name, bool drive, uint16_t error);
  // Tells the host once per listing that the catalogue left entries out.
  void reportEntriesCut();

  platform::Pc& pc_;
  platform::Host& host_;
  platform::Console& console_;
  platform::DosServices& dos_;
  Catalogue& catalogue_;
  const StartValues& start_;
};

}  // namespace browser
