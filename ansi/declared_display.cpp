#include "ansi/declared_display.h"

#include "ansi/font_names.h"

namespace ansi {

namespace {

using platform::HostShowing;

constexpr uint8_t kSequencerReset = 0x00;             // reset register
constexpr uint8_t kSequencerSynchronousReset = 0x01;  // bit 1 clear: hold the sequencer
constexpr uint8_t kSequencerRunning = 0x03;
constexpr uint8_t kPanningNone9Dot = 0x08;  // mode 3: no shift with 9-dot cells
constexpr uint8_t kPanningNone8Dot = 0x00;
constexpr uint8_t kBlinkOff = 0;
constexpr uint8_t kBlinkOn = 1;

void sequencerWrite(platform::Pc& pc, uint8_t index, uint8_t value) {
  pc.outw(platform::kSequencerIndexPort, static_cast<uint16_t>(index | value << 8));
}

void setPixelPanning(platform::Pc& pc, uint8_t value) {
  (void)pc.inb(platform::kInputStatusPort);  // the attribute flip-flop to the index
  pc.outb(platform::kAttributePort, platform::kAttributeHorizontalPanning | platform::kAttributePaletteSourceBit);
  pc.outb(platform::kAttributePort, value);
}

// The character width with the dot clock that keeps the frame rate: 8 dots
// at 25.175 MHz or 9 dots at 28.322 MHz. The clock changes under a
// synchronous reset, as the VGA asks.
void setCharacterWidth(platform::Pc& pc, bool eightDot) {
  sequencerWrite(pc, kSequencerReset, kSequencerSynchronousReset);
  const uint8_t misc = pc.inb(platform::kMiscOutputReadPort);
  pc.outb(platform::kMiscOutputWritePort,
          static_cast<uint8_t>((misc & ~platform::kMiscClockSelectMask) |
                               (eightDot ? platform::kMiscClock25Mhz : platform::kMiscClock28Mhz)));
  pc.outb(platform::kSequencerIndexPort, platform::kSequencerClockingMode);
  const uint8_t clocking = pc.inb(platform::kSequencerDataPort);
  pc.outb(platform::kSequencerDataPort, static_cast<uint8_t>(eightDot ? clocking | platform::kSequencerEightDotBit
                                                                      : clocking & ~platform::kSequencerEightDotBit));
  sequencerWrite(pc, kSequencerReset, kSequencerRunning);
  setPixelPanning(pc, eightDot ? kPanningNone8Dot : kPanningNone9Dot);
}

}  // namespace

DeclaredDisplay resolveDisplay(const Settings& settings, const std::optional<SauceRecord>& sauce) {
  DeclaredDisplay display;
  const bool declared = settings.sauceFlags && sauce && sauce->hasCharacterFlags();
  if (declared) {
    display.iceColours = sauce->iceColours();
    display.eightDotCharacters = sauce->letterSpacing() == LetterSpacing::EightDot;
    if (sauce->aspectRatio() == SauceAspect::Square) display.shape = HostShowing::Shape::Square;
  }
  if (settings.sauceFlags && sauce) {
    const FontChoice* font = findFont(sauce->tInfoS);
    if (font != nullptr && font->glyphs != FontGlyphs::FontFile && font->glyphs != FontGlyphs::Rom8x19) {
      display.font = font->name;
    }
  }
  switch (settings.aspect) {
    case Aspect::Legacy: display.shape = HostShowing::Shape::Legacy; break;
    case Aspect::Square: display.shape = HostShowing::Shape::Square; break;
    case Aspect::FromSauce: break;
  }
  return display;
}

// The font the SAUCE names is resolved but not yet set up: the scroller
// still counts rows of 16 lines.
void showDeclaredDisplay(platform::Pc& pc, const DeclaredDisplay& display) {
  if (display.iceColours) pc.biosSetBlinkEnable(kBlinkOff);
  if (display.eightDotCharacters) {
    setCharacterWidth(pc, true);
    pc.biosLoadRomFont(platform::kBiosRomFont8x16, 0);
  }
}

void restorePlainDisplay(platform::Pc& pc, const DeclaredDisplay& display) {
  if (display.eightDotCharacters) {
    setCharacterWidth(pc, false);
    pc.biosLoadRomFont(platform::kBiosRomFont8x16, 0);
  }
  if (display.iceColours) pc.biosSetBlinkEnable(kBlinkOn);
}

}  // namespace ansi
