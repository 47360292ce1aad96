// What a headless run records: the per-frame log of the CRT registers and
// DAC colour 0, and the audio as a WAV file made against machine time.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "frontend/output_file.h"
#include "platform/emulated/vga/frame.h"

namespace frontend {

inline constexpr uint32_t kAudioSampleRate = 48000;

// One frame-log line: "frame start_address preset_row_scan red green blue
// panning offset" in decimal with DAC entry 0 as the frame's first visible
// line showed it, the horizontal pixel panning register (attribute 13h) and
// the CRT controller's offset register (13h), then, for a frame whose lines
// or cell height are not mode 3's 400 and 16, " lines cell_height", and a
// line feed.
std::string frameLogLine(uint64_t frame, const platform::emulated::ScannedFrame& scanned);

// The number of audio samples that belong to a run of frames. A frame lasts
// 449 x 900 dots of the 28.322 MHz clock, which is no whole number of
// samples; the count through frame n is rounded down from the exact
// product, so the fractions carry from frame to frame and never drift.
class AudioClock {
 public:
  explicit AudioClock(uint32_t sampleRate = kAudioSampleRate) : sampleRate_(sampleRate) {}
  // The samples that the next frame adds.
  std::size_t nextFrameSamples();
  uint64_t framesCounted() const { return frames_; }

 private:
  uint32_t sampleRate_;
  uint64_t frames_ = 0;
  uint64_t samples_ = 0;
};

// The 44-byte header of a 16-bit PCM mono WAV file holding `samples` samples.
std::array<uint8_t, 44> wavHeader(uint64_t samples, uint32_t sampleRate);

// A WAV file written as the samples come: the header is written with the
// final length when the file is closed. On an output that cannot be
// written over (a pipe) the header says the longest length instead, as
// streamed WAV does, and a reader takes the samples up to the end.
class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // False (with the message in `error`) when the file cannot be made.
  bool open(const std::filesystem::path& path, uint32_t sampleRate, std::string& error);
  // Writes into an output already open.
  void open(OutputFile output, uint32_t sampleRate);
  void append(std::span<const int16_t> samples);
  // Writes the header and closes; false when a write failed.
  bool close();
  bool isOpen() const { return file_.isOpen(); }
  bool failed() const { return file_.failed(); }
  // What went wrong, naming the output.
  const std::string& message() const { return file_.message(); }

 private:
  OutputFile file_;
  uint32_t sampleRate_ = kAudioSampleRate;
  uint64_t samples_ = 0;
};

}  // namespace frontend
