// Scales the composed frame (720x400, or another size) to the window's size on the processor, as a
// sharp bilinear filter does: every source pixel is first taken as a block
// of whole multiples (nearest), and only the last, smaller step blends two
// neighbours, so text stays crisp at any size and 4:3 needs no uneven rows.
// Used where the renderer has no graphics device: SDL's own software stretch
// costs several times more than these precomputed taps.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "frontend/picture/composer.h"

namespace frontend {

class SharpScaler {
 public:
  // Builds the taps for an output of width x height pixels from a picture
  // of sourceWidth x sourceHeight.
  void resize(int width, int height, int sourceWidth = platform::emulated::FrameImage::kWidth,
              int sourceHeight = platform::emulated::FrameImage::kHeight);
  int width() const { return static_cast<int>(columns_.size()); }
  int height() const { return static_cast<int>(rows_.size()); }
  int sourceWidth() const { return sourceWidth_; }
  int sourceHeight() const { return sourceHeight_; }
  // Writes width() x height() pixels of `image` into `out`, row by row,
  // `pitch` pixels from the start of one row to the next (width() if 0);
  // nothing when `image` is not of the source size.
  void scale(const platform::emulated::FrameImage& image, std::span<uint32_t> out, std::size_t pitch = 0);
  // The same from a picture composed a line at a time as the output asks
  // for it (`composer` started on a picture of the source size): each line
  // is composed once, into a buffer that stays in the cache or straight
  // into an output row that shows it unblended, so the frame is written
  // once, to `out`. With `changedSource` (a flag per source line, as
  // changedLines gives), only the output rows made from a changed source
  // line are written; the others keep what `out` holds. Gives the output
  // rows written, [first, end).
  struct Rows {
    int first = 0;
    int end = 0;
  };
  Rows scale(platform::emulated::LineComposer& composer, std::span<uint32_t> out, std::size_t pitch = 0,
             std::span<const uint8_t> changedSource = {});

 private:
  // The output pixel is source `first` blended with `first + 1` by
  // weight / 256.
  struct Tap {
    int first = 0;
    uint32_t weight = 0;
  };
  static std::vector<Tap> taps(int source, int output);
  // The output from `sourceRow(r)`, a pointer to source row r's pixels.
  template <typename SourceRow>
  void scaleRows(SourceRow&& sourceRow, std::span<uint32_t> out, std::size_t pitch);

  std::vector<Tap> rows_;
  std::vector<Tap> columns_;
  std::vector<uint32_t> line_;                     // one blended source row
  std::array<std::vector<uint32_t>, 2> composed_;  // composed source rows, row r in composed_[r % 2]
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  bool identityColumns_ = false;
};

}  // namespace frontend
