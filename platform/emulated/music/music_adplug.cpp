// The AdPlug-based music kit: AdPlug's HSC player on AdPlug's Nuked OPL3
// core (the engine of hsc_engine.h, opened at the first load), with a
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

#include "platform/emulated/music/hsc_engine.h"
#include "platform/emulated/music/music_kit.h"

namespace platform::emulated {
namespace {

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
    const bool fromDos = bytes.has_value();
    if (!bytes && !fallback_.dosName.empty() && equalsIgnoringCase(fileName, fallback_.dosName)) {
      bytes = readHostFile(fallback_.hostPath, kMaxHscModuleBytes);
    }
    if (!bytes) return false;
    if (const auto problem = hscModuleProblem(*bytes)) {
      // A file of that name that is no module (a copy cut short, another
      // file under the name) keeps the music off, and the user hears why
      // once. The host's own copy is checked, and named, where it is given.
      if (fromDos && notice_ && !noticed_) {
        notice_(std::string(fileName) + ": not an HSC module (" + *problem + "); the music is off");
        noticed_ = true;
      }
      return false;
    }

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

  void pause() override {
    const auto lock = lockKit();
    if (playing_) paused_ = true;
  }

  void resume() override {
    const auto lock = lockKit();
    paused_ = false;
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
    if (!playing_ || paused_) return;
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
    if (!playing_ || paused_) return;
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
    if (paused_) return aheadCount();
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
    paused_ = false;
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
  bool paused_ = false;  // from pause() to resume(): the player's clock stands, nothing is heard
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

std::unique_ptr<SampledMusicKit> makeAdplugMusicKit(DosFileReader reader, FallbackModule fallback, MusicNotice notice) {
  return std::make_unique<AdplugMusicKit>(std::move(reader), std::move(fallback), std::move(notice));
}

}  // namespace platform::emulated
