// The headless front end: no real devices, everything in machine time.
//
// Keys come from the script at their frames; screenshots and text-memory
// dumps are written at the frames asked for (only those frames are composed
// into pixels); every frame gets a line in the frame log; the audio is
// rendered frame by frame against machine time into a WAV file. A run ends
// with MachineStop (exit code 3) when it reaches the frame limit or waits
// for a key that the script does not hold, so no run can hang. Every
// output is an OutputFile ("-" for standard output); one that cannot be
// written ends the run at that frame (MachineStop), is reported, one line
// each, and the run exits with 4.
#pragma once

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frontend/options.h"
#include "frontend/output_file.h"
#include "frontend/recording.h"
#include "frontend/picture/composer.h"
#include "platform/emulated/frame_host.h"
#include "platform/exit_codes.h"

namespace frontend {

inline constexpr int kStoppedExitCode = platform::kExitStopped;
// A run ended by SIGINT or SIGTERM, as a shell reports a process killed by SIGINT.
inline constexpr int kInterruptedExitCode = platform::exitCodeForSignal(SIGINT);

// How many of the headless outputs go to standard output ("-"); more than
// one would mix their bytes.
int outputsOnStandardOutput(const HeadlessOptions& options);

class HeadlessHost final : public platform::emulated::Host {
 public:
  // `report` gets each line about an output that could not be written (by
  // default, standard error).
  explicit HeadlessHost(const HeadlessOptions& options, std::function<void(const std::string&)> report = {});
  ~HeadlessHost() override;
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // Opens the frame log and the WAV file and looks at the names of the
  // shots and dumps; false when one cannot be written, with a line for each
  // in `error`.
  bool open(std::string& error);

  void frameScannedOut(platform::emulated::EmulatedPc& pc, const platform::emulated::ScannedFrame& frame) override;

  // Closes the outputs and reports what could not be written (files that
  // failed, shots and dumps of frames the run never reached); false when
  // something was lost. Safe to call more than once.
  bool finish();

  uint64_t framesSeen() const { return framesSeen_; }

 private:
  void writeFrameFiles(platform::emulated::EmulatedPc& pc, const platform::emulated::ScannedFrame& frame,
                       uint64_t index);
  void renderAudio(platform::emulated::EmulatedPc& pc);

  const HeadlessOptions& options_;
  std::function<void(const std::string&)> report_;
  std::vector<ScriptedKey> keys_;
  std::size_t nextKey_ = 0;
  uint64_t inputDrainNs_ = 0;  // machine time by which the typed keys have arrived
  uint64_t firstFrameNumber_ = 0;
  uint64_t framesSeen_ = 0;
  OutputFile frameLog_;
  WavWriter wav_;
  AudioClock audioClock_;
  std::vector<int16_t> audioBuffer_;
  platform::emulated::FrameImage image_;
  std::vector<uint8_t> png_;
  std::vector<bool> shotsDone_;
  std::vector<bool> dumpsDone_;
  bool writeFailed_ = false;
  bool finished_ = false;
};

}  // namespace frontend
