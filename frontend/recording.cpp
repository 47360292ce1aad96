#include "frontend/recording.h"

#include <algorithm>
#include <cstring>

#include "platform/emulated/vga/crt_timing.h"

namespace frontend {
namespace {

namespace crt = platform::emulated::crt;

void putLittleEndian(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The most sample bytes a RIFF size field can describe.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

// The lines shown and the cell height, when they are not mode 3's.
std::string shownLines(const platform::emulated::ScannedFrame& scanned) {
  const int cellHeight = (scanned.maxScanLine & 0x1F) + 1;
  if (scanned.visibleLines == 400 && cellHeight == 16) return {};
  return ' ' + std::to_string(scanned.visibleLines) + ' ' + std::to_string(cellHeight);
}

}  // namespace

std::string frameLogLine(uint64_t frame, const platform::emulated::ScannedFrame& scanned) {
  const auto& dac0 = scanned.dac0[0];
  return std::to_string(frame) + ' ' + std::to_string(scanned.startAddress) + ' ' +
         std::to_string(scanned.presetRowScan) + ' ' + std::to_string(dac0[0]) + ' ' + std::to_string(dac0[1]) + ' ' +
         std::to_string(dac0[2]) + ' ' + std::to_string(scanned.horizontalPanning) + ' ' +
         std::to_string(scanned.rowOffset) + shownLines(scanned) + '\n';
}

std::size_t AudioClock::nextFrameSamples() {
  ++frames_;
  // samples(n) = n * dotsPerFrame * rate / dotClock, the dot clock being
  // kClockDots dots per kClockNs nanoseconds. For any run the product stays
  // far inside 64 bits (4e15 at 200000 frames).
  constexpr uint64_t kNsPerSecond = 1000000000;
  static_assert(kNsPerSecond % crt::kClockNs == 0);
  const uint64_t through =
      frames_ * crt::kDotsPerFrame * sampleRate_ / (crt::kClockDots * (kNsPerSecond / crt::kClockNs));
  const uint64_t count = through - samples_;
  samples_ = through;
  return static_cast<std::size_t>(count);
}

std::array<uint8_t, 44> wavHeader(uint64_t samples, uint32_t sampleRate) {
  const auto dataBytes = static_cast<uint32_t>(std::min<uint64_t>(samples * 2, kMaxDataBytes));
  std::array<uint8_t, 44> header{};
  std::memcpy(&header[0], "RIFF", 4);
  putLittleEndian(&header[4], 36 + dataBytes, 4);
  std::memcpy(&header[8], "WAVE", 4);
  std::memcpy(&header[12], "fmt ", 4);
  putLittleEndian(&header[16], 16, 4);  // size of the format chunk
  putLittleEndian(&header[20], 1, 2);   // PCM
  putLittleEndian(&header[22], 1, 2);   // mono
  putLittleEndian(&header[24], sampleRate, 4);
  putLittleEndian(&header[28], sampleRate * 2, 4);  // bytes per second
  putLittleEndian(&header[32], 2, 2);               // bytes per sample frame
  putLittleEndian(&header[34], 16, 2);              // bits per sample
  std::memcpy(&header[36], "data", 4);
  putLittleEndian(&header[40], dataBytes, 4);
  return header;
}

WavWriter::~WavWriter() { close(); }

bool WavWriter::open(const std::filesystem::path& path, uint32_t sampleRate, std::string& error) {
  OutputFile output;
  if (!output.open(path.string(), path)) {
    error = output.message();
    return false;
  }
  open(std::move(output), sampleRate);
  return true;
}

void WavWriter::open(OutputFile output, uint32_t sampleRate) {
  close();
  file_ = std::move(output);
  sampleRate_ = sampleRate;
  samples_ = 0;
  // A placeholder header that close() writes over; on a pipe, the header
  // of the longest WAV file.
  const auto header = wavHeader(file_.canRewrite() ? 0 : kMaxDataBytes, sampleRate_);
  file_.write(header);
}

void WavWriter::append(std::span<const int16_t> samples) {
  if (!file_.isOpen() || file_.failed()) return;
  const uint64_t room = kMaxDataBytes / 2 - std::min(samples_, kMaxDataBytes / 2);
  const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(samples.size(), room));
  std::array<uint8_t, 4096> bytes;
  for (std::size_t done = 0; done < count;) {
    const std::size_t chunk = std::min(count - done, bytes.size() / 2);
    for (std::size_t i = 0; i < chunk; ++i) {
      const auto sample = static_cast<uint16_t>(samples[done + i]);
      bytes[2 * i] = static_cast<uint8_t>(sample);
      bytes[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
    }
    file_.write(std::span(bytes).first(chunk * 2));
    done += chunk;
  }
  samples_ += count;
}

bool WavWriter::close() {
  if (!file_.isOpen()) return !file_.failed();
  if (file_.canRewrite()) file_.rewrite(0, wavHeader(samples_, sampleRate_));
  return file_.commit();
}

}  // namespace frontend
