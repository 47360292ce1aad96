// Where the escape interpreter hands the tunes of ANSI music.
//
// BBS art and messages carry tunes: ESC [ M (or ESC [ N) then a string in
// the language of BASIC's PLAY statement (play_string.h), ended by 0Eh
// (Ctrl-N); ESC [ MF and ESC [ MB are the same introducer with PLAY's
// foreground and background commands. Terminal programs played them on the
// PC speaker while the art drew. An interpreter given a player recognises
// them (interpreter.h) and hands each well-formed string here, whole, as it
// stood between the introducer and the 0Eh; none of it is drawn.
#pragma once

#include <string_view>

namespace ansi {

class MusicSequences {
 public:
  virtual ~MusicSequences() = default;
  // A tune: the PLAY string after ESC [ M or ESC [ N, a first F, B, N, L or
  // S being the second letter of an M command (parsePlayString's
  // `afterIntroducer`). Well-formed; at most kMaxPlayString characters.
  virtual void playMusic(std::string_view playString) = 0;
};

}  // namespace ansi
