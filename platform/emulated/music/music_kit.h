// The music kit of the emulated PC: an HSC-Tracker module played on an
// emulated AdLib (an OPL2, AdPlug's Nuked OPL3 core in OPL2 mode) by AdPlug's
// HSC player, driven from the audio output.
//
// What the kit does for each operation:
//   load   reads the whole file into one block of its own: first the file in
//          the current DOS directory (through the machine's DosFileReader);
//          only for the fallback's DOS name (the module the program loads,
//          in any case), when the DOS read fails, the installed copy at the
//          fallback's host path. It
//          fails for a file that is missing, larger than kMaxHscModuleBytes,
//          or not a well-formed module (hscModuleProblem below). A load
//          that fails there changes nothing; one that passes stops any music
//          that plays and replaces the module (if AdPlug's own loader then
//          refuses it, which the check is meant to make impossible, the old
//          module stays loaded but stopped).
//          The DOS read is given room for 1 MiB, so that a too large module
//          of that name in the current directory is refused rather than
//          replaced by the installed copy; the reader cannot tell a file
//          beyond that from a missing one.
//   start  plays the loaded module from its first order position. The
//          player is the "timer interrupt": render() calls its tick at the
//          player's own refresh rate (18.2 Hz for HSC) counted in rendered
//          samples, and the OPL produces the samples between the ticks.
//          Nothing without a module, nothing while already playing.
//   fade   returns at once; from the next tick on the volume goes down one of
//          kFadeSteps steps per tick (32 steps at 18.2 Hz: silence after
//          1.76 s of rendered audio). Nothing when nothing plays.
//   stop   takes the player out of the audio path and resets the OPL: the
//          next render() adds nothing. Nothing when nothing plays.
//   pause  returns at once; from the next render() on nothing is added and
//          the player's clock stands (no ticks, no fade step) until resume:
//          the samples made ahead wait, and the music goes on with them.
//          skip() does nothing meanwhile. Nothing when nothing plays; stop
//          and free end a pause.
//   resume the next render() goes on where pause left off.
//   free   releases the block and the player (stopping first if needed);
//          nothing when none was loaded.
//   render renders ahead: the player and the OPL make 10 ms of audio at a
//          time, and render() hands them out in whatever pieces it is asked
//          for. The samples are the same whatever the pieces: the OPL's
//          samples do not depend on how many it makes at once, the ticks
//          fall on the same samples, and the fade's steps and stop() act on
//          the samples as render() hands them out (stop drops what was made
//          ahead). A change of rate drops what was made ahead too, so the
//          music goes on at most 10 ms further on.
//   skip   the same clock without the OPL: the player ticks and the fade
//          goes on; the next render() brings a fresh OPL up to the
//          player's registers, so the music resumes in step (the notes that
//          sound then start again from their attack).
//
// Threads: the program's thread calls load/start/fade/stop/free, the audio
// thread calls render() and skip(). One mutex guards all of the kit's
// state; render() holds it while it hands out one buffer and makes the
// blocks it needs (under a millisecond of work for 10 ms of audio), the
// other operations hold it only to swap their state (load reads and checks
// the file before it takes the lock). The kit must outlive every render()
// call.
//
// Which fallback path to pass: the installed data folder's copy if it
// exists, else the copy that the build writes into the build tree;
// defaultHscModulePath() gives exactly that.
//
// Never written: any file. Modules are read whole into memory and handed to
// AdPlug through memory streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/emulated/music/sampled_music_kit.h"

namespace platform::emulated {

// The HSC-Tracker layout: 128 instruments of 12 bytes, an order list of 51
// bytes, then 1 to 50 patterns of 64 rows x 9 channels x 2 bytes. Its size
// is therefore 1587 + n * 1152 bytes, at most 59187: the kit's size limit.
inline constexpr std::size_t kHscInstrumentCount = 128;
inline constexpr std::size_t kHscInstrumentBytes = 12;
inline constexpr std::size_t kHscOrderBytes = 51;
inline constexpr std::size_t kHscHeaderBytes = kHscInstrumentCount * kHscInstrumentBytes + kHscOrderBytes;  // 1587
inline constexpr std::size_t kHscRows = 64;
inline constexpr std::size_t kHscChannels = 9;
inline constexpr std::size_t kHscPatternBytes = kHscRows * kHscChannels * 2;  // 1152
inline constexpr std::size_t kHscMaxPatterns = 50;
inline constexpr std::size_t kMaxHscModuleBytes = kHscHeaderBytes + kHscMaxPatterns * kHscPatternBytes;  // 59187

inline constexpr int kFadeSteps = 32;

// Why `module` is not a module the kit plays, or nothing when it is. Checks
// the size, every order entry (a pattern that exists, or a jump back to a
// pattern entry, or the end mark 0xFF, which must come within the list),
// every note (0, 1-96, 7Fh key off, 80h instrument change to 0-127) and every
// position jump effect (to an order entry that is reached). Works on bytes in
// memory so that tests and fuzzers drive it directly.
std::optional<std::string> hscModuleProblem(std::span<const uint8_t> module);

// How long the module plays before its order list ends or jumps back (the
// first loop), in seconds; nothing when it is not a module the kit plays or
// does not loop within `limitSeconds`.
std::optional<double> hscSongSeconds(std::span<const uint8_t> module, double limitSeconds = 3600);

// The module the build writes (music/), where it is on the host: the
// installed data folder's copy when it exists, else the one in the build
// tree.
std::filesystem::path defaultHscModulePath();

// A host copy that stands in for one DOS file when the DOS read fails: the
// module that the program loads, installed with the program. The program
// names the file; the kit knows no name of its own.
struct FallbackModule {
  std::string dosName;             // the name it stands in for, in any case; empty: none
  std::filesystem::path hostPath;  // empty: none
};

// A line for the user about the kit itself (its AdPlug module missing).
using MusicNotice = std::function<void(std::string_view)>;

// The AdPlug-based kit. `reader` reads DOS files of the machine; `notice`
// hears once when the kit cannot play at all.
std::unique_ptr<SampledMusicKit> makeAdplugMusicKit(DosFileReader reader, FallbackModule fallback,
                                                    MusicNotice notice = {});

}  // namespace platform::emulated
