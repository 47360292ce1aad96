#include "ansi/art_facts.h"
#include "ansi/font_names.h"

#include <algorithm>
#include <array>

#include "ansi/block_formats.h"
#include "ansi/colour_fit.h"
#include "ansi/stream_formats.h"
#include "ansi/tundra_draw.h"

namespace ansi {

namespace {

constexpr uint8_t kCtrlZ = 0x1A;
constexpr std::size_t kExamineChunk = 16384;
// A comment block: "COMNT" and up to 255 lines of 64 characters, right
// before the record.
constexpr std::size_t kCommentIdBytes = 5;
constexpr std::size_t kCommentLineBytes = 64;
// The most of a file's end that the record and its comments take.
constexpr std::size_t kSauceTailBytes = kSauceRecordBytes + kCommentIdBytes + 255 * kCommentLineBytes;
constexpr std::size_t kHeadBytes = 16;

// The first pass of a file whose 24-bit colours are shown: every colour
// counted, none shown.
class CountedColours final : public TrueColours {
 public:
  explicit CountedColours(ColourFit& fit) : fit_(fit) {}
  uint8_t colourFor(uint32_t rgb) override {
    fit_.count(toRgb6(rgb));
    return 0;
  }

 private:
  ColourFit& fit_;
};

// The second: each colour at its entry of the chosen palette.
class FittedColours final : public TrueColours {
 public:
  explicit FittedColours(ColourFit& fit) : fit_(fit) {}
  uint8_t colourFor(uint32_t rgb) override { return fit_.index(toRgb6(rgb)); }

 private:
  ColourFit& fit_;
};

// A block decoder's cells into the canvas's store.
class CanvasCells final : public CellSink {
 public:
  explicit CanvasCells(TextCanvas& canvas) : canvas_(canvas) {}
  void put(uint32_t row, uint16_t column, uint8_t character, uint8_t attribute) override {
    if (row >= canvas_.rows() || column >= canvas_.columns()) return;
    canvas_.putCellAt(static_cast<uint16_t>(column + 1), static_cast<uint16_t>(row + 1), {character, attribute});
  }

 private:
  TextCanvas& canvas_;
};

// Where the art ends in a file of `size` bytes whose last `tail` bytes end
// in the SAUCE record `sauce`: before its comment block when the record
// counts one and "COMNT" stands where it begins, else before the record.
uint32_t artBytesBefore(std::span<const uint8_t> tail, uint32_t size, const SauceRecord& sauce) {
  const uint32_t beforeRecord = size - static_cast<uint32_t>(kSauceRecordBytes);
  const std::size_t block = kCommentIdBytes + std::size_t{sauce.comments} * kCommentLineBytes;
  if (sauce.comments == 0 || tail.size() < kSauceRecordBytes + block) return beforeRecord;
  const auto id = tail.subspan(tail.size() - kSauceRecordBytes - block, kCommentIdBytes);
  if (!std::equal(id.begin(), id.end(), "COMNT")) return beforeRecord;
  return static_cast<uint32_t>(beforeRecord - block);
}

}  // namespace

void LineEndCounter::add(std::span<const uint8_t> bytes) {
  for (const uint8_t c : bytes) {
    if (ended_) return;
    if (c == kCtrlZ) {
      ended_ = true;
    } else if (c == kLineFeed) {
      ++(afterCr_ ? crLineFeeds_ : bareLineFeeds_);
    }
    afterCr_ = c == kCarriageReturn;
  }
}

std::size_t TuneCounter::NoCanvas::putRun(std::string_view text) {
  return std::min(text.find_first_of("\x1b\t"), text.size());
}

TuneCounter::TuneCounter() : interpreter_(canvas_) { interpreter_.setMusicPlayer(&tunes_); }

void TuneCounter::add(std::span<const uint8_t> bytes) {
  const auto* at = reinterpret_cast<const char*>(bytes.data());
  const char* const end = at + bytes.size();
  while (!ended_ && at < end) {
    // The stretch up to the next byte the reader does not hand over as it is.
    const char* stop = at;
    while (stop < end && *stop != kCtrlZ && *stop != kFormFeed && *stop != kCarriageReturn && *stop != kLineFeed) {
      ++stop;
    }
    interpreter_.feedText({at, static_cast<std::size_t>(stop - at)});
    if (stop == end) return;
    if (*stop == kCtrlZ) ended_ = true;
    if (*stop == kCarriageReturn || *stop == kLineFeed) interpreter_.endMusicString();
    at = stop + 1;
  }
}

ArtFileFacts examineArtBytes(std::span<const uint8_t> file) {
  ArtFileFacts facts;
  LineEndCounter counter;
  counter.add(file);
  counter.addTo(facts);
  TuneCounter tunes;
  tunes.add(file);
  tunes.addTo(facts);
  facts.sauce = sauceRecordOfFile(file);
  if (facts.sauce) facts.artBytes = artBytesBefore(file, static_cast<uint32_t>(file.size()), *facts.sauce);
  facts.head.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min(file.size(), kHeadBytes)));
  return facts;
}

ArtFileFacts examineArtFile(platform::DosServices& dos, std::string_view name, std::optional<uint32_t> mostBytes) {
  ArtFileFacts facts;
  if (dos.pendingIoError != 0) return facts;
  platform::DosServices::ByteFile file(dos);
  file.open(name, platform::kOpenRead);
  if (dos.pendingIoError == 0) {
    const int32_t size = file.fileSize();
    facts.fileBytes = static_cast<uint32_t>(std::max<int32_t>(size, 0));
    LineEndCounter counter;
    TuneCounter tunes;
    // The last bytes read, for the record at the end and its comments.
    std::vector<uint8_t> tail;
    std::vector<uint8_t> chunk(kExamineChunk);
    int32_t counted = size;
    if (mostBytes && size > 0 && static_cast<uint32_t>(size) > *mostBytes) {
      counted = static_cast<int32_t>(*mostBytes);
    }
    for (int32_t left = counted; left > 0 && dos.pendingIoError == 0;) {
      const auto want = static_cast<std::size_t>(std::min<int32_t>(left, kExamineChunk));
      const std::size_t got = file.read(std::span<uint8_t>(chunk.data(), want));
      if (got == 0) break;
      left -= static_cast<int32_t>(got);
      const std::span<const uint8_t> bytes(chunk.data(), got);
      counter.add(bytes);
      tunes.add(bytes);
      if (facts.head.size() < kHeadBytes) {
        facts.head.insert(
            facts.head.end(), bytes.begin(),
            bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), kHeadBytes - facts.head.size())));
      }
      tail.insert(tail.end(), bytes.begin(), bytes.end());
      if (tail.size() > kSauceTailBytes) tail.erase(tail.begin(), tail.end() - kSauceTailBytes);
    }
    counter.addTo(facts);
    tunes.addTo(facts);
    if (counted < size && dos.pendingIoError == 0) {
      // The end of a file read only in part: the record and its comments.
      const auto tailBytes =
          static_cast<int32_t>(std::min<std::size_t>(kSauceTailBytes, static_cast<std::size_t>(size)));
      file.seek(static_cast<uint32_t>(size - tailBytes));
      tail.resize(static_cast<std::size_t>(tailBytes));
      tail.resize(file.read(tail));
    }
    if (dos.pendingIoError == 0 && size > static_cast<int32_t>(kSauceRecordBytes) && tail.size() >= kSauceRecordBytes) {
      const std::span<const uint8_t> last(tail);
      facts.sauce = parseSauceRecord(last.last(kSauceRecordBytes));
      if (facts.sauce) facts.artBytes = artBytesBefore(last, static_cast<uint32_t>(size), *facts.sauce);
    }
  }
  if (file.isOpen()) file.close();
  // Whatever failed here fails again, and is reported, when the file is drawn.
  dos.pendingIoError = 0;
  return facts;
}

namespace {

// The file's format: the settings', else what the file says of itself.
// The extensions that need the file's text to tell are decided on all of it.
ArtFormat formatOfFile(platform::DosServices& dos, std::string_view name, const ArtFileFacts& facts,
                       const Settings& settings, std::vector<uint8_t>& bytes) {
  if (settings.format) return *settings.format;
  const std::optional<uint32_t> artBytes = settings.sauceFlags ? facts.artBytes : std::nullopt;
  ArtFormat format = detectFormat(facts.head, name, facts.sauce);
  if (format == ArtFormat::Ansi && formatNeedsText(name)) {
    bytes = readArtBytes(dos, name);
    format = detectFormat(artOfFile(bytes, artBytes), name, facts.sauce);
  }
  return format;
}

// A file of any format but ANSI, read whole and decoded from memory.
void drawOtherFormat(platform::Pc& pc, ArtFileReader& reader, std::string_view name, const Settings& settings,
                     const BeforeDrawing& beforeDrawing, std::vector<uint8_t>& bytes, DrawnArt& drawn) {
  TextCanvas& canvas = reader.canvas();
  platform::DosServices& dos = reader.dos();
  if (bytes.empty()) bytes = readArtBytes(dos, name);
  const std::span<const uint8_t> art = artOfFile(bytes, settings.sauceFlags ? drawn.facts.artBytes : std::nullopt);
  const ArtFormat format = drawn.format;

  BlockHeader header;
  if (isBlockFormat(format)) {
    header = readBlockHeader(format, art, drawn.facts.sauce, settings.width);
  } else if (format == ArtFormat::TundraDraw) {
    header.width = kTundraColumns;
    header.look.brightBackgrounds = true;
  }
  const bool positional = isBlockFormat(format) || format == ArtFormat::TundraDraw;
  uint16_t columns = kCanvasColumns;
  if (positional) {
    columns = header.width;
    drawn.columns = header.width;
    drawn.width.columns = std::min(header.width, kMaxCanvasColumns);
    if (header.width > kMaxCanvasColumns) drawn.width.declaredBeyond = header.width;
  } else {
    drawn.width = canvasWidthFor(declaredWidth(drawn.facts.sauce), settings);
    columns = drawn.width.declaredBeyond.value_or(drawn.width.columns);
  }
  canvas.setColumns(columns);
  canvas.setRowLimit(static_cast<uint16_t>(std::min<uint32_t>(settings.rowLimit, kMaxExtendedRows)));
  canvas.resetHighestRow();
  platform::ColourAttribute& attribute = canvas.attribute();
  attribute.setForeground(7);
  attribute.setBackground(0);
  canvas.setCursor(1, 1);

  CanvasCells cells(canvas);
  TundraArt tundra;
  if (format == ArtFormat::TundraDraw) {
    tundra = decodeTundraDraw(art, cells, canvas.rows());
    header.look.palette = tundra.palette;
    if (tundra.colours > 16) drawn.colours = tundra.colours;
  }
  drawn.display = resolveFormatDisplay(settings, drawn.facts.sauce, format, header.look);
  showDeclaredDisplay(pc, drawn.display);
  drawn.look.palette = header.look.palette;
  drawn.look.dac = header.look.dac;
  drawn.look.font = std::move(header.look.font);
  showLook(pc, drawn.look);
  // The picture is drawn at once whatever the settings' pace: the pace is
  // the ANSI reader's.
  if (beforeDrawing) (void)beforeDrawing(drawn);

  if (isBlockFormat(format)) {
    drawn.rowsInFile = decodeBlockCells(format, art, header, cells);
    drawn.problems = header.problems;
    canvas.setRowsReached(static_cast<uint16_t>(std::min<uint32_t>(drawn.rowsInFile, kMaxExtendedRows)));
  } else if (format == ArtFormat::TundraDraw) {
    drawn.rowsInFile = tundra.rows;
    drawn.problems = tundra.problems;
    canvas.setRowsReached(static_cast<uint16_t>(std::min<uint32_t>(tundra.rows, kMaxExtendedRows)));
  } else {
    AnsiInterpreter& interpreter = reader.interpreter();
    interpreter.resetParser();
    const bool lineFeedEndsLine =
        settings.sauceFlags && settings.lineEnds == LineEnds::Auto && drawn.facts.lineFeedsOnly();
    drawn.problems = decodeStreamArt(format, art, canvas, interpreter, lineFeedEndsLine);
    drawn.rowsInFile = canvas.highestRow;
  }
  drawn.rowsShown = canvas.highestRow;
}

}  // namespace

DrawnArt drawDeclaredArt(platform::Pc& pc, ArtFileReader& reader, std::string_view name, const Settings& settings,
                         const BeforeDrawing& beforeDrawing) {
  DrawnArt drawn;
  TextCanvas& canvas = reader.canvas();
  drawn.facts = examineArtFile(reader.dos(), name, reader.mostBytes);
  std::vector<uint8_t> bytes;
  drawn.format = formatOfFile(reader.dos(), name, drawn.facts, settings, bytes);
  if (drawn.format != ArtFormat::Ansi) {
    drawOtherFormat(pc, reader, name, settings, beforeDrawing, bytes, drawn);
    return drawn;
  }
  drawn.display = resolveDisplay(settings, drawn.facts.sauce);
  showDeclaredDisplay(pc, drawn.display);
  drawn.width = canvasWidthFor(declaredWidth(drawn.facts.sauce), settings);
  // A line longer than the canvas keeps its length: it wraps where the
  // file's lines end, and what lies past the kept columns is cut.
  canvas.setColumns(drawn.width.declaredBeyond.value_or(drawn.width.columns));
  canvas.setRowLimit(static_cast<uint16_t>(std::min<uint32_t>(settings.rowLimit, kMaxExtendedRows)));
  // --sauce-flags=off reads every file by the plain rules, so a bare LF
  // keeps its column there too.
  reader.lineFeedEndsLine = settings.sauceFlags && settings.lineEnds == LineEnds::Auto && drawn.facts.lineFeedsOnly();
  reader.countRowsBeyond = true;
  // A viewer that plays the tunes has set its player; anyone else draws
  // the file as it does, with the tunes left out.
  if (settings.ansiMusic) reader.interpreter().recogniseMusic();
  // The record (and its comments) are no part of the picture: with the
  // SAUCE record heeded, the drawing ends where they begin, as it ends at a
  // Ctrl-Z before them; without, only a Ctrl-Z ends it.
  reader.artBytes = settings.sauceFlags ? drawn.facts.artBytes : std::nullopt;
  AnsiInterpreter& interpreter = reader.interpreter();
  ColourFit fit;
  FittedColours fitted(fit);
  if (settings.rgb == RgbColours::Dac) {
    // A first pass counts the colours the file gives; with 24-bit codes
    // among them the palette is chosen for them and the file drawn again
    // through it.
    CountedColours counted(fit);
    interpreter.trueColourCodes = 0;
    interpreter.setTrueColours(&counted);
    const bool counting = reader.countRowsBeyond;
    reader.countRowsBeyond = false;
    reader.renderArtFile(name);
    reader.countRowsBeyond = counting;
    interpreter.setTrueColours(nullptr);
    const std::span<uint8_t> memory = pc.textMemory();
    std::fill(memory.begin(), memory.end(), uint8_t{0});
    canvas.resetHighestRow();
    if (interpreter.trueColourCodes > 0) {
      fit.choose();
      fit.keepTextDefaults();
      if (!fit.exact()) drawn.colours = fit.distinct();
      if (!drawn.display.iceColours) {
        DeclaredDisplay brightBackgrounds;
        brightBackgrounds.iceColours = true;
        showDeclaredDisplay(pc, brightBackgrounds);
        drawn.display.iceColours = true;
      }
      drawn.look.palette = fit.palette();
      showLook(pc, drawn.look);
      interpreter.setTrueColours(&fitted);
    }
  }
  interpreter.trueColourCodes = 0;
  ArtFeed* feed = beforeDrawing ? beforeDrawing(drawn) : nullptr;
  reader.renderArtFile(name, feed);
  interpreter.setTrueColours(nullptr);
  if (settings.rgb == RgbColours::Off) drawn.trueColourCodes = interpreter.trueColourCodes;
  drawn.rowsInFile = reader.rowsInFile;
  drawn.rowsBeyondCount = reader.rowsBeyondCount;
  drawn.rowsShown = canvas.highestRow;
  return drawn;
}

void restoreDrawnDisplay(platform::Pc& pc, const DrawnArt& drawn) {
  restorePlainDisplay(pc, drawn.display);
  restoreLook(pc, drawn.look);
}

std::vector<platform::HostHint> artFileHints(std::string_view name, const Settings& settings, const DrawnArt& drawn) {
  std::vector<platform::HostHint> hints;
  const std::string file(name);
  for (const ArtProblem& problem : drawn.problems) {
    hints.emplace_back(
        platform::hint::FormatDamaged{file, std::string(formatName(drawn.format)), problem.kind, problem.a, problem.b});
  }
  if (drawn.colours > 16) {
    hints.emplace_back(platform::hint::ColoursFitted{file, static_cast<uint32_t>(drawn.colours)});
  }
  if (drawn.trueColourCodes > 0) hints.emplace_back(platform::hint::TrueColourCodes{file, drawn.trueColourCodes});
  if (drawn.width.declaredBeyond) {
    hints.emplace_back(platform::hint::WidthCut{file, *drawn.width.declaredBeyond, drawn.width.columns});
  }
  if (drawn.rowsInFile > drawn.rowsShown || drawn.rowsBeyondCount) {
    using Limit = platform::hint::RowsCut::Limit;
    Limit limit = Limit::None;
    if (drawn.rowsShown < settings.rowLimit && settings.rowLimit == kAllRows) {
      limit = Limit::ExtendedMemory;
    } else if (drawn.rowsBeyondCount) {
      limit = settings.rowLimit < kAllRows ? Limit::RowsSetting : Limit::CanvasMost;
    } else if (settings.rowLimit < kAllRows) {
      limit = Limit::RowsSetting;
    }
    hints.emplace_back(platform::hint::RowsCut{file, drawn.rowsInFile, drawn.rowsBeyondCount, drawn.rowsShown, limit});
  }
  if (settings.lineEnds == LineEnds::Dos && drawn.facts.lineFeedsOnly()) {
    hints.emplace_back(platform::hint::BareLineFeeds{file});
  }
  if (!settings.ansiMusic && drawn.facts.tunes > 0) hints.emplace_back(platform::hint::HoldsMusic{file});
  const std::optional<SauceRecord>& sauce = drawn.facts.sauce;
  if (settings.font) {
    // --font's choice stands over the record's name; only a stand-in for it
    // is worth a word.
    const FontChoice* font = findFont(*settings.font);
    if (font != nullptr && font->standIn) {
      hints.emplace_back(platform::hint::FontStandIn{file, font->name, font->drawnIn});
    }
  } else if (settings.sauceFlags && sauce && sauce->hasCharacterFlags()) {
    std::string_view named = sauce->tInfoS;
    while (!named.empty() && named.back() == ' ') named.remove_suffix(1);
    const FontChoice* font = findFont(named);
    if (font == nullptr && !named.empty()) {
      hints.emplace_back(platform::hint::FontNotKnown{file, std::string(named)});
    } else if (font != nullptr && font->standIn) {
      hints.emplace_back(platform::hint::FontStandIn{file, font->name, font->drawnIn});
    }
  }
  return hints;
}

}  // namespace ansi
