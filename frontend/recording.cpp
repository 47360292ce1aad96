#include "frontend/recording.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/emulated/crt_timing.h"

namespace frontend {
namespace {

namespace crt = platform::emulated::crt;

void putLittleEndian(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The most sample bytes a RIFF size field can describe.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

}  // namespace

std::string frameLogLine(uint64_t frame, const platform::emulated::ScannedFrame& scanned) {
  const auto& dac0 = scanned.dac0[0];
  return std::to_string(frame) + ' ' + std::to_string(scanned.startAddress) + ' ' +
         std::to_string(scanned.presetRowScan) + ' ' + std::to_string(dac0[0]) + ' ' +
         std::to_string(dac0[1]) + ' ' + std::to_string(dac0[2]) + '\n';
}

std::size_t AudioClock::nextFrameSamples() {
  ++frames_;
  // samples(n) = n * dotsPerFrame * rate / dotClock, the dot clock being
  // kClockDots dots per kClockNs nanoseconds. For any run the product stays
  // far inside 64 bits (4e15 at 200000 frames).
  constexpr uint64_t kNsPerSecond = 1000000000;
  static_assert(kNsPerSecond % crt::kClockNs == 0);
  const uint64_t through = frames_ * crt::kDotsPerFrame * sampleRate_ /
                           (crt::kClockDots * (kNsPerSecond / crt::kClockNs));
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
  putLittleEndian(&header[16], 16, 4);             // size of the format chunk
  putLittleEndian(&header[20], 1, 2);              // PCM
  putLittleEndian(&header[22], 1, 2);              // mono
  putLittleEndian(&header[24], sampleRate, 4);
  putLittleEndian(&header[28], sampleRate * 2, 4); // bytes per second
  putLittleEndian(&header[32], 2, 2);              // bytes per sample frame
  putLittleEndian(&header[34], 16, 2);             // bits per sample
  std::memcpy(&header[36], "data", 4);
  putLittleEndian(&header[40], dataBytes, 4);
  return header;
}

WavWriter::~WavWriter() { close(); }

bool WavWriter::open(const std::filesystem::path& path, uint32_t sampleRate, std::string& error) {
  close();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  sampleRate_ = sampleRate;
  samples_ = 0;
  failed_ = false;
  // A placeholder header; close() writes the real one.
  const auto header = wavHeader(0, sampleRate_);
  failed_ = std::fwrite(header.data(), 1, header.size(), file_) != header.size();
  return true;
}

void WavWriter::append(std::span<const int16_t> samples) {
  if (file_ == nullptr || failed_) return;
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
    if (std::fwrite(bytes.data(), 1, chunk * 2, file_) != chunk * 2) failed_ = true;
    done += chunk;
  }
  samples_ += count;
}

bool WavWriter::close() {
  if (file_ == nullptr) return !failed_;
  const auto header = wavHeader(samples_, sampleRate_);
  if (std::fseek(file_, 0, SEEK_SET) != 0 ||
      std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
    failed_ = true;
  }
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace frontend
