// The AdPlug engine of adplug_engine.h as an object: one OPL with its
// register shadow and at most one player, its module (libtma_adplug.so)
// opened on the first call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "platform/emulated/loader/lazy_library.h"
#include "platform/emulated/music/adplug_engine.h"

namespace platform::emulated {

// The engine's module, opened on the first call of any of its functions.
LazyLibrary& engineLibrary();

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

}  // namespace platform::emulated
