// The AdPlug-based music kit: AdPlug's HSC player on AdPlug's Nuked OPL3
// core (in the module of adplug_engine.h, opened at the first load), with a
// register shadow so that a change of output rate keeps the chip's state, a
// tick clock counted in rendered samples, and a fade applied to the samples.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "music_paths.h"
#include "platform/emulated/music/adplug_engine.h"
#include "platform/emulated/loader/lazy_library.h"
#include "platform/emulated/music/music_kit.h"

namespace platform::emulated {
namespace {

// ---------------------------------------------------------------------------
// Module check
// ---------------------------------------------------------------------------

constexpr uint8_t kOrderEnd = 0xFF;       // end of the song: play again from entry 0
constexpr uint8_t kOrderJumpFlag = 0x80;  // 80h + n: go on at order entry n
constexpr uint8_t kNoteKeyOff = 0x7F;
constexpr uint8_t kNoteInstrument = 0x80;  // the effect byte names the instrument
constexpr uint8_t kHighestNote = 96;       // eight octaves: the OPL's block 0-7
constexpr uint8_t kEffectPositionJump = 0xD0;

// Where the order list stops: the index of its end mark or jump, with the
// problem when it has none or a bad entry.
struct OrderScan {
  std::size_t end = 0;
  std::optional<std::string> problem;
};

OrderScan scanOrders(std::span<const uint8_t> orders, std::size_t patterns) {
  for (std::size_t i = 0; i < orders.size(); ++i) {
    const uint8_t entry = orders[i];
    if (entry == kOrderEnd || (entry & kOrderJumpFlag) != 0) {
      if (i == 0) return {0, "the order list is empty"};
      if (entry != kOrderEnd) {
        const std::size_t target = entry & ~kOrderJumpFlag;
        if (target >= i) return {i, "order entry " + std::to_string(i) + " jumps forward"};
      }
      return {i, std::nullopt};
    }
    if (entry >= patterns) {
      return {i, "order entry " + std::to_string(i) + " names pattern " + std::to_string(entry) + " of " +
                     std::to_string(patterns)};
    }
  }
  return {orders.size(), "the order list has no end mark"};
}

// ---------------------------------------------------------------------------
// The engine module
// ---------------------------------------------------------------------------

// Where libtma_adplug.so is: beside the running program (the build tree),
// then under the installed library folder of the program's prefix, then
// the configured one.
std::string engineLibraryPath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  std::vector<std::filesystem::path> candidates;
  if (!error) {
    const std::filesystem::path bin = program.parent_path();
    candidates.push_back(bin / music_paths::kEngineLibraryName);
    candidates.push_back(bin.parent_path() / music_paths::kEngineLibraryUnderPrefix);
  }
  candidates.push_back(music_paths::kEngineLibraryInstalled);
  for (const std::filesystem::path& candidate : candidates) {
    if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
  }
  return music_paths::kEngineLibraryInstalled;
}

LazyLibrary& engineLibrary() {
  static const std::string path = engineLibraryPath();
  static LazyLibrary library(path.c_str());
  return library;
}

}  // namespace
}  // namespace platform::emulated

// The engine's functions, each opened on its first call.
TMA_FORWARD(platform::emulated::engineLibrary(), TmaHscEngine*, tmaHscEngineCreate, (), (), nullptr)
TMA_FORWARD_VOID(platform::emulated::engineLibrary(), tmaHscEngineDestroy, (TmaHscEngine * engine), (engine))
TMA_FORWARD(platform::emulated::engineLibrary(), int, tmaHscEngineLoad,
            (TmaHscEngine * engine, const uint8_t* module, std::size_t bytes), (engine, module, bytes), 0)
TMA_FORWARD_VOID(platform::emulated::engineLibrary(), tmaHscEngineUnload, (TmaHscEngine * engine), (engine))
TMA_FORWARD(platform::emulated::engineLibrary(), float, tmaHscEngineRefresh, (TmaHscEngine * engine), (engine), 0.0f)
TMA_FORWARD_VOID(platform::emulated::engineLibrary(), tmaHscEngineRewind, (TmaHscEngine * engine), (engine))
TMA_FORWARD(platform::emulated::engineLibrary(), int, tmaHscEngineUpdate, (TmaHscEngine * engine), (engine), 0)
TMA_FORWARD_VOID(platform::emulated::engineLibrary(), tmaHscEngineResetOpl, (TmaHscEngine * engine), (engine))
TMA_FORWARD_VOID(platform::emulated::engineLibrary(), tmaHscEngineUseRate, (TmaHscEngine * engine, uint32_t sampleRate),
                 (engine, sampleRate))
TMA_FORWARD_VOID(platform::emulated::engineLibrary(), tmaHscEngineDiscardChip, (TmaHscEngine * engine), (engine))
TMA_FORWARD_VOID(platform::emulated::engineLibrary(), tmaHscEngineGenerate,
                 (TmaHscEngine * engine, int16_t* stereo, int samples), (engine, stereo, samples))

namespace platform::emulated {
namespace {

// One engine: an OPL with its register shadow and at most one player.
class HscEngine {
 public:
  // Nothing when the engine module cannot be opened.
  static std::optional<HscEngine> create() {
    TmaHscEngine* engine = tmaHscEngineCreate();
    if (engine == nullptr) return std::nullopt;
    return HscEngine(engine);
  }
  HscEngine(HscEngine&& other) noexcept : engine_(std::exchange(other.engine_, nullptr)) {}
  HscEngine& operator=(HscEngine&& other) noexcept {
    std::swap(engine_, other.engine_);
    return *this;
  }
  ~HscEngine() {
    if (engine_ != nullptr) tmaHscEngineDestroy(engine_);
  }

  // A checked module into a new player; false when AdPlug refuses it.
  bool load(std::span<const uint8_t> block) { return tmaHscEngineLoad(engine_, block.data(), block.size()) != 0; }
  void unload() { tmaHscEngineUnload(engine_); }
  float refresh() { return tmaHscEngineRefresh(engine_); }
  void rewind() { tmaHscEngineRewind(engine_); }
  bool update() { return tmaHscEngineUpdate(engine_) != 0; }
  void resetOpl() { tmaHscEngineResetOpl(engine_); }
  void useRate(uint32_t sampleRate) { tmaHscEngineUseRate(engine_, sampleRate); }
  void discardChip() { tmaHscEngineDiscardChip(engine_); }
  // Stereo: two shorts per sample.
  void generate(int16_t* stereo, int samples) { tmaHscEngineGenerate(engine_, stereo, samples); }

 private:
  explicit HscEngine(TmaHscEngine* engine) : engine_(engine) {}
  TmaHscEngine* engine_;
};

// Rates the emulator is asked for; others render nothing.
constexpr uint32_t kMinSampleRate = 4000;
constexpr uint32_t kMaxSampleRate = 384000;
// The kit renders ahead in blocks of this much audio: the OPL runs once for
// a whole block, and render() hands the blocks out in the pieces that its
// callers ask for. Shorter than a tick at any rate (55 ms at 18.2 Hz), so a
// block holds at most one. render() makes a block when none is ahead;
// renderAhead() makes many in a row.
constexpr uint32_t kBlockMs = 10;
constexpr std::size_t kMaxBlockSamples = std::size_t{kMaxSampleRate} * kBlockMs / 1000;

// A DOS read gets this much room, so that a too large module in the current
// directory is told from a missing one (and refused, not replaced by the
// installed copy). Files beyond it look missing to the reader.
constexpr std::size_t kDosReadRoom = 1 << 20;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

std::optional<std::vector<uint8_t>> readHostFile(const std::filesystem::path& path, std::size_t limit) {
  if (path.empty()) return std::nullopt;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > limit) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<std::size_t>(in.gcount()) != bytes.size()) return std::nullopt;
  return bytes;
}

// ---------------------------------------------------------------------------
// The kit
// ---------------------------------------------------------------------------

class AdplugMusicKit final : public SampledMusicKit {
 public:
  AdplugMusicKit(DosFileReader reader, FallbackModule fallback, MusicNotice notice)
      : reader_(std::move(reader)), fallback_(std::move(fallback)), notice_(std::move(notice)) {}

  bool load(std::string_view fileName) override {
    std::optional<std::vector<uint8_t>> bytes;
    if (reader_) bytes = reader_(fileName, kDosReadRoom);
    if (!bytes && !fallback_.dosName.empty() && equalsIgnoringCase(fileName, fallback_.dosName)) {
      bytes = readHostFile(fallback_.hostPath, kMaxHscModuleBytes);
    }
    if (!bytes || hscModuleProblem(*bytes)) return false;

    auto block = std::make_unique<std::vector<uint8_t>>(std::move(*bytes));
    const auto lock = lockKit();
    // The engine, and with it AdPlug, comes with the first module.
    if (!engine_) engine_ = HscEngine::create();
    if (!engine_) {
      // Without its AdPlug module (a program moved away from its files) the
      // music stays off, and the user hears why once.
      if (notice_ && !noticed_) notice_("the music is off: " + engineLibrary().error());
      noticed_ = true;
      return false;
    }
    // The player writes its set-up into the OPL while it loads, so the
    // current music ends first.
    silenceLocked();
    if (!engine_->load(*block)) return false;
    loaded_ = true;
    module_ = std::move(block);
    refreshMilliHz_ = static_cast<uint64_t>(std::lround(engine_->refresh() * 1000.0f));
    return true;
  }

  void start() override {
    const auto lock = lockKit();
    if (!loaded_ || playing_) return;
    engine_->rewind();
    engine_->discardChip();
    playing_ = true;
    fading_ = false;
    volumeStep_ = kFadeSteps;
    dropAhead();
    // The first tick comes with the first rendered sample.
    tickPhase_ = std::numeric_limits<uint64_t>::max();
  }

  void fade() override {
    const auto lock = lockKit();
    if (playing_) fading_ = true;
  }

  void stop() override {
    const auto lock = lockKit();
    silenceLocked();
  }

  void free() override {
    const auto lock = lockKit();
    if (!module_) return;
    silenceLocked();
    engine_->unload();
    loaded_ = false;
    module_.reset();
  }

  void render(std::span<int16_t> out, uint32_t sampleRate) override {
    if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) return;
    letWaitersGoFirst();
    const auto lock = lockKit();
    if (!playing_) return;
    useRate(sampleRate);
    for (std::size_t done = 0; done < out.size();) {
      if (aheadRead_ == ahead_.size()) renderBlock();
      const std::size_t count = takeAhead(out.size() - done);
      mix(out.subspan(done, count), std::span(ahead_).subspan(aheadRead_ - count, count));
      done += count;
    }
  }

  void skip(std::size_t samples, uint32_t sampleRate) override {
    if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) return;
    const auto lock = lockKit();
    if (!playing_) return;
    useRate(sampleRate);
    // What is rendered ahead goes first, then the clock alone: the player
    // and the fade go on, the OPL does nothing.
    while (samples > 0 && aheadRead_ < ahead_.size()) samples -= takeAhead(samples);
    if (samples == 0) return;
    while (samples > 0) {
      if (tickDue()) {
        engine_->update();
        fadeStep();
      }
      const std::size_t count = std::min<std::size_t>(samplesToTick(), samples);
      tickPhase_ += perSample() * count;
      samples -= count;
    }
    // The next render() brings a fresh OPL up to the player's registers.
    engine_->discardChip();
  }

  bool playing() const override { return playing_; }

  std::size_t renderAhead(std::size_t least, std::size_t most, uint32_t sampleRate) override {
    if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) return 0;
    std::unique_lock lock(mutex_);
    if (!playing_) return 0;
    useRate(sampleRate);
    if (aheadCount() >= least) return aheadCount();
    while (playing_ && rate_ == sampleRate && aheadCount() < most) {
      renderBlock();
      // Between blocks the audio thread and the program come first: a
      // render() waits for one block at most.
      if (waiting_.load(std::memory_order_relaxed) != 0) {
        lock.unlock();
        letWaitersGoFirst();
        lock.lock();
      }
    }
    return playing_ ? aheadCount() : 0;
  }

 private:
  // The tick clock: one tick every sampleRate / refresh samples, counted in
  // units of 1/1000 sample so that 18.2 Hz stays exact.
  uint64_t tickLength() const { return uint64_t{rate_} * 1000 * 1000; }
  uint64_t perSample() const { return refreshMilliHz_ * 1000; }
  // True (and the clock moved on to the next tick) when a tick falls due
  // before the next sample.
  bool tickDue() {
    if (tickPhase_ == std::numeric_limits<uint64_t>::max()) tickPhase_ = tickLength();
    if (tickPhase_ < tickLength()) return false;
    tickPhase_ -= tickLength();
    return true;
  }
  // Samples up to the next tick, at least one.
  uint64_t samplesToTick() const { return (tickLength() - tickPhase_ + perSample() - 1) / perSample(); }

  // A change of rate drops what was rendered ahead at the old one: the
  // music goes on from where the OPL is, at most one block on.
  void useRate(uint32_t sampleRate) {
    if (rate_ == sampleRate) return;
    rate_ = sampleRate;
    dropAhead();
  }

  // Until the threads waiting in lockKit() have had the lock (the count
  // drops as each takes it). A mutex may give the lock straight back to the
  // thread that let it go, so a thread that calls the kit over and over
  // (the audio thread, renderAhead() between its blocks) could keep the
  // program waiting for as long as it goes on.
  void letWaitersGoFirst() const {
    while (waiting_.load(std::memory_order_relaxed) != 0) std::this_thread::yield();
  }

  // The kit's lock for every call but renderAhead(), which lets it go
  // between its blocks while one of them waits.
  std::unique_lock<std::mutex> lockKit() {
    waiting_.fetch_add(1, std::memory_order_relaxed);
    std::unique_lock lock(mutex_);
    waiting_.fetch_sub(1, std::memory_order_relaxed);
    return lock;
  }

  std::size_t aheadCount() const { return ahead_.size() - aheadRead_; }

  void dropAhead() {
    ahead_.clear();
    aheadRead_ = 0;
    ticksAhead_.clear();
    nextTickAhead_ = 0;
  }

  // Lets go of the samples handed out once they are the larger part of
  // what is held, with the ticks among them.
  void compactAhead() {
    if (aheadRead_ == 0 || aheadRead_ < ahead_.size() / 2) return;
    ahead_.erase(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(aheadRead_));
    ticksAhead_.erase(ticksAhead_.begin(), ticksAhead_.begin() + static_cast<std::ptrdiff_t>(nextTickAhead_));
    for (std::size_t& tick : ticksAhead_) tick -= aheadRead_;
    aheadRead_ = 0;
    nextTickAhead_ = 0;
  }

  // The next block after those ahead: the player's ticks where they fall,
  // the OPL's samples between them, as mono without the fade (the fade goes
  // with the tick as render() hands the samples out, so that a fade() in
  // between counts from the next tick as heard).
  void renderBlock() {
    engine_->useRate(rate_);
    compactAhead();
    const std::size_t length = std::size_t{rate_} * kBlockMs / 1000;
    const std::size_t first = ahead_.size();
    ahead_.resize(first + length);
    std::array<int16_t, 2 * kMaxBlockSamples> stereo;
    for (std::size_t done = 0; done < length;) {
      if (tickDue()) {
        engine_->update();
        ticksAhead_.push_back(first + done);
      }
      const std::size_t count = std::min<std::size_t>(samplesToTick(), length - done);
      engine_->generate(stereo.data(), static_cast<int>(count));
      for (std::size_t i = 0; i < count; ++i) {
        ahead_[first + done + i] = static_cast<int16_t>((int32_t{stereo[2 * i]} + int32_t{stereo[2 * i + 1]}) / 2);
      }
      tickPhase_ += perSample() * count;
      done += count;
    }
  }

  // Takes up to `most` samples rendered ahead (at least one), as far as the
  // next tick, taking the fade step of a tick that comes first; the samples
  // end at aheadRead_.
  std::size_t takeAhead(std::size_t most) {
    while (nextTickAhead_ < ticksAhead_.size() && ticksAhead_[nextTickAhead_] == aheadRead_) {
      fadeStep();
      ++nextTickAhead_;
    }
    std::size_t end = ahead_.size();
    if (nextTickAhead_ < ticksAhead_.size()) end = ticksAhead_[nextTickAhead_];
    const std::size_t count = std::min(most, end - aheadRead_);
    aheadRead_ += count;
    return count;
  }

  void fadeStep() {
    if (fading_ && volumeStep_ > 0) --volumeStep_;
  }

  // Adds the mono samples, scaled by the fade's gain (squared steps, so the
  // fade sounds even to the ear), clipped to 16 bits.
  void mix(std::span<int16_t> out, std::span<const int16_t> mono) const {
    const int32_t gain = volumeStep_ * volumeStep_;  // of kFadeSteps^2
    if (gain == 0) return;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const int32_t sum = out[i] + mono[i] * gain / (kFadeSteps * kFadeSteps);
      out[i] = static_cast<int16_t>(std::clamp(sum, -32768, 32767));
    }
  }

  void silenceLocked() {
    if (!playing_) return;
    playing_ = false;
    fading_ = false;
    dropAhead();
    engine_->resetOpl();
  }

  DosFileReader reader_;
  FallbackModule fallback_;
  MusicNotice notice_;
  bool noticed_ = false;

  std::mutex mutex_;
  std::atomic<int> waiting_{0};  // threads waiting in lockKit()
  std::unique_ptr<std::vector<uint8_t>> module_;
  std::optional<HscEngine> engine_;  // from the first load on
  bool loaded_ = false;              // a player on the engine's OPL
  uint64_t refreshMilliHz_ = 18200;
  std::atomic<bool> playing_ = false;  // written under mutex_; playing() reads it without
  bool fading_ = false;
  int volumeStep_ = kFadeSteps;
  uint32_t rate_ = 0;
  uint64_t tickPhase_ = 0;
  // The blocks rendered ahead: their samples, how many are handed out, and
  // where among them the player's ticks fell.
  std::vector<int16_t> ahead_;
  std::size_t aheadRead_ = 0;
  std::vector<std::size_t> ticksAhead_;
  std::size_t nextTickAhead_ = 0;
};

}  // namespace

std::optional<std::string> hscModuleProblem(std::span<const uint8_t> module) {
  if (module.size() < kHscHeaderBytes + kHscPatternBytes) {
    return "the module is " + std::to_string(module.size()) + " bytes, too short";
  }
  if (module.size() > kMaxHscModuleBytes) {
    return "the module is " + std::to_string(module.size()) + " bytes, more than " + std::to_string(kMaxHscModuleBytes);
  }
  if ((module.size() - kHscHeaderBytes) % kHscPatternBytes != 0) {
    return "the module's size is not a whole number of patterns";
  }
  const std::size_t patterns = (module.size() - kHscHeaderBytes) / kHscPatternBytes;
  const auto orders = module.subspan(kHscInstrumentCount * kHscInstrumentBytes, kHscOrderBytes);
  const OrderScan scan = scanOrders(orders, patterns);
  if (scan.problem) return scan.problem;

  for (std::size_t p = 0; p < patterns; ++p) {
    const auto pattern = module.subspan(kHscHeaderBytes + p * kHscPatternBytes, kHscPatternBytes);
    for (std::size_t cell = 0; cell < kHscRows * kHscChannels; ++cell) {
      const uint8_t note = pattern[2 * cell];
      const uint8_t effect = pattern[2 * cell + 1];
      const auto where = [&] {
        return "pattern " + std::to_string(p) + " row " + std::to_string(cell / kHscChannels) + " channel " +
               std::to_string(cell % kHscChannels);
      };
      if ((note & kNoteInstrument) != 0) {
        if (note != kNoteInstrument || effect >= kHscInstrumentCount) {
          return where() + ": bad instrument change";
        }
        continue;
      }
      if (note > kHighestNote && note != kNoteKeyOff) return where() + ": bad note";
      // The player goes on after the entry that a position jump names.
      if ((effect & 0xF0) == kEffectPositionJump && (effect & 0x0Fu) + 1 >= scan.end) {
        return where() + ": position jump past the order list";
      }
    }
  }
  return std::nullopt;
}

std::optional<double> hscSongSeconds(std::span<const uint8_t> module, double limitSeconds) {
  if (hscModuleProblem(module)) return std::nullopt;
  // An engine that never makes a chip: a silent OPL.
  std::optional<HscEngine> engine = HscEngine::create();
  if (!engine || !engine->load(module)) return std::nullopt;
  engine->rewind();
  const double refresh = engine->refresh();
  const auto limit = static_cast<uint64_t>(limitSeconds * refresh);
  for (uint64_t ticks = 0; ticks < limit; ++ticks) {
    if (!engine->update()) return static_cast<double>(ticks) / refresh;
  }
  return std::nullopt;
}

std::filesystem::path defaultHscModulePath() {
  // Beside the running program first, so an installed tree can move: the
  // data folder under its prefix, then the module the build copies next to
  // the programs; then the configured data folder and the build tree.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path buildTreeModule(music_paths::kBuildTreeModule);
  const std::filesystem::path moduleName = buildTreeModule.filename();
  std::vector<std::filesystem::path> candidates;
  if (!error) {
    const std::filesystem::path bin = program.parent_path();
    candidates.push_back(bin.parent_path() / "share" / "textmode-art" / moduleName);
    candidates.push_back(bin / moduleName);
  }
  candidates.push_back(std::filesystem::path(music_paths::kInstalledDataDir) / moduleName);
  for (const std::filesystem::path& candidate : candidates) {
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return buildTreeModule;
}

std::unique_ptr<SampledMusicKit> makeAdplugMusicKit(DosFileReader reader, FallbackModule fallback, MusicNotice notice) {
  return std::make_unique<AdplugMusicKit>(std::move(reader), std::move(fallback), std::move(notice));
}

}  // namespace platform::emulated
