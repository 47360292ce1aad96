/*
 * Plays queued notes on the PC speaker against a clock that only retrace() moves on. playMusic()
 * appends notes and, if the queue was empty, restarts the clock at zero; advance() then drops each
 * note whose end has passed. Once the queue is empty, finish() silences the speaker and resumes
 * the music.
 */
#include "viewer/tune_player.h"

namespace viewer {

namespace {

using platform::kPitChannel2Port;
using platform::kPitChannel2SquareWave;
using platform::kPitCommandPort;
using platform::kSpeakerControlPort;
using platform::kSpeakerData;
using platform::kSpeakerGate;

// The frame of the text mode: 449 lines of 900 dots at 28.322 MHz, which is
// 14161 dots every 500,000 ns. In units of 1/14161 ns a frame is exactly
// 404,100 x 500,000 of them, and a nanosecond 14161.
constexpr uint64_t kUnitsPerNs = 14161;
constexpr uint64_t kFrameUnits = uint64_t{449} * 900 * 500'000;

}  // namespace

void TunePlayer::playMusic(std::string_view playString) {
  const auto notes = ansi::parsePlayString(playString, settings_, true);
  if (!notes) return;
  const bool silent = notes_.empty();
  for (const ansi::PlayNote& note : *notes) {
    if (notes_.size() == kMostNotes) break;
    notes_.push_back(note);
  }
  // Notes added to a running tune wait for advance() to reach them; a string that yields no notes
  // leaves the background music playing.
  if (!silent || notes_.empty()) return;
  if (!musicPaused_) {
    pc_.music().pause();
    musicPaused_ = true;
  }
  clock_ = 0;
  noteStart_ = 0;
  beginNote();
  advance();
}

void TunePlayer::retrace() {
  if (notes_.empty()) return;
  clock_ += kFrameUnits;
  advance();
}

void TunePlayer::advance() {
  while (!notes_.empty()) {
    const ansi::PlayNote& note = notes_.front();
    const uint64_t end = noteStart_ + note.lengthNs * kUnitsPerNs;
    if (clock_ < end) {
      if (sounding_ && clock_ >= noteStart_ + note.soundNs * kUnitsPerNs) speakerOff();
      return;
    }
    notes_.pop_front();
    // The next note starts at the computed end, not at clock_, so rounding to frames never adds
    // up: a 500 ms note lasts 35.04 frames and is dropped at the 36th retrace, with its successor
    // already 13.65 ms old.
    noteStart_ = end;
    if (!notes_.empty()) beginNote();
  }
  finish();
}

void TunePlayer::beginNote() {
  const ansi::PlayNote& note = notes_.front();
  if (note.note != 0 && note.soundNs > 0) {
    speakerOn(ansi::playNoteDivisor(note.note));
  } else {
    speakerOff();
  }
}

void TunePlayer::speakerOn(uint32_t divisor) {
  // A divisor of 65536 is written as 0, as the counter takes it.
  pc_.outb(kPitCommandPort, kPitChannel2SquareWave);
  pc_.outb(kPitChannel2Port, static_cast<uint8_t>(divisor & 0xFF));
  pc_.outb(kPitChannel2Port, static_cast<uint8_t>((divisor >> 8) & 0xFF));
  // Between adjoining notes the gate stays on and only the divisor changes; the port's other bits
  // are kept.
  if (!sounding_) pc_.outb(kSpeakerControlPort, pc_.inb(kSpeakerControlPort) | kSpeakerGate | kSpeakerData);
  sounding_ = true;
}

void TunePlayer::speakerOff() {
  if (sounding_) {
    pc_.outb(kSpeakerControlPort, pc_.inb(kSpeakerControlPort) & static_cast<uint8_t>(~(kSpeakerGate | kSpeakerData)));
  }
  sounding_ = false;
}

void TunePlayer::finish() {
  speakerOff();
  // stop() may come with nothing queued, so only a pause made here is undone.
  if (musicPaused_) pc_.music().resume();
  musicPaused_ = false;
}

void TunePlayer::stop() {
  notes_.clear();
  finish();
  settings_ = {};
}

}  // namespace viewer
