// The 8253/8254 programmable interval timer's channels 0 and 2, with the
// speaker gate and data bits of port 61h, at the PIT's input clock of
// 1,193,182 Hz.
//
// Emulated: channel 0 as the BIOS leaves it (divisor 65536, mode 3: 18.2
// periods a second), counted from machine time 0; channel 2's divisor,
// written through port 42h with the access mode (low byte, high byte, or
// low then high) that a command to port 43h selects; channel 2's square-wave
// output, read in port 61h bit 5 while its gate (61h bit 0) is on; port 61h
// bits 0-3 as storage and bit 4, the DRAM refresh toggle, every 15.085 us;
// the speaker, sounding channel 2's square wave while both 61h bit 0 and
// bit 1 are set.
//
// Not emulated: channel 1, programming channel 0 (its command is ignored),
// counter latch commands and count reads, modes other than the square
// wave, BCD counting, the restart of the count on a gate edge (the wave's
// phase runs from machine time 0).
//
// The audio thread reads the speaker while the machine's thread programs it:
// every member locks.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>

namespace platform::emulated {

class Pit {
 public:
  void reset();

  // Channel 0: whole periods between machine time 0 and `ns`.
  static uint64_t channel0PeriodsAt(uint64_t ns);

  void writeCommand(uint8_t value);   // port 43h
  void writeChannel2(uint8_t value);  // port 42h
  uint32_t channel2Divisor() const;

  void writeSpeakerControl(uint8_t value);  // port 61h
  uint8_t readSpeakerControl(uint64_t ns) const;
  // Gate and data both on: the speaker sounds channel 2's wave.
  bool speakerOn() const;

  // Adds the speaker's square wave into `out` at `sampleRate`; each sample is
  // the wave's mean over the sample's interval, which keeps the aliasing of
  // high tones down.
  void mixSpeaker(std::span<int16_t> out, uint32_t sampleRate);

 private:
  bool speakerOnLocked() const;  // with mutex_ held

  mutable std::mutex mutex_;
  uint8_t speakerControl_ = 0;
  uint32_t divisor_ = 65536;
  uint8_t accessMode_ = 3;
  bool lowNext_ = true;
  uint8_t lowByte_ = 0;
  double speakerPhase_ = 0.0;
};

}  // namespace platform::emulated
