#include "ansi/declared_display.h"

#include <array>

#include "ansi/art_font.h"
#include "ansi/font_names.h"
#include "platform/text_lines.h"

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
constexpr uint8_t kTextMode = 3;
constexpr uint16_t kCursorHidden = 0x2000;  // CH bit 5: no cursor
constexpr int kGlyphs = 256;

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
  // One word write fills two adjacent ports: the low byte selects the register, the high byte goes
  // to the data port. Index 00h with value 01h is sent as 0100h.
  pc.outw(platform::kSequencerIndexPort, static_cast<uint16_t>(index | value << 8));
}

void setPixelPanning(platform::Pc& pc, uint8_t value) {
  (void)pc.inb(platform::kInputStatusPort);  // the attribute flip-flop to the index
  // The palette source bit must stay set along with the index, or the screen goes blank.
  pc.outb(platform::kAttributePort, platform::kAttributeHorizontalPanning | platform::kAttributePaletteSourceBit);
  pc.outb(platform::kAttributePort, value);
}

// The character width with the dot clock that keeps the frame rate: 8 dots
// at 25.175 MHz or 9 dots at 28.322 MHz. The clock changes under a
// synchronous reset, as the VGA asks.
void setCharacterWidth(platform::Pc& pc, bool eightDot) {
  sequencerWrite(pc, kSequencerReset, kSequencerSynchronousReset);
  // Read first so that only the clock select bits change and the sync polarities and other bits
  // survive.
  const uint8_t misc = pc.inb(platform::kMiscOutputReadPort);
  pc.outb(platform::kMiscOutputWritePort,
          static_cast<uint8_t>((misc & ~platform::kMiscClockSelectMask) |
                               (eightDot ? platform::kMiscClock25Mhz : platform::kMiscClock28Mhz)));
  pc.outb(platform::kSequencerIndexPort, platform::kSequencerClockingMode);
  const uint8_t clocking = pc.inb(platform::kSequencerDataPort);
  pc.outb(platform::kSequencerDataPort, static_cast<uint8_t>(eightDot ? clocking | platform::kSequencerEightDotBit
                                                                      : clocking & ~platform::kSequencerEightDotBit));
  // The sequencer stands still until this write, so it must follow the clock and the clocking
  // mode.
  sequencerWrite(pc, kSequencerReset, kSequencerRunning);
  setPixelPanning(pc, eightDot ? kPanningNone8Dot : kPanningNone9Dot);
}

bool isAmigaFont(const FontChoice& font) { return font.characters == FontChoice::Characters::Latin1; }

// The scan lines of the font's screen: 350 by the BIOS's AH=12h BL=30h and
// a mode set, 480 by the CRT controller's vertical timings after one at 400.
void setUpScreen(platform::Pc& pc, const FontChoice& font) {
  pc.biosSelectScanLines(font.scanLines == 350 ? platform::kBiosScanLines350 : platform::kBiosScanLines400);
  pc.biosSetVideoMode(kTextMode);
  pc.biosSetCursorShape(kCursorHidden);
  if (font.scanLines == 480) platform::setFourHundredEightyLines(pc);
}

// The glyphs, with the rows recalculated for their height: a ROM font by
// AX=1111h, 1112h or 1114h, a font file's by AX=1110h. A font file that
// cannot be read leaves the ROM font of its height.
void loadFont(platform::Pc& pc, const FontChoice& font) {
  constexpr uint8_t recalculate = platform::kBiosFontRecalculate;
  switch (font.glyphs) {
    case FontGlyphs::Rom8x16: pc.biosLoadRomFont(platform::kBiosRomFont8x16 | recalculate, 0); return;
    case FontGlyphs::Rom8x14: pc.biosLoadRomFont(platform::kBiosRomFont8x14 | recalculate, 0); return;
    case FontGlyphs::Rom8x8: pc.biosLoadRomFont(platform::kBiosRomFont8x8 | recalculate, 0); return;
    case FontGlyphs::FontFile: break;
  }
  if (const auto glyphs = readFontFile(pc, font.file, font.cellHeight)) {
    loadArtFont(pc, *glyphs, font.cellHeight, kGlyphs);
  } else if (font.cellHeight == 8) {
    pc.biosLoadRomFont(platform::kBiosRomFont8x8 | recalculate, 0);
  } else if (font.cellHeight == 14) {
    pc.biosLoadRomFont(platform::kBiosRomFont8x14 | recalculate, 0);
  } else if (font.cellHeight == 16) {
    pc.biosLoadRomFont(platform::kBiosRomFont8x16 | recalculate, 0);
  }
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
  // The font: --font's for every file, flags or none; else the one the
  // record names when its flags count. IBM VGA is mode 3 as it stands;
  // every other font is set up. The Amiga's are 8 dots wide whatever the
  // flags say.
  const FontChoice* font = nullptr;
  if (settings.font) {
    font = findFont(*settings.font);
  } else if (declared) {
    font = findFont(sauce->tInfoS);
  }
  if (font != nullptr && font->glyphs != FontGlyphs::Rom8x16) display.font = font->name;
  if (font != nullptr && isAmigaFont(*font)) display.eightDotCharacters = true;
  switch (settings.aspect) {
    case Aspect::Legacy: display.shape = HostShowing::Shape::Legacy; break;
    case Aspect::Square: display.shape = HostShowing::Shape::Square; break;
    case Aspect::FromSauce: break;
  }
  return display;
}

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
    // Glyphs of the file's own are drawn on mode 3's screen, whatever
    // font --font names.
    if (look.font) display.font.clear();
  } else if (look.brightBackgrounds) {
    display.iceColours = true;  // 24-bit ANSI backgrounds past colour 7
  }
  return display;
}

void showDeclaredDisplay(platform::Pc& pc, const DeclaredDisplay& display) {
  const FontChoice* font = display.font.empty() ? nullptr : findFont(display.font);
  // The lines first, by a mode set, which puts back blink and 9-dot cells
  // and shows the cursor, so it comes before the rest.
  if (font != nullptr) setUpScreen(pc, *font);
  if (display.iceColours) pc.biosSetBlinkEnable(kBlinkOff);
  if (display.eightDotCharacters) {
    setCharacterWidth(pc, true);
    if (font == nullptr) pc.biosLoadRomFont(platform::kBiosRomFont8x16, 0);
  }
  if (font != nullptr) loadFont(pc, *font);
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
  if (!display.font.empty()) {
    // Mode 3 at 400 lines with the ROM's 8x16, blinking, 9-dot cells: all
    // that the mode set puts back.
    pc.biosSelectScanLines(platform::kBiosScanLines400);
    pc.biosSetVideoMode(kTextMode);
    pc.biosSetCursorShape(kCursorHidden);
    return;
  }
  if (display.eightDotCharacters) {
    setCharacterWidth(pc, false);
    pc.biosLoadRomFont(platform::kBiosRomFont8x16, 0);
  }
  if (display.iceColours) pc.biosSetBlinkEnable(kBlinkOn);
}

}  // namespace ansi
