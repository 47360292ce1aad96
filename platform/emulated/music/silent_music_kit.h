// The music kit of a machine given none: every load fails, so the program
// plays nothing, and it makes no samples.
#pragma once

#include "platform/emulated/music/sampled_music_kit.h"

namespace platform::emulated {

class SilentMusicKit final : public SampledMusicKit {
 public:
  bool load(std::string_view) override { return false; }
  void start() override {}
  void fade() override {}
  void stop() override {}
  void pause() override {}
  void resume() override {}
  void free() override {}
  void render(std::span<int16_t>, uint32_t) override {}
  void skip(std::size_t, uint32_t) override {}
  bool playing() const override { return false; }
};

}  // namespace platform::emulated
