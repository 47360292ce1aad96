// The ANSI escape interpreter: a stream of 8-bit characters in, canvas
// operations out (canvas_operations.h).
//
// It knows ESC, control sequences ESC [ parameters final, with the finals
// A B C D H f J K m s u, and the tab; every other character is drawn by the
// canvas. It keeps its state between calls, so a sequence may be split
// anywhere between two chunks of a file. The saved cursor position is the
// canvas's, and lives as long as it, across files.
//
// Cursor commands clamp to the canvas and to the first screen the way the
// DOS programs of the time did: up and back stop at 1, down and positioning
// stop at row 25, forward and positioning stop at column 80 (the last column
// of a wide canvas). Parameters are read as signed 16-bit numbers that
// saturate at 32,767, so a huge parameter can never wrap around into a small
// one. The parameter text keeps at most 255 digits and ";"s; "?" is dropped.
//
// Each command is a handler named by its mnemonic.
//
// ANSI music (music_sequences.h) is recognised only with a player set: after
// ESC [ M or ESC [ N with no parameters, the characters are kept (state
// `MusicString`) up to the 0Eh that ends the tune, which then goes to the
// player with none of it drawn. A character that no PLAY string holds, more
// than kMaxPlayString of them, a line end or the end of the file (both
// signalled by the art file reader, endMusicString) or a malformed string at
// the 0Eh make it no tune: the ESC [ M has ended without effect, as without a
// player, and the kept characters and the one that ended them go on as if
// never kept. So a file without tunes draws the same either way.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "ansi/canvas_operations.h"
#include "ansi/music_sequences.h"
#include "ansi/play_string.h"

namespace ansi {

enum class ParserState : uint8_t { Ground = 0, Escape = 1, ControlSequence = 2, MusicString = 3 };

// Where 24-bit colours go when they are shown: the text colour (0-15) that
// shows a colour given as 0xRRGGBB.
class TrueColours {
 public:
  virtual ~TrueColours() = default;
  virtual uint8_t colourFor(uint32_t rgb) = 0;
};

class AnsiInterpreter {
 public:
  static constexpr std::size_t kMaxParameterText = 255;

  explicit AnsiInterpreter(CanvasOperations& canvas) : canvas_(&canvas) {}
  // The state of `other` (a sequence it has open, its parameters) going on
  // over another canvas. Tunes are recognised as by `other`, and played by
  // nobody: a pass that only counts rows.
  AnsiInterpreter(const AnsiInterpreter& other, CanvasOperations& canvas) : AnsiInterpreter(other) {
    canvas_ = &canvas;
    if (music_ != nullptr) music_ = &quietMusic();
  }

  // ANSI music recognised and handed to `player`; none (the default): every
  // ESC [ M ends without effect and a tune is drawn as letters.
  void setMusicPlayer(MusicSequences* player) { music_ = player; }
  // ANSI music recognised: by the player set, else by nobody (the tunes
  // are not drawn, and not heard).
  void recogniseMusic() {
    if (music_ == nullptr) music_ = &quietMusic();
  }
  // At a line end and at the end of a file: a tune still open is none, and
  // its characters are drawn.
  void endMusicString() {
    if (parserState == ParserState::MusicString) abandonMusicString();
  }

  // One step of the state machine: a text of one character, so that a
  // character fed alone and one inside a text take the same path.
  void feedChar(uint8_t c) {
    const auto character = static_cast<char>(c);
    feedText({&character, 1});
  }
  // The state machine over each character of `text` in order, with the runs
  // of glyphs and the parameter characters handled in tight loops.
  void feedText(std::string_view text);
  void resetParser() {
    parserState = ParserState::Ground;
    parameterBegin_ = 0;
    parameterEnd_ = 0;
  }
  // The next parameter off the front of the parameter text; 0 when it is
  // empty or missing. A trailing ";" adds no further parameter.
  int16_t nextParameter();

  // Digits and ";" received in this control sequence, not yet taken.
  std::string_view parameterText() const {
    return {parameters_.data() + parameterBegin_, parameterEnd_ - parameterBegin_};
  }

  ParserState parserState = ParserState::Ground;

  // The 24-bit colour codes met: SGR 38;2;R;G;B, 48;2;R;G;B, 38;5;N,
  // 48;5;N and PabloDraw's ESC[0;R;G;Bt (background) and ESC[1;R;G;Bt
  // (foreground). Without `TrueColours` they end as DOS viewers ended them
  // (the SGR numbers apply one by one as codes, the t sequence does
  // nothing); with, every colour the attribute takes, the sixteen text
  // colours too, is shown through it, so that a palette chosen for the file
  // can hold them all (attribute bit 7 is then a bright background).
  uint32_t trueColourCodes = 0;
  void setTrueColours(TrueColours* colours) {
    trueColours_ = colours;
    classic_ = 0x07;
    foregroundRgb_ = kNoRgb;
    backgroundRgb_ = kNoRgb;
  }

 private:
  static constexpr uint32_t kNoRgb = 0xFFFFFFFF;
  // The SGR codes through TrueColours; the attribute they make.
  uint8_t trueColourSgr(const int16_t* codes, std::size_t count);
  uint8_t shownAttribute();
  void PabloDrawColour();
  AnsiInterpreter(const AnsiInterpreter&) = default;

  // Collects the parameter characters; returns where the final is, or `end`.
  const char* collectParameters(const char* at, const char* end);
  // Keeps the characters of a tune up to its 0Eh; returns where the
  // characters after it (or after a tune that is none) begin, or `end`.
  const char* collectMusic(const char* at, const char* end);
  void abandonMusicString();
  static MusicSequences& quietMusic();
  // Runs the command of `final` and ends the sequence (or begins a tune).
  void runCommand(uint8_t final);
  int16_t countParameter();  // A-D: 0 or missing counts as 1

  // The handlers, by mnemonic.
  void CUU();
  void CUD();
  void CUF();
  void CUB();
  void CUP();
  void ED();
  void EL();
  void SGR();
  void SCOSC();
  void SCORC();
  void HT();

  CanvasOperations* canvas_;
  MusicSequences* music_ = nullptr;
  TrueColours* trueColours_ = nullptr;
  uint8_t classic_ = 0x07;  // the attribute by the sixteen-colour codes
  uint32_t foregroundRgb_ = kNoRgb;
  uint32_t backgroundRgb_ = kNoRgb;
  std::array<char, kMaxParameterText> parameters_{};
  std::array<char, kMaxPlayString> musicText_{};
  std::size_t musicLength_ = 0;
  std::size_t parameterBegin_ = 0;
  std::size_t parameterEnd_ = 0;
};

}  // namespace ansi
