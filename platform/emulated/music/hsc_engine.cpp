/*
 * Passes the engine's C functions on to a library opened at run time, and works out how long a
 * song lasts by running its player without sound. Both go through the one library object that
 * engineLibrary() holds, so the song timer needs that library too.
 */
#include "platform/emulated/music/hsc_engine.h"

#include <string>

#include "platform/emulated/music/music_files.h"
#include "platform/emulated/music/music_kit.h"

namespace platform::emulated {

LazyLibrary& engineLibrary() {
  // Declared before the library so that it is built first and destroyed last: the pointer from
  // c_str() stays valid for the library's whole life.
  static const std::string path = engineLibraryPath();
  static LazyLibrary library(path.c_str());
  return library;
}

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

// Counts the ticks until the player reports the end or a loop, and divides them by the refresh
// rate: at 18.2 Hz, 182 ticks make about 10 seconds.
std::optional<double> hscSongSeconds(std::span<const uint8_t> module, double limitSeconds) {
  if (hscModuleProblem(module)) return std::nullopt;
  // An engine that never makes a chip: a silent OPL.
  std::optional<HscEngine> engine = HscEngine::create();
  if (!engine || !engine->load(module)) return std::nullopt;
  engine->rewind();
  const double refresh = engine->refresh();
  // A refresh of 0 makes the limit 0, so the loop and its division are skipped.
  const auto limit = static_cast<uint64_t>(limitSeconds * refresh);
  for (uint64_t ticks = 0; ticks < limit; ++ticks) {
    // The update that reports the end is not counted.
    if (!engine->update()) return static_cast<double>(ticks) / refresh;
  }
  // Still playing at the limit: the same empty result as for a refused module.
  return std::nullopt;
}

}  // namespace platform::emulated
