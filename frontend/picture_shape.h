// The shape a window gives the picture, in square pixels at scale 1.
//
// Legacy: the lines of the text area at a monitor's 4:3, whatever the dots
// a line and the lines a frame (720x540 for 720x400, 640x400, 720x350 and
// 720x480 alike), the border in the
// same proportion around it (738x560 for mode 3 with its border). Square:
// one pixel a dot (720x400, 640x400 for 8-dot cells).
#pragma once

#include "platform/host.h"

namespace frontend {

struct PictureShape {
  int width = 0, height = 0;

  bool operator==(const PictureShape&) const = default;
};

// `pictureWidth` x `pictureHeight` dots with the border, of which the text
// area is `textWidth` dots wide and `textHeight` lines high.
PictureShape pictureShape(int pictureWidth, int pictureHeight, int textWidth, platform::HostShowing::Shape shape,
                          int textHeight = 400);

// The largest scale from 1 to `scale` at which a window of `shape` times the
// scale fits in a desktop of `desktopWidth` x `desktopHeight`; 1 when none
// does (the window manager then has its say), `scale` for a desktop of no
// known size (0 or less).
unsigned fittingScale(PictureShape shape, unsigned scale, int desktopWidth, int desktopHeight);

}  // namespace frontend
