#include "frontend/picture_state.h"

namespace frontend {

void capturePictureState(const platform::emulated::ScannedFrame& frame,
                         std::span<const uint8_t> textMemory, PictureState& state) {
  platform::emulated::scanText(frame, textMemory, state.scan);
}

}  // namespace frontend
