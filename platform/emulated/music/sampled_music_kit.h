// The music kit as the machine drives it: the program's operations
// (platform::MusicKit) and the samples of what it plays, for the audio
// output; and the machine's way for a kit to read a module through DOS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace platform::emulated {

// A music kit that also produces the samples of what it plays.
class SampledMusicKit : public MusicKit {
 public:
  // Adds the next out.size() mono samples at `sampleRate` into `out`. Called
  // from the audio thread in real-time front ends and from the machine's own
  // thread in headless runs; implementations lock what they share.
  virtual void render(std::span<int16_t> out, uint32_t sampleRate) = 0;
  // Moves the music on by `samples` at `sampleRate` as render() would, with
  // no samples to make: the player keeps its time (its ticks, a fade) while
  // the sound chip does no work, and the next render() goes on in step.
  // For a muted output.
  virtual void skip(std::size_t samples, uint32_t sampleRate) = 0;
  // When fewer than `least` samples at `sampleRate` are made and not yet
  // handed out, makes more, up to `most`, so that the next render() calls
  // only copy; gives how many are ahead then. For a thread that keeps a
  // real-time output fed in long runs of work, which a processor does at
  // about twice the speed of short runs between sleeps. render() gives the
  // same samples either way. With `least` 0 it makes nothing and tells how
  // many are ahead. Kits that make their samples in render() make none
  // here.
  virtual std::size_t renderAhead(std::size_t least, std::size_t most, uint32_t sampleRate) {
    (void)least;
    (void)most;
    (void)sampleRate;
    return 0;
  }
  // True from start() to stop(): while render() may add anything. A kit
  // that cannot tell says true.
  virtual bool playing() const { return true; }
};

// Reads a whole file named as DOS names it (relative to the current DOS
// directory), or nothing when it cannot be opened or exceeds `limit` bytes.
using DosFileReader = std::function<std::optional<std::vector<uint8_t>>(std::string_view dosName, std::size_t limit)>;

}  // namespace platform::emulated
