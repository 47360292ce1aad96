#include "ansi/art_font.h"

namespace ansi {

void showArtFont(platform::Pc& pc, const ArtFont& font) {
  // TODO(fonts): connect the font loader here, the one line
  //   loadArtFont(pc, font.glyphs, font.height, font.count);
  (void)pc;
  (void)font;
}

}  // namespace ansi
