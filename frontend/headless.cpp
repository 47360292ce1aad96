#include "frontend/headless.h"

#include <algorithm>
#include <iostream>

#include "frontend/message_text.h"
#include "frontend/stop_signal.h"
#include "frontend/picture/png.h"
#include "platform/emulated/emulated_pc.h"

namespace frontend {
namespace {

using platform::emulated::EmulatedPc;
using platform::emulated::MachineStop;
using platform::emulated::ScannedFrame;

// How long the machine may take to hand one typed key to the program: the
// keyboard sends its bytes a millisecond apart and releases a tapped key
// 100 ms after the press, and the next key follows the release. Until the
// keys typed last have had this long, a program waiting for a key is not
// yet out of input.
constexpr uint64_t kKeyDeliveryNs = 150'000'000;

// How messages name an output: the option as the user gave it.
std::string label(const char* option, const FrameFile& file) {
  return std::string(option) + "=" + std::to_string(file.frame) + ":" + file.file.string();
}
std::string label(const char* option, const std::filesystem::path& file) {
  return std::string(option) + "=" + file.string();
}

// "1 frame", "2 frames".
std::string frameCount(uint64_t frames) { return std::to_string(frames) + (frames == 1 ? " frame" : " frames"); }

}  // namespace

int outputsOnStandardOutput(const HeadlessOptions& options) {
  int count = 0;
  for (const FrameFile& shot : options.shots) count += namesStandardOutput(shot.file);
  for (const FrameFile& dump : options.dumps) count += namesStandardOutput(dump.file);
  if (options.frameLog) count += namesStandardOutput(*options.frameLog);
  if (options.wav) count += namesStandardOutput(*options.wav);
  return count;
}

HeadlessHost::HeadlessHost(const HeadlessOptions& options, std::function<void(const std::string&)> report)
    : options_(options),
      report_(report ? std::move(report) : [](const std::string& line) { std::cerr << messageText(line) << '\n'; }),
      keys_(options.keys),
      shotsDone_(options.shots.size(), false),
      dumpsDone_(options.dumps.size(), false) {}

// Covers runs that leave through an exception before finish() is called. The result is dropped
// here, but the reports still go out; report_ must not throw at this point, as a destructor is
// noexcept.
HeadlessHost::~HeadlessHost() { finish(); }

// Tries all outputs before answering, so the user sees the problems of one command line together
// instead of one per run.
bool HeadlessHost::open(std::string& error) {
  std::vector<std::string> problems;
  std::string message;
  for (const FrameFile& shot : options_.shots) {
    if (!checkOutputPath(label("--shot", shot), shot.file, message)) problems.push_back(message);
  }
  for (const FrameFile& dump : options_.dumps) {
    if (!checkOutputPath(label("--dump", dump), dump.file, message)) problems.push_back(message);
  }
  if (options_.frameLog && !frameLog_.open(label("--frame-log", *options_.frameLog), *options_.frameLog)) {
    problems.push_back(frameLog_.message());
  }
  if (options_.wav) {
    // Opened under its own label first and handed to the writer only on success, so a failed WAV
    // leaves wav_ unopened.
    OutputFile wav;
    if (wav.open(label("--wav", *options_.wav), *options_.wav)) {
      wav_.open(std::move(wav), kAudioSampleRate);
    } else {
      problems.push_back(wav.message());
    }
  }
  error.clear();
  for (const std::string& problem : problems) error += (error.empty() ? "" : "\n") + problem;
  // A run that cannot start has nothing more to report.
  if (!problems.empty()) finished_ = writeFailed_ = true;
  return problems.empty();
}

void HeadlessHost::frameScannedOut(EmulatedPc& pc, const ScannedFrame& frame) {
  if (framesSeen_ == 0) firstFrameNumber_ = frame.number;
  const uint64_t index = frame.number - firstFrameNumber_;
  framesSeen_ = index + 1;

  if (frameLog_.isOpen()) frameLog_.write(frameLogLine(index, frame));
  if (wav_.isOpen()) renderAudio(pc);
  writeFrameFiles(pc, frame, index);
  // An output that fails (a full disk, a reader gone from the pipe) ends
  // the run at once: what the rest of the script makes would be lost too.
  // finish() says which output and why.
  if (writeFailed_ || frameLog_.failed() || wav_.failed()) throw MachineStop{platform::kExitOutputFailed, {}};

  // The keys of this frame (and any of earlier frames, should the machine
  // ever pass over a frame without showing it).
  bool typed = false;
  while (nextKey_ < keys_.size() && keys_[nextKey_].frame <= index) {
    const ScriptedKey& key = keys_[nextKey_++];
    if (key.ctrlBreak) {
      pc.pressCtrlBreak();
    } else {
      pc.typeKey(key.key);
    }
    inputDrainNs_ = std::max(inputDrainNs_, pc.nowNs()) + kKeyDeliveryNs;
    typed = true;
  }

  if (takeStopSignals() > 0) {
    throw MachineStop{kInterruptedExitCode, "interrupted at frame " + std::to_string(index)};
  }
  if (framesSeen_ >= options_.maxFrames) {
    throw MachineStop{kStoppedExitCode, "stopped at the frame limit (" + frameCount(options_.maxFrames) + ")"};
  }
  if (!typed && nextKey_ == keys_.size() && pc.waitingForKey() && pc.nowNs() >= inputDrainNs_) {
    throw MachineStop{kStoppedExitCode, "stopped at frame " + std::to_string(index) +
                                            ": the program waits for a key and the key "
                                            "script holds no more"};
  }
}

void HeadlessHost::renderAudio(EmulatedPc& pc) {
  // One frame's worth of samples for every frame since the last call.
  while (audioClock_.framesCounted() < framesSeen_) {
    // assign() also zeroes the buffer, so no samples of the frame before remain in it.
    audioBuffer_.assign(audioClock_.nextFrameSamples(), 0);
    pc.renderAudio(audioBuffer_, kAudioSampleRate);
    wav_.append(audioBuffer_);
  }
}

void HeadlessHost::writeFrameFiles(EmulatedPc& pc, const ScannedFrame& frame, uint64_t index) {
  bool composed = false;
  std::string message;
  for (std::size_t i = 0; i < options_.shots.size(); ++i) {
    const FrameFile& shot = options_.shots[i];
    if (shot.frame != index) continue;
    // Composed at most once per frame, on the first shot that matches; further shots of the same
    // frame reuse png_.
    if (!composed) {
      platform::emulated::composeFrame(frame, pc.textMemory(), image_, options_.border.value_or(false));
      // An empty png_ marks the failed encoding for each shot of this frame below.
      if (!platform::emulated::encodePng(image_, png_)) png_.clear();
      composed = true;
    }
    // Set before the write is tried: a failed write is reported here, and finish() must not report
    // it again as a frame not reached.
    shotsDone_[i] = true;
    if (png_.empty()) {
      report_(label("--shot", shot) + ": cannot write: the image could not be encoded");
      writeFailed_ = true;
    } else if (!writeOutputFile(label("--shot", shot), shot.file, png_, message)) {
      report_(message);
      writeFailed_ = true;
    }
  }
  for (std::size_t i = 0; i < options_.dumps.size(); ++i) {
    const FrameFile& dump = options_.dumps[i];
    if (dump.frame != index) continue;
    dumpsDone_[i] = true;
    if (!writeOutputFile(label("--dump", dump), dump.file, pc.textMemory(), message)) {
      report_(message);
      writeFailed_ = true;
    }
  }
}

bool HeadlessHost::finish() {
  if (finished_) return !writeFailed_;
  // Set before the work, so a second call, such as the destructor's, reports nothing twice.
  finished_ = true;
  if (frameLog_.isOpen() && !frameLog_.commit()) {
    report_(frameLog_.message());
    writeFailed_ = true;
  }
  if (wav_.isOpen() && !wav_.close()) {
    report_(wav_.message());
    writeFailed_ = true;
  }
  const auto reportMissed = [&](const std::vector<FrameFile>& files, const std::vector<bool>& done,
                                const char* option) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (done[i]) continue;
      // After 100 frames the indexes ran from 0 to 99, so a shot of frame 100 lands here.
      report_(label(option, files[i]) + ": not written: the run ended after " + frameCount(framesSeen_) +
              ", before frame " + std::to_string(files[i].frame));
      writeFailed_ = true;
    }
  };
  reportMissed(options_.shots, shotsDone_, "--shot");
  reportMissed(options_.dumps, dumpsDone_, "--dump");
  return !writeFailed_;
}

}  // namespace frontend
