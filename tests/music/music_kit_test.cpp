// The AdPlug music kit: which modules it takes, and what load, start, fade,
// stop and free do to the samples that render() adds.
#include <adplug/hsc.h>
#include <adplug/nemuopl.h>
#include <binstr.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <thread>

#include "platform/emulated/music/music_kit.h"

namespace platform::emulated {
namespace {

constexpr uint32_t kRate = 44100;

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> builtModule() { return readFile(TMA_MUSIC_MODULE); }

// A small module: one instrument on channel 0, `patterns` patterns played in
// order, each ending with a pattern break after `rows` rows, a note on every
// fourth row.
std::vector<uint8_t> makeModule(std::size_t patterns = 1, std::size_t rows = 64) {
  std::vector<uint8_t> m(kHscHeaderBytes + patterns * kHscPatternBytes, 0);
  const uint8_t organ[12] = {0x21, 0x21, 0x00, 0x10, 0xF2, 0xF2, 0x24, 0x24, 0x06, 0, 0, 0};
  std::memcpy(m.data(), organ, sizeof organ);
  uint8_t* orders = m.data() + kHscInstrumentCount * kHscInstrumentBytes;
  std::memset(orders, 0xFF, kHscOrderBytes);
  for (std::size_t p = 0; p < patterns; ++p) {
    orders[p] = static_cast<uint8_t>(p);
    uint8_t* pattern = m.data() + kHscHeaderBytes + p * kHscPatternBytes;
    for (std::size_t row = 0; row < rows; row += 4) {
      pattern[row * kHscChannels * 2] = static_cast<uint8_t>(37 + (row / 4) % 12);
    }
    if (rows < kHscRows) pattern[((rows - 1) * kHscChannels) * 2 + 1] = 0x01;
  }
  return m;
}

uint8_t& orderEntry(std::vector<uint8_t>& m, std::size_t i) { return m[kHscInstrumentCount * kHscInstrumentBytes + i]; }
uint8_t& cell(std::vector<uint8_t>& m, std::size_t pattern, std::size_t row, std::size_t channel, std::size_t byte) {
  return m[kHscHeaderBytes + pattern * kHscPatternBytes + (row * kHscChannels + channel) * 2 + byte];
}

double rms(std::span<const int16_t> samples) {
  double sum = 0;
  for (int16_t s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

TEST(HscModuleCheck, AcceptsWellFormedModules) {
  EXPECT_EQ(hscModuleProblem(makeModule()), std::nullopt);
  EXPECT_EQ(hscModuleProblem(makeModule(50)), std::nullopt);
  auto jumping = makeModule(3);
  orderEntry(jumping, 3) = 0x81;  // play 0 1 2, then from entry 1 again
  EXPECT_EQ(hscModuleProblem(jumping), std::nullopt);
  EXPECT_EQ(hscModuleProblem(builtModule()), std::nullopt);
}

TEST(HscModuleCheck, RejectsMalformedModules) {
  struct Case {
    const char* name;
    std::vector<uint8_t> module;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"header only", std::vector<uint8_t>(kHscHeaderBytes, 0)});
  {
    auto m = makeModule(2);
    m.pop_back();
    cases.push_back({"truncated pattern", m});
  }
  {
    auto m = makeModule(50);
    m.resize(m.size() + kHscPatternBytes);
    cases.push_back({"51 patterns", m});
  }
  {
    auto m = makeModule(2);
    orderEntry(m, 1) = 2;
    cases.push_back({"order names a missing pattern", m});
  }
  {
    auto m = makeModule();
    orderEntry(m, 0) = 0xFF;
    cases.push_back({"empty order list", m});
  }
  {
    auto m = makeModule();
    for (std::size_t i = 0; i < kHscOrderBytes; ++i) orderEntry(m, i) = 0;
    cases.push_back({"order list without end", m});
  }
  {
    auto m = makeModule(2);
    orderEntry(m, 2) = 0x82;
    cases.push_back({"order jumps to itself", m});
  }
  {
    auto m = makeModule(2);
    orderEntry(m, 1) = 0x85;
    cases.push_back({"order jumps forward", m});
  }
  {
    auto m = makeModule();
    cell(m, 0, 5, 3, 0) = 0x80;
    cell(m, 0, 5, 3, 1) = 200;
    cases.push_back({"instrument 200", m});
  }
  {
    auto m = makeModule();
    cell(m, 0, 5, 3, 0) = 0x83;
    cases.push_back({"instrument change with note bits", m});
  }
  {
    auto m = makeModule();
    cell(m, 0, 9, 8, 0) = 100;
    cases.push_back({"note above the eighth octave", m});
  }
  {
    auto m = makeModule(2);
    cell(m, 1, 9, 2, 1) = 0xD1;
    cases.push_back({"position jump past the order list", m});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(hscModuleProblem(c.module), std::nullopt);
    EXPECT_EQ(hscSongSeconds(c.module), std::nullopt);
  }
}

TEST(HscModuleCheck, RandomBytesAreRejected) {
  std::mt19937 random(1234);
  for (int i = 0; i < 200; ++i) {
    std::vector<uint8_t> m(kHscHeaderBytes + (1 + random() % 50) * kHscPatternBytes);
    for (auto& b : m) b = static_cast<uint8_t>(random());
    if (i % 2 == 0) m.resize(random() % m.size());
    EXPECT_NE(hscModuleProblem(m), std::nullopt);
  }
}

TEST(HscModuleCheck, AnyModuleThatPassesPlays) {
  // Random instruments, notes and effects inside the checked bounds.
  std::mt19937 random(77);
  for (int i = 0; i < 20; ++i) {
    auto m = makeModule(4);
    for (std::size_t b = 0; b < kHscInstrumentCount * kHscInstrumentBytes; ++b) {
      m[b] = static_cast<uint8_t>(random());
    }
    for (std::size_t p = 0; p < 4; ++p) {
      for (std::size_t row = 0; row < kHscRows; ++row) {
        for (std::size_t ch = 0; ch < kHscChannels; ++ch) {
          const auto kind = random() % 4;
          uint8_t note = static_cast<uint8_t>(random() % 97);
          uint8_t effect = static_cast<uint8_t>(random());
          if (kind == 0) note = 0x7F;
          if (kind == 1) {
            note = 0x80;
            effect = static_cast<uint8_t>(random() % 128);
          }
          if ((effect & 0xF0) == 0xD0) effect = 0;
          cell(m, p, row, ch, 0) = note;
          cell(m, p, row, ch, 1) = effect;
        }
      }
    }
    ASSERT_EQ(hscModuleProblem(m), std::nullopt);
    auto kit =
        makeAdplugMusicKit([&](std::string_view, std::size_t) -> std::optional<std::vector<uint8_t>> { return m; }, {});
    ASSERT_TRUE(kit->load("random.hsc"));
    kit->start();
    std::vector<int16_t> out(kRate);
    kit->render(out, kRate);
    kit->stop();
    kit->free();
  }
}

TEST(HscModuleCheck, SongLengthCountsTicksToTheLoop) {
  // 64 rows of 2 ticks at 18.2 Hz.
  EXPECT_NEAR(hscSongSeconds(makeModule()).value(), 128 / 18.2, 1e-6);
  EXPECT_NEAR(hscSongSeconds(makeModule(3, 16)).value(), 3 * 32 / 18.2, 1e-6);
  auto jumping = makeModule(3);
  orderEntry(jumping, 3) = 0x81;
  EXPECT_NEAR(hscSongSeconds(jumping).value(), 3 * 128 / 18.2, 1e-6);
}

TEST(ZelmukModule, PlaysAMinuteBeforeItLoops) {
  const auto module = builtModule();
  ASSERT_FALSE(module.empty()) << "the build writes " TMA_MUSIC_MODULE;
  const auto seconds = hscSongSeconds(module);
  ASSERT_TRUE(seconds.has_value());
  EXPECT_GE(*seconds, 60.0);
  EXPECT_LE(*seconds, 300.0);
}

// A kit over a DOS directory held in memory.
class MusicKitTest : public ::testing::Test {
 protected:
  // The viewer's module, with `fallback` as its installed copy.
  std::unique_ptr<SampledMusicKit> makeKit(std::filesystem::path fallback = {}) {
    return makeKit(FallbackModule{"zelmuk.hsc", std::move(fallback)});
  }
  std::unique_ptr<SampledMusicKit> makeKit(FallbackModule fallback) {
    return makeAdplugMusicKit(
        [this](std::string_view name, std::size_t limit) -> std::optional<std::vector<uint8_t>> {
          requested.emplace_back(name);
          const auto found = files.find(std::string(name));
          if (found == files.end() || found->second.size() > limit) return std::nullopt;
          return found->second;
        },
        std::move(fallback));
  }

  // Renders `ms` milliseconds in blocks of 1024 samples.
  static std::vector<int16_t> render(SampledMusicKit& kit, int ms, uint32_t rate = kRate) {
    std::vector<int16_t> out(static_cast<std::size_t>(rate) * static_cast<std::size_t>(ms) / 1000);
    for (std::size_t at = 0; at < out.size(); at += 1024) {
      kit.render(std::span(out).subspan(at, std::min<std::size_t>(1024, out.size() - at)), rate);
    }
    return out;
  }

  static bool silent(std::span<const int16_t> samples) {
    return std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; });
  }

  std::map<std::string, std::vector<uint8_t>> files;
  std::vector<std::string> requested;
};

TEST_F(MusicKitTest, LoadFailsForFilesThatAreNotModules) {
  std::mt19937 random(99);
  std::vector<uint8_t> noise(kHscHeaderBytes + 4 * kHscPatternBytes);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  auto truncated = builtModule();
  ASSERT_GT(truncated.size(), 100u);
  truncated.erase(truncated.end() - 100, truncated.end());
  struct Case {
    const char* name;
    std::optional<std::vector<uint8_t>> file;
  };
  const std::vector<Case> cases = {
      {"missing", std::nullopt},
      {"empty", std::vector<uint8_t>{}},
      {"too large", std::vector<uint8_t>(kMaxHscModuleBytes + kHscPatternBytes, 0)},
      {"far too large", std::vector<uint8_t>(3 << 20, 0)},
      {"truncated", truncated},
      {"random bytes", noise},
      {"text", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files.clear();
    if (c.file) files["SONG.HSC"] = *c.file;
    auto kit = makeKit();
    EXPECT_FALSE(kit->load("SONG.HSC"));
    kit->start();
    EXPECT_TRUE(silent(render(*kit, 200)));
    kit->fade();
    kit->stop();
    kit->free();
  }
}

TEST_F(MusicKitTest, LoadReadsTheDosFileFirstAndTheFallbackOnlyForZelmuk) {
  const std::filesystem::path installed = TMA_MUSIC_MODULE;
  struct Case {
    const char* name;
    const char* loadName;
    bool dosFile;
    bool dosFileOversized;
    std::filesystem::path fallback;
    bool loads;
  };
  const std::vector<Case> cases = {
      {"in the DOS directory", "zelmuk.hsc", true, false, {}, true},
      {"from the fallback", "zelmuk.hsc", false, false, installed, true},
      {"fallback for any case of the name", "ZELMUK.HSC", false, false, installed, true},
      {"no fallback for other names", "other.hsc", false, false, installed, false},
      {"fallback that does not exist", "zelmuk.hsc", false, false, "/nonexistent/zelmuk.hsc", false},
      {"oversized DOS file is refused, not replaced", "zelmuk.hsc", true, true, installed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files.clear();
    requested.clear();
    if (c.dosFile) {
      files[c.loadName] = c.dosFileOversized ? std::vector<uint8_t>(kMaxHscModuleBytes + 1, 0) : makeModule();
    }
    auto kit = makeKit(c.fallback);
    EXPECT_EQ(kit->load(c.loadName), c.loads);
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(requested[0], c.loadName);
    kit->start();
    EXPECT_EQ(silent(render(*kit, 300)), !c.loads);
  }
}

// The kit knows no module name of its own: the installed copy stands in
// only for the name the program gave it.
TEST_F(MusicKitTest, TheFallbackStandsInForTheNameItIsGiven) {
  const std::filesystem::path installed = TMA_MUSIC_MODULE;
  struct Case {
    const char* name;
    const char* fallbackName;
    const char* loadName;
    bool loads;
  };
  const Case cases[] = {
      {"the name given", "TUNE.HSC", "tune.hsc", true},
      {"not the viewer's module for another name", "TUNE.HSC", "zelmuk.hsc", false},
      {"no name, no fallback", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto kit = makeKit(FallbackModule{c.fallbackName, installed});
    EXPECT_EQ(kit->load(c.loadName), c.loads);
  }
}

TEST_F(MusicKitTest, StartWithoutModuleAddsNothing) {
  auto kit = makeKit();
  kit->start();
  std::vector<int16_t> out(4096, 123);
  kit->render(out, kRate);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 123; }));
}

TEST_F(MusicKitTest, RenderAddsTheMusicOnceStarted) {
  files["zelmuk.hsc"] = builtModule();
  auto kit = makeKit();
  ASSERT_TRUE(kit->load("zelmuk.hsc"));
  EXPECT_TRUE(silent(render(*kit, 100))) << "nothing before start";
  kit->start();
  const auto samples = render(*kit, 3000);
  EXPECT_GT(rms(samples), 1000.0);

  // The samples are added to what is there, clipped to 16 bits.
  auto again = makeKit();
  ASSERT_TRUE(again->load("zelmuk.hsc"));
  again->start();
  std::vector<int16_t> mixed(samples.size(), 1000);
  for (std::size_t at = 0; at < mixed.size(); at += 1024) {
    again->render(std::span(mixed).subspan(at, std::min<std::size_t>(1024, mixed.size() - at)), kRate);
  }
  for (std::size_t i = 0; i < samples.size(); i += 97) {
    ASSERT_EQ(mixed[i], std::clamp(samples[i] + 1000, -32768, 32767)) << i;
  }
}

TEST_F(MusicKitTest, SameInputGivesSameSamples) {
  files["zelmuk.hsc"] = builtModule();
  auto a = makeKit();
  auto b = makeKit();
  ASSERT_TRUE(a->load("zelmuk.hsc"));
  ASSERT_TRUE(b->load("zelmuk.hsc"));
  a->start();
  b->start();
  EXPECT_EQ(render(*a, 1500), render(*b, 1500));
}

TEST_F(MusicKitTest, ChangeOfRateKeepsPlaying) {
  files["zelmuk.hsc"] = builtModule();
  auto kit = makeKit();
  ASSERT_TRUE(kit->load("zelmuk.hsc"));
  kit->start();
  render(*kit, 2000, 44100);
  EXPECT_GT(rms(render(*kit, 1000, 48000)), 1000.0);
  EXPECT_GT(rms(render(*kit, 1000, 22050)), 1000.0);
  std::vector<int16_t> out(256, 0);
  kit->render(out, 0);  // no rate: nothing
  EXPECT_TRUE(silent(out));
}

TEST_F(MusicKitTest, FadeReachesSilenceWithinTwoSeconds) {
  files["zelmuk.hsc"] = builtModule();
  auto kit = makeKit();
  ASSERT_TRUE(kit->load("zelmuk.hsc"));
  kit->start();
  const double before = rms(render(*kit, 1000));
  kit->fade();
  const auto faded = render(*kit, 2000);
  const std::size_t quarter = kRate / 4;
  // It goes down step by step: audible at first, softer, then silent.
  const double first = rms(std::span(faded).first(quarter));
  const double third = rms(std::span(faded).subspan(2 * quarter, quarter));
  EXPECT_GT(first, before * 0.3);
  EXPECT_LT(third, first);
  const auto lastSound = std::find_if(faded.rbegin(), faded.rend(), [](int16_t s) { return s != 0; });
  const auto soundSamples = static_cast<std::size_t>(faded.rend() - lastSound);
  EXPECT_LT(soundSamples, kRate * 2) << "silent within 2000 ms";
  EXPECT_TRUE(silent(render(*kit, 500)));
  // Stop and free after the fade, as the viewer's shutdown does.
  kit->stop();
  kit->free();
  EXPECT_TRUE(silent(render(*kit, 200)));
}

TEST_F(MusicKitTest, StopSilencesAtOnceAndStartPlaysAgain) {
  files["zelmuk.hsc"] = builtModule();
  auto kit = makeKit();
  kit->stop();  // nothing plays: nothing happens
  ASSERT_TRUE(kit->load("zelmuk.hsc"));
  kit->stop();
  kit->start();
  const auto first = render(*kit, 1000);
  kit->renderAhead(kRate, 2 * kRate, kRate);
  kit->stop();
  EXPECT_TRUE(silent(render(*kit, 1000))) << "nothing of what was made ahead";
  kit->stop();
  kit->start();
  const auto second = render(*kit, 1000);
  std::size_t diff = 0;
  while (diff < first.size() && first[diff] == second[diff]) ++diff;
  EXPECT_EQ(diff, first.size()) << "start plays from the beginning";
}

TEST_F(MusicKitTest, FreeReleasesTheModule) {
  files["zelmuk.hsc"] = builtModule();
  auto kit = makeKit();
  kit->free();  // none loaded: nothing happens
  ASSERT_TRUE(kit->load("zelmuk.hsc"));
  kit->start();
  render(*kit, 500);
  kit->stop();
  kit->free();
  kit->free();
  kit->start();
  EXPECT_TRUE(silent(render(*kit, 500))) << "no module after free";
  // Free while playing stops first.
  ASSERT_TRUE(kit->load("zelmuk.hsc"));
  kit->start();
  render(*kit, 300);
  kit->free();
  EXPECT_TRUE(silent(render(*kit, 300)));
}

// The audio thread renders buffer after buffer while the program thread
// loads, starts, fades, stops and frees, as in the viewer. Each start is
// heard on the audio thread, and every buffer that the audio thread begins
// after stop() has returned is silent.
TEST_F(MusicKitTest, AudioThreadAndProgramThreadShareTheKit) {
  files["zelmuk.hsc"] = builtModule();
  auto kit = makeKit();
  std::atomic<bool> done = false;
  std::atomic<uint64_t> begun = 0;      // buffers the audio thread has begun, numbered from 1
  std::atomic<uint64_t> finished = 0;   // the number of the last buffer it has finished
  std::atomic<uint64_t> lastSound = 0;  // the number of the last buffer that was not silent
  std::thread audio([&] {
    std::vector<int16_t> out(512);
    while (!done) {
      std::fill(out.begin(), out.end(), int16_t{0});
      const uint64_t number = ++begun;
      kit->render(out, kRate);
      if (!silent(out)) lastSound = number;
      finished = number;
    }
  });
  // Waits for the audio thread, at most 10 s of wall time.
  const auto waitFor = [](const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  };
  for (int i = 0; i < 50; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(kit->load("zelmuk.hsc"));
    const uint64_t beforeStart = begun;
    kit->start();
    EXPECT_TRUE(waitFor([&] { return lastSound > beforeStart; })) << "the audio thread never played";
    kit->fade();
    kit->stop();
    // Buffers numbered above this one began after stop() returned.
    const uint64_t atStop = begun;
    EXPECT_TRUE(waitFor([&] { return finished > atStop; }));
    EXPECT_LE(lastSound, atStop) << "sound after stop";
    kit->free();
  }
  done = true;
  audio.join();
}

// The kit as it was before it rendered ahead, kept to prove that the
// samples have not changed: AdPlug's HSC player writing into a register
// shadow until the first sample, when a Nuked OPL is made and given the
// shadow's registers (key-on registers last), then ticked at the player's
// refresh counted in 1/1000 samples, one sample at a time, mono
// (left + right) / 2 at the fade's squared-step gain.
class ReferenceRenderer {
 public:
  ReferenceRenderer(std::vector<uint8_t> module, uint32_t rate)
      : module_(std::move(module)), player_(&opl_), rate_(rate) {
    struct Provider final : CFileProvider {
      explicit Provider(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
      binistream* open(std::string) const override {
        auto* stream = new binisstream(bytes_.data(), bytes_.size());
        stream->setFlag(binio::BigEndian, false);
        return stream;
      }
      void close(binistream* stream) const override { delete stream; }
      std::vector<uint8_t>& bytes_;
    };
    EXPECT_TRUE(player_.load("module.hsc", Provider(module_)));
    player_.rewind(0);
    perSample_ = static_cast<uint64_t>(std::lround(player_.getrefresh() * 1000.0f)) * 1000;
    phase_ = tickLength();
  }

  void fade() { fading_ = true; }

  std::vector<int16_t> render(std::size_t count) {
    std::vector<int16_t> out(count);
    std::vector<int16_t> stereo(2);
    if (!opl_.chip) opl_.makeChip(rate_);
    for (int16_t& sample : out) {
      if (phase_ >= tickLength()) {
        phase_ -= tickLength();
        player_.update();
        if (fading_ && step_ > 0) --step_;
      }
      opl_.update(stereo.data(), 1);
      const int32_t mono = (int32_t{stereo[0]} + int32_t{stereo[1]}) / 2;
      sample = static_cast<int16_t>(mono * step_ * step_ / (kFadeSteps * kFadeSteps));
      phase_ += perSample_;
    }
    return out;
  }

 private:
  uint64_t tickLength() const { return uint64_t{rate_} * 1000 * 1000; }

  struct ShadowOpl final : Copl {
    ShadowOpl() { currType = TYPE_OPL2; }
    void write(int reg, int val) override {
      if (currChip != 0 || reg < 0 || reg > 0xFF) return;
      registers[static_cast<std::size_t>(reg)] = static_cast<uint8_t>(val);
      if (chip) chip->write(reg, val);
    }
    void init() override {
      registers.fill(0);
      if (chip) chip->init();
    }
    void makeChip(uint32_t rate) {
      chip = std::make_unique<CNemuopl>(static_cast<int>(rate));
      chip->init();
      const auto keyOn = [](int reg) { return (reg & 0xF0) == 0xA0 || (reg & 0xF0) == 0xB0; };
      for (int reg = 0x01; reg <= 0xFF; ++reg) {
        if (!keyOn(reg)) chip->write(reg, registers[static_cast<std::size_t>(reg)]);
      }
      for (int reg = 0xA0; reg <= 0xB8; ++reg) chip->write(reg, registers[static_cast<std::size_t>(reg)]);
    }
    void update(int16_t* stereo, int samples) override { chip->update(stereo, samples); }
    std::array<uint8_t, 256> registers{};
    std::unique_ptr<CNemuopl> chip;
  };

  std::vector<uint8_t> module_;
  ShadowOpl opl_;
  ChscPlayer player_;
  uint32_t rate_;
  uint64_t perSample_ = 0;
  uint64_t phase_ = 0;
  bool fading_ = false;
  int step_ = kFadeSteps;
};

// Renders `count` samples in buffers of the sizes in `pieces`, in turn,
// with `beforePiece` called before each.
std::vector<int16_t> renderInPieces(SampledMusicKit& kit, std::size_t count, uint32_t rate,
                                    std::span<const std::size_t> pieces,
                                    const std::function<void()>& beforePiece = {}) {
  std::vector<int16_t> out(count, 0);
  for (std::size_t at = 0, i = 0; at < count; ++i) {
    if (beforePiece) beforePiece();
    const std::size_t n = std::min(pieces[i % pieces.size()], count - at);
    kit.render(std::span(out).subspan(at, n), rate);
    at += n;
  }
  return out;
}

// A thread that keeps the kit's samples made ahead as the sdl front end's
// music thread does (from 1 s up to 2 s, looking every few milliseconds),
// while the test renders.
class AheadThread {
 public:
  AheadThread(SampledMusicKit& kit, uint32_t rate)
      : thread_([this, &kit, rate] {
          while (!done_) {
            kit.renderAhead(rate, 2 * rate, rate);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
          }
        }) {}
  ~AheadThread() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_ = false;
  std::thread thread_;
};

std::size_t firstDifference(std::span<const int16_t> a, std::span<const int16_t> b) {
  const auto [ai, bi] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return static_cast<std::size_t>(ai - a.begin());
}

// The whole module to its loop at the headless rate, in the pieces that the
// sdl device (1024) and the headless run (one frame: 685 or 686) ask for,
// and in odd ones across the blocks and ticks: the same samples as the
// reference.
TEST_F(MusicKitTest, RenderingAheadGivesTheSamplesOfTheWholeModuleUnchanged) {
  constexpr uint32_t kHeadlessRate = 48000;
  const auto module = builtModule();
  const auto seconds = hscSongSeconds(module);
  ASSERT_TRUE(seconds.has_value());
  const auto count = static_cast<std::size_t>(*seconds * kHeadlessRate) + kHeadlessRate;
  const auto reference = ReferenceRenderer(module, kHeadlessRate).render(count);

  files["zelmuk.hsc"] = module;
  // How the samples are made ahead of render(): not at all, by renderAhead()
  // before every piece, or by a thread of their own.
  enum class Ahead { None, BeforeEachPiece, Thread };
  struct Case {
    const char* name;
    std::vector<std::size_t> pieces;
    std::size_t samples;
    Ahead ahead = Ahead::None;
  };
  const Case cases[] = {
      {"sdl buffers", {1024}, count},
      {"headless frames", {685, 686, 685}, count},
      {"odd pieces", {1, 7, 479, 481, 2637, 5000}, kHeadlessRate * 10},
      {"made ahead before each piece", {4096, 1, 4095, 700}, count, Ahead::BeforeEachPiece},
      {"made ahead by a thread", {4096}, count, Ahead::Thread},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto kit = makeKit();
    ASSERT_TRUE(kit->load("zelmuk.hsc"));
    kit->start();
    std::function<void()> beforePiece;
    if (c.ahead == Ahead::BeforeEachPiece) {
      beforePiece = [&] { kit->renderAhead(kHeadlessRate, 3 * kHeadlessRate, kHeadlessRate); };
    }
    std::optional<AheadThread> thread;
    if (c.ahead == Ahead::Thread) thread.emplace(*kit, kHeadlessRate);
    const auto samples = renderInPieces(*kit, c.samples, kHeadlessRate, c.pieces, beforePiece);
    const auto expected = std::span(reference).first(c.samples);
    EXPECT_EQ(firstDifference(samples, expected), c.samples);
  }
}

// What renderAhead() gives: nothing without a module, before start() and
// after stop(), and a top-up to `most` only once fewer than `least` are
// ahead; playing() is true from start() to stop().
TEST_F(MusicKitTest, RenderAheadTopsUpBelowTheLowMark) {
  files["zelmuk.hsc"] = builtModule();
  auto kit = makeKit();
  EXPECT_EQ(kit->renderAhead(kRate, 2 * kRate, kRate), 0u) << "no module";
  ASSERT_TRUE(kit->load("zelmuk.hsc"));
  EXPECT_EQ(kit->renderAhead(kRate, 2 * kRate, kRate), 0u) << "not started";
  EXPECT_FALSE(kit->playing());
  kit->start();
  EXPECT_TRUE(kit->playing());
  const std::size_t block = kRate / 100;
  const std::size_t topped = kit->renderAhead(kRate, 2 * kRate, kRate);
  EXPECT_GE(topped, 2 * kRate);
  EXPECT_LT(topped, 2 * kRate + block);
  render(*kit, 500);
  EXPECT_EQ(kit->renderAhead(kRate, 2 * kRate, kRate), topped - kRate / 2) << "above the low mark: nothing made";
  render(*kit, 1000);
  EXPECT_GE(kit->renderAhead(kRate, 2 * kRate, kRate), 2 * kRate);
  kit->stop();
  EXPECT_FALSE(kit->playing());
  EXPECT_EQ(kit->renderAhead(kRate, 2 * kRate, kRate), 0u) << "stopped";
  EXPECT_TRUE(silent(render(*kit, 200)));
}

// fade() between two buffers steps from the next tick that is heard, though
// the kit has made that tick's samples (and seconds more) already.
TEST_F(MusicKitTest, FadeCountsFromTheNextTickHeard) {
  constexpr uint32_t kHeadlessRate = 48000;
  const auto module = builtModule();
  files["zelmuk.hsc"] = module;
  for (const std::size_t before : {std::size_t{1000}, std::size_t{2637}, std::size_t{48000 + 13}}) {
    SCOPED_TRACE(before);
    ReferenceRenderer reference(module, kHeadlessRate);
    auto kit = makeKit();
    ASSERT_TRUE(kit->load("zelmuk.hsc"));
    kit->start();
    const std::size_t pieces[] = {700};
    std::vector<int16_t> expected = reference.render(before);
    EXPECT_EQ(renderInPieces(*kit, before, kHeadlessRate, pieces), expected);
    // Seconds made ahead change nothing.
    kit->renderAhead(kHeadlessRate, 3 * kHeadlessRate, kHeadlessRate);
    reference.fade();
    kit->fade();
    expected = reference.render(2 * kHeadlessRate);
    const auto faded = renderInPieces(*kit, 2 * kHeadlessRate, kHeadlessRate, pieces);
    EXPECT_EQ(firstDifference(faded, expected), expected.size());
  }
}

// The loudness of `samples` in windows of 50 ms.
std::vector<double> envelope(std::span<const int16_t> samples, uint32_t rate) {
  std::vector<double> windows;
  const std::size_t window = rate / 20;
  for (std::size_t at = 0; at + window <= samples.size(); at += window) {
    windows.push_back(rms(samples.subspan(at, window)));
  }
  return windows;
}

double correlation(std::span<const double> a, std::span<const double> b) {
  const auto mean = [](std::span<const double> v) {
    return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
  };
  const double ma = mean(a);
  const double mb = mean(b);
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) * (a[i] - ma);
    bb += (b[i] - mb) * (b[i] - mb);
  }
  return ab / std::sqrt(aa * bb);
}

// skip() (a muted output) keeps the player's time: after it the tune goes on
// where it would have been, with a fresh chip, and a fade goes on too.
TEST_F(MusicKitTest, SkipKeepsTheMusicInStep) {
  files["zelmuk.hsc"] = builtModule();
  auto played = makeKit();
  auto skipped = makeKit();
  for (auto* kit : {&played, &skipped}) {
    ASSERT_TRUE((*kit)->load("zelmuk.hsc"));
    (*kit)->start();
  }
  const std::size_t pieces[] = {1024};
  renderInPieces(*played, kRate * 2 + 300, kRate, pieces);
  renderInPieces(*skipped, kRate, kRate, pieces);
  skipped->skip(kRate + 100, kRate);
  skipped->skip(200, kRate);
  const auto heard = renderInPieces(*played, kRate * 4, kRate, pieces);
  const auto resumed = renderInPieces(*skipped, kRate * 4, kRate, pieces);
  EXPECT_GT(rms(resumed), 1000.0);
  // The notes that sounded when the fresh chip came up start again; from
  // half a second on the two are the same from moment to moment.
  const auto a = envelope(std::span(heard).subspan(kRate / 2), kRate);
  const auto b = envelope(std::span(resumed).subspan(kRate / 2), kRate);
  EXPECT_GT(correlation(a, b), 0.9) << "the same loudness from moment to moment";
  // The tune a second behind (what a skip that stopped the clock would give)
  // is told apart.
  const auto behind = envelope(std::span(heard).first(kRate * 3), kRate);
  const auto ahead = envelope(std::span(resumed).subspan(kRate, kRate * 3), kRate);
  EXPECT_LT(correlation(behind, ahead), 0.9);

  // The fade steps on through a skip: silent 1.76 s after fade() however
  // much of it was skipped.
  skipped->fade();
  skipped->skip(kRate, kRate);
  const auto fading = renderInPieces(*skipped, kRate, kRate, pieces);
  EXPECT_GT(rms(std::span(fading).first(kRate / 10)), 0.0);
  EXPECT_TRUE(silent(std::span(fading).subspan(kRate * 8 / 10)));
  // Nothing to skip when nothing plays.
  skipped->stop();
  skipped->skip(kRate, kRate);
  EXPECT_TRUE(silent(renderInPieces(*skipped, kRate, kRate, pieces)));
}

}  // namespace
}  // namespace platform::emulated
