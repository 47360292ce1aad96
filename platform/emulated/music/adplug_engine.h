// The part of the music kit that runs AdPlug: its HSC player on AdPlug's
// Nuked OPL3 core behind a register shadow. It is built as a module of its
// own (libtma_adplug.so, beside the programs or under the installed library
// folder) that the kit opens the first time it loads a module, so that a run
// that plays no music (an export, --help, the headless runner without
// music) never maps AdPlug, libbinio or the C++ runtime they need, and the
// programs can carry their own.
//
// A C interface, so that nothing of either side's C++ runtime crosses it: an
// engine is one OPL shadow and at most one player loaded on it. No function
// throws; an engine is used by one thread at a time (the kit's lock).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(TMA_ADPLUG_ENGINE_BUILD)
#define TMA_ADPLUG_ENGINE_API __attribute__((visibility("default")))
#else
#define TMA_ADPLUG_ENGINE_API
#endif

extern "C" {

struct TmaHscEngine;

// A fresh engine with no player and no emulated chip; nullptr when out of memory.
TMA_ADPLUG_ENGINE_API TmaHscEngine* tmaHscEngineCreate();
TMA_ADPLUG_ENGINE_API void tmaHscEngineDestroy(TmaHscEngine* engine);

// Loads the HSC module of `bytes` bytes into a new player on the engine's
// OPL (the loader writes its set-up into the OPL); 1 when AdPlug takes it and
// the player replaces the old one, 0 when it refuses (the old one stays).
// The bytes are read during the call only.
TMA_ADPLUG_ENGINE_API int tmaHscEngineLoad(TmaHscEngine* engine, const uint8_t* module, std::size_t bytes);
// Drops the player.
TMA_ADPLUG_ENGINE_API void tmaHscEngineUnload(TmaHscEngine* engine);

// The player's: its refresh rate in Hz, a rewind to the song's start, and
// one tick (0 when the song has ended or looped). Nothing without a player.
TMA_ADPLUG_ENGINE_API float tmaHscEngineRefresh(TmaHscEngine* engine);
TMA_ADPLUG_ENGINE_API void tmaHscEngineRewind(TmaHscEngine* engine);
TMA_ADPLUG_ENGINE_API int tmaHscEngineUpdate(TmaHscEngine* engine);

// The OPL's: a reset of every register (and of the chip, when there is
// one); the chip for `sampleRate` (made, when it is not that one already,
// and brought to the remembered registers, key-on registers last); the chip
// dropped (the next rate makes a fresh one); and `samples` stereo samples,
// two shorts each, from the chip (nothing without one).
TMA_ADPLUG_ENGINE_API void tmaHscEngineResetOpl(TmaHscEngine* engine);
TMA_ADPLUG_ENGINE_API void tmaHscEngineUseRate(TmaHscEngine* engine, uint32_t sampleRate);
TMA_ADPLUG_ENGINE_API void tmaHscEngineDiscardChip(TmaHscEngine* engine);
TMA_ADPLUG_ENGINE_API void tmaHscEngineGenerate(TmaHscEngine* engine, int16_t* stereo, int samples);

}  // extern "C"
