#include "ansi/art_facts.h"

#include <algorithm>
#include <array>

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

std::size_t TuneCounter::NoCanvas::putRun(std::string_view text) { return std::min(text.find_first_of("\x1b\t"), text.size()); }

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
      tail.insert(tail.end(), bytes.begin(), bytes.end());
      if (tail.size() > kSauceTailBytes) tail.erase(tail.begin(), tail.end() - kSauceTailBytes);
    }
    counter.addTo(facts);
    tunes.addTo(facts);
    if (counted < size && dos.pendingIoError == 0) {
      // The end of a file read only in part: the record and its comments.
      const auto tailBytes = static_cast<int32_t>(std::min<std::size_t>(kSauceTailBytes, static_cast<std::size_t>(size)));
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

DrawnArt drawDeclaredArt(platform::Pc& pc, ArtFileReader& reader, std::string_view name, const Settings& settings,
                         const BeforeDrawing& beforeDrawing) {
  DrawnArt drawn;
  TextCanvas& canvas = reader.canvas();
  drawn.facts = examineArtFile(reader.dos(), name, reader.mostBytes);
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
  ArtFeed* feed = beforeDrawing ? beforeDrawing(drawn) : nullptr;
  reader.renderArtFile(name, feed);
  drawn.rowsInFile = reader.rowsInFile;
  drawn.rowsBeyondCount = reader.rowsBeyondCount;
  drawn.rowsShown = canvas.highestRow;
  return drawn;
}

std::vector<platform::HostHint> artFileHints(std::string_view name, const Settings& settings, const DrawnArt& drawn) {
  std::vector<platform::HostHint> hints;
  const std::string file(name);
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
  return hints;
}

}  // namespace ansi
