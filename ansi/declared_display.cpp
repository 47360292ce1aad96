#include "ansi/declared_display.h"

#include <array>

#include "ansi/art_font.h"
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
// The DAC entry each text colour shows in mode 3, by the palette registers
// the BIOS sets.
constexpr std::array<uint8_t, 16> kTextColourDac{0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
constexpr uint8_t kSpacingNineDot = 2;  // TFlags bits 1-2

Rgb6 readDac(platform::Pc& pc, uint8_t index) {
  pc.outb(platform::kDacReadIndexPort, index);
  const uint8_t red = pc.inb(platform::kDacDataPort);
  const uint8_t green = pc.inb(platform::kDacDataPort);
  const uint8_t blue = pc.inb(platform::kDacDataPort);
  return {red, green, blue};
}

void writeDac(platform::Pc& pc, uint8_t index, const Rgb6& colour) {
  pc.outb(platform::kDacWriteIndexPort, index);
  pc.outb(platform::kDacDataPort, colour.red);
  pc.outb(platform::kDacDataPort, colour.green);
  pc.outb(platform::kDacDataPort, colour.blue);
}

// Keeps DAC entry `index` and writes `colour` there.
void replaceDac(platform::Pc& pc, ShownLook& display, uint8_t index, const Rgb6& colour) {
  display.savedDac.emplace_back(index, readDac(pc, index));
  writeDac(pc, index, colour);
}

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

DeclaredDisplay resolveFormatDisplay(const Settings& settings, const std::optional<SauceRecord>& sauce,
                                     ArtFormat format, const ArtLook& look) {
  const bool binaryText = sauce && sauce->dataType == kSauceDataBinaryText;
  DeclaredDisplay display = resolveDisplay(settings, sauce);
  if (binaryText && settings.sauceFlags) {
    // A BinaryText record's TFlags mean what a character file's do.
    display.iceColours = (sauce->tFlags & 0x01) != 0;
    const unsigned spacing = (sauce->tFlags >> 1) & 0x03;
    display.eightDotCharacters = spacing == 1;
    if (((sauce->tFlags >> 3) & 0x03) == 2 && settings.aspect == Aspect::FromSauce) {
      display.shape = platform::HostShowing::Shape::Square;
    }
  }
  if (format == ArtFormat::XBin || format == ArtFormat::ArtWorx || format == ArtFormat::IceDraw ||
      format == ArtFormat::TundraDraw) {
    display.iceColours = look.brightBackgrounds;
    const bool nineDot = settings.sauceFlags && sauce && ((sauce->tFlags >> 1) & 0x03) == kSpacingNineDot;
    display.eightDotCharacters = !nineDot;
  } else if (look.brightBackgrounds) {
    display.iceColours = true;  // 24-bit ANSI backgrounds past colour 7
  }
  return display;
}

void showDeclaredDisplay(platform::Pc& pc, const DeclaredDisplay& display) {
  if (display.iceColours) pc.biosSetBlinkEnable(kBlinkOff);
  if (display.eightDotCharacters) {
    setCharacterWidth(pc, true);
    pc.biosLoadRomFont(platform::kBiosRomFont8x16, 0);
  }
}

void showLook(platform::Pc& pc, ShownLook& display) {
  display.savedDac.clear();
  if (display.dac) {
    for (std::size_t i = 0; i < display.dac->size(); ++i) {
      replaceDac(pc, display, static_cast<uint8_t>(i), (*display.dac)[i]);
    }
  } else if (display.palette) {
    for (std::size_t i = 0; i < display.palette->size(); ++i) {
      replaceDac(pc, display, kTextColourDac[i], (*display.palette)[i]);
    }
  }
  if (display.font) showArtFont(pc, *display.font);
}

void restoreLook(platform::Pc& pc, const ShownLook& look) {
  for (const auto& [index, colour] : look.savedDac) writeDac(pc, index, colour);
}

void restorePlainDisplay(platform::Pc& pc, const DeclaredDisplay& display) {
  if (display.eightDotCharacters) {
    setCharacterWidth(pc, false);
    pc.biosLoadRomFont(platform::kBiosRomFont8x16, 0);
  }
  if (display.iceColours) pc.biosSetBlinkEnable(kBlinkOn);
}

}  // namespace ansi
