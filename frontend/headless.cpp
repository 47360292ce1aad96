#include "frontend/headless.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "frontend/stop_signal.h"
#include "platform/emulated/png.h"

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

}  // namespace

HeadlessHost::HeadlessHost(const Options& options)
    : options_(options),
      keys_(options.keys),
      shotsDone_(options.shots.size(), false),
      dumpsDone_(options.dumps.size(), false) {}

HeadlessHost::~HeadlessHost() { finish(); }

bool HeadlessHost::open(std::string& error) {
  if (options_.frameLog) {
    frameLog_ = std::fopen(options_.frameLog->c_str(), "w");
    if (frameLog_ == nullptr) {
      error = "cannot write the frame log " + options_.frameLog->string() + ": " +
              std::strerror(errno);
      return false;
    }
  }
  if (options_.wav) {
    std::string why;
    if (!wav_.open(*options_.wav, kAudioSampleRate, why)) {
      error = "cannot write the WAV file " + options_.wav->string() + ": " + why;
      return false;
    }
  }
  return true;
}

void HeadlessHost::frameScannedOut(EmulatedPc& pc, const ScannedFrame& frame) {
  if (framesSeen_ == 0) firstFrameNumber_ = frame.number;
  const uint64_t index = frame.number - firstFrameNumber_;
  framesSeen_ = index + 1;

  if (frameLog_ != nullptr && !frameLogFailed_) {
    const std::string line = frameLogLine(index, frame);
    if (std::fwrite(line.data(), 1, line.size(), frameLog_) != line.size()) frameLogFailed_ = true;
  }
  if (wav_.isOpen()) renderAudio(pc);
  writeFrameFiles(pc, frame, index);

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
    throw MachineStop{kStoppedExitCode, "stopped at the frame limit (" +
                                            std::to_string(options_.maxFrames) + " frames)"};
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
    audioBuffer_.assign(audioClock_.nextFrameSamples(), 0);
    pc.renderAudio(audioBuffer_, kAudioSampleRate);
    wav_.append(audioBuffer_);
  }
}

void HeadlessHost::writeFrameFiles(EmulatedPc& pc, const ScannedFrame& frame, uint64_t index) {
  bool composed = false;
  for (std::size_t i = 0; i < options_.shots.size(); ++i) {
    const FrameFile& shot = options_.shots[i];
    if (shot.frame != index) continue;
    if (!composed) {
      platform::emulated::composeFrame(frame, pc.textMemory(), image_, options_.border.value_or(false));
      composed = true;
    }
    shotsDone_[i] = true;
    if (!platform::emulated::writePng(shot.file, image_)) {
      std::cerr << "cannot write the screenshot " << shot.file.string() << '\n';
      writeFailed_ = true;
    }
  }
  for (std::size_t i = 0; i < options_.dumps.size(); ++i) {
    const FrameFile& dump = options_.dumps[i];
    if (dump.frame != index) continue;
    dumpsDone_[i] = true;
    const std::span<uint8_t> memory = pc.textMemory();
    std::FILE* file = std::fopen(dump.file.c_str(), "wb");
    bool ok = file != nullptr;
    if (ok) ok = std::fwrite(memory.data(), 1, memory.size(), file) == memory.size();
    if (file != nullptr && std::fclose(file) != 0) ok = false;
    if (!ok) {
      std::cerr << "cannot write the text memory dump " << dump.file.string() << '\n';
      writeFailed_ = true;
    }
  }
}

bool HeadlessHost::finish() {
  if (finished_) return !writeFailed_;
  finished_ = true;
  if (frameLog_ != nullptr) {
    if (std::fclose(frameLog_) != 0) frameLogFailed_ = true;
    frameLog_ = nullptr;
    if (frameLogFailed_) {
      std::cerr << "cannot write the frame log " << options_.frameLog->string() << '\n';
      writeFailed_ = true;
    }
  }
  if (wav_.isOpen() && !wav_.close()) {
    std::cerr << "cannot write the WAV file " << options_.wav->string() << '\n';
    writeFailed_ = true;
  }
  const auto reportMissed = [&](const std::vector<FrameFile>& files,
                                const std::vector<bool>& done, const char* what) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (done[i]) continue;
      std::cerr << what << ' ' << files[i].file.string() << " not written: the run ended after "
                << framesSeen_ << " frames, before frame " << files[i].frame << '\n';
      writeFailed_ = true;
    }
  };
  reportMissed(options_.shots, shotsDone_, "screenshot");
  reportMissed(options_.dumps, dumpsDone_, "text memory dump");
  return !writeFailed_;
}

}  // namespace frontend
