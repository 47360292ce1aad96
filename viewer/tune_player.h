// The tune player: the tunes of ANSI music (ansi/music_sequences.h) on the
// PC speaker, while the art draws on.
//
// A note sounds the way a DOS program sounds one: PIT channel 2 in mode 3
// (square wave) with the divisor of the note's frequency (command B6h to
// port 43h, then the divisor's low and high bytes to port 42h), and the
// speaker gated on by port 61h bits 0 and 1; a rest or the silent end of a
// note (MN, MS) clears both bits.
//
// Timing: a DOS terminal program moved from note to note in its timer
// interrupt. Here the viewer's own loops drive the player, once per
// vertical retrace: every loop that shows frames while a file is drawn or
// viewed (the playback's pacing, the scroller's frames, the wait for Esc
// while a tune plays) calls retrace() once a frame, and the player's clock
// moves on by one frame of the 70.086 Hz text mode (404,100 dots of the
// 28.322 MHz clock, kept exact). A note starts and ends at the first
// retrace at or after its time, so its times are those of the tune within
// a frame (14.3 ms) and nothing depends on how fast the host runs: the
// emulated PC stays deterministic. A tune that arrives between retraces
// (a file drawn at once) starts at once, its clock counted from the
// retrace before.
//
// Tunes queue up one after the other (kMostNotes notes at most; more are
// dropped); the PLAY settings carry from one to the next within a file.
// While notes are queued the background music is paused (MusicKit::pause)
// and it resumes once the last note has ended or the tune is stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

#include "ansi/music_sequences.h"
#include "ansi/play_string.h"
#include "platform/pc.h"

namespace viewer {

class TunePlayer final : public ansi::MusicSequences {
 public:
  static constexpr std::size_t kMostNotes = 4096;

  explicit TunePlayer(platform::Pc& pc) : pc_(pc) {}

  // Queues the notes of a well-formed PLAY string; the first note of a tune
  // that finds the player silent starts at once.
  void playMusic(std::string_view playString) override;
  // A vertical retrace has passed: the player's clock moves on one frame,
  // and the notes whose times have come start and end.
  void retrace();
  // Notes are queued or sounding.
  bool playing() const { return !notes_.empty(); }
  // The speaker off, the queue dropped, the background music back, the
  // PLAY settings as at start: the end of a view.
  void stop();

 private:
  void advance();
  void beginNote();
  void speakerOn(uint32_t divisor);
  void speakerOff();
  void finish();

  platform::Pc& pc_;
  ansi::PlaySettings settings_;
  std::deque<ansi::PlayNote> notes_;  // the front one sounds (or rests) now
  // The clock and the front note's start, in units of 1/14161 ns, so that a
  // frame is a whole number of them.
  uint64_t clock_ = 0;
  uint64_t noteStart_ = 0;
  bool sounding_ = false;
  bool musicPaused_ = false;
};

}  // namespace viewer
