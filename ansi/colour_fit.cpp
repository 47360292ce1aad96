/*
 * Reduces a set of counted six-bit colours to a small palette and maps each colour to a palette
 * entry. Uses are summed first; choose() then builds the palette and the colour-to-entry map from
 * them, keeping the colours exactly if they fit and otherwise merging them by median cut in OKLab.
 * keepTextDefaults() rearranges what choose() made, so it comes after it, and index() reads the
 * result.
 */
#include "ansi/colour_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ansi {

namespace {

struct Lab {
  float l = 0, a = 0, b = 0;
  float operator[](int axis) const { return axis == 0 ? l : axis == 1 ? a : b; }
};

// The sRGB curve undone, 63 being full intensity: 2 (0.032) falls on the straight part near black,
// 3 (0.048) already on the power curve.
float linear(uint8_t six) {
  const float c = static_cast<float>(six) / 63.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// sRGB to OKLab (Ottosson's matrices).
Lab toLab(Rgb6 colour) {
  const float r = linear(colour.red), g = linear(colour.green), b = linear(colour.blue);
  const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

// The square of the distance, which orders colours just as the root would.
float distance(const Lab& x, const Lab& y) {
  return (x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b);
}

struct Entry {
  Rgb6 colour;
  Lab lab;
  uint32_t uses;
};

// Red sits in bits 12-17, green in 6-11, blue in 0-5: 2AAAAh is 2Ah in all three.
Rgb6 fromKey(uint32_t key) {
  return {static_cast<uint8_t>(key >> 12 & 0x3F), static_cast<uint8_t>(key >> 6 & 0x3F),
          static_cast<uint8_t>(key & 0x3F)};
}

// Median cut: boxes are ranges of `entries`, each split at its weighted
// median along the axis of its widest weighted spread, until there are
// `count` boxes or none can be split; `entries` are reordered.
struct Box {
  std::size_t begin, end;
};

std::vector<Box> medianCut(std::vector<Entry>& entries, std::size_t count) {
  std::vector<Box> boxes{{0, entries.size()}};
  while (boxes.size() < count) {
    // The box with the widest weighted spread along one axis.
    float widest = -1;
    std::size_t which = 0;
    int axis = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      // A single colour cannot be split; when only such boxes remain, `widest` stays -1 and the
      // cutting ends.
      if (boxes[i].end - boxes[i].begin < 2) continue;
      for (int ax = 0; ax < 3; ++ax) {
        double sum = 0, sumSq = 0, weight = 0;
        for (std::size_t e = boxes[i].begin; e < boxes[i].end; ++e) {
          const double v = entries[e].lab[ax];
          sum += v * entries[e].uses;
          sumSq += v * v * entries[e].uses;
          weight += entries[e].uses;
        }
        // The squared deviations from the mean, summed over uses and not divided by them, so
        // heavily used boxes split sooner: values 0 and 1 with uses 3 and 1 give 1 - 1/4 = 0.75.
        const auto spread = static_cast<float>(sumSq - sum * sum / weight);
        if (spread > widest) {
          widest = spread;
          which = i;
          axis = ax;
        }
      }
    }
    if (widest < 0) break;
    Box& box = boxes[which];
    // Sorts inside this box's range only, so the ranges of the other boxes stay valid.
    std::sort(entries.begin() + static_cast<std::ptrdiff_t>(box.begin), entries.begin() + static_cast<std::ptrdiff_t>(box.end),
              [axis](const Entry& x, const Entry& y) { return x.lab[axis] < y.lab[axis]; });
    uint64_t total = 0;
    for (std::size_t e = box.begin; e < box.end; ++e) total += entries[e].uses;
    uint64_t running = 0;
    std::size_t split = box.begin + 1;
    // Stops before the last entry so that neither half is empty: uses 1, 1, 6 split after the
    // second, uses 5, 1, 1 after the first.
    for (std::size_t e = box.begin; e + 1 < box.end; ++e) {
      running += entries[e].uses;
      split = e + 1;
      if (running * 2 >= total) break;
    }
    // `box` refers into `boxes`, so it is read and shortened before push_back, which may move the
    // elements.
    const Box upper{split, box.end};
    box.end = split;
    boxes.push_back(upper);
  }
  return boxes;
}

}  // namespace

// Uses add up over calls; the palette follows them only at the next choose().
void ColourFit::count(Rgb6 colour, uint32_t uses) { counts_[key(colour)] += uses; }

void ColourFit::choose() {
  const Rgb6 black{};
  chosen_.clear();
  palette_ = {};
  std::vector<Entry> entries;
  entries.reserve(counts_.size());
  for (const auto& [k, uses] : counts_) entries.push_back({fromKey(k), toLab(fromKey(k)), uses});
  // A fixed order, whatever the map's.
  std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) { return key(x.colour) < key(y.colour); });
  exact_ = entries.size() <= palette_.size();
  if (exact_) {
    entries_ = 0;
    const bool hasBlack = counts_.contains(key(black));
    // Black takes entry 0 even when uncounted, provided an entry is free for it.
    if (hasBlack || entries.size() < palette_.size()) palette_[entries_++] = black;
    for (const Entry& e : entries) {
      if (e.colour == black) continue;
      chosen_[key(e.colour)] = static_cast<uint8_t>(entries_);
      palette_[entries_++] = e.colour;
    }
    chosen_[key(black)] = 0;
    return;
  }
  const std::vector<Box> boxes = medianCut(entries, palette_.size());
  entries_ = boxes.size();
  std::array<Lab, 16> labs{};
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    double r = 0, g = 0, b = 0, weight = 0;
    for (std::size_t e = boxes[i].begin; e < boxes[i].end; ++e) {
      r += entries[e].colour.red * static_cast<double>(entries[e].uses);
      g += entries[e].colour.green * static_cast<double>(entries[e].uses);
      b += entries[e].colour.blue * static_cast<double>(entries[e].uses);
      weight += entries[e].uses;
    }
    // The mean is taken over the six-bit components, weighted by uses: red 10 used three times and
    // 20 once give 12.5, rounded to 13.
    palette_[i] = {static_cast<uint8_t>(std::lround(r / weight)), static_cast<uint8_t>(std::lround(g / weight)),
                   static_cast<uint8_t>(std::lround(b / weight))};
  }
  // The darkest entry first, for the cells never drawn.
  const auto darkest = std::min_element(palette_.begin(), palette_.begin() + static_cast<std::ptrdiff_t>(entries_),
                                        [](const Rgb6& x, const Rgb6& y) { return toLab(x).l < toLab(y).l; });
  std::iter_swap(palette_.begin(), darkest);
  // Computed after the swap, so that labs[i] belongs to the final palette_[i].
  for (std::size_t i = 0; i < entries_; ++i) labs[i] = toLab(palette_[i]);
  // Each colour goes to its nearest entry, which need not be the mean of its own box; on a tie the
  // lower entry wins.
  for (const Entry& e : entries) {
    float best = std::numeric_limits<float>::max();
    uint8_t at = 0;
    for (std::size_t i = 0; i < entries_; ++i) {
      const float d = distance(e.lab, labs[i]);
      if (d < best) {
        best = d;
        at = static_cast<uint8_t>(i);
      }
    }
    chosen_[key(e.colour)] = at;
  }
}

// Moves the entry for black to 0 and the one for grey (2Ah in each component) to 7. The palette
// and the map are swapped together, so every counted colour keeps the shade it had.
void ColourFit::keepTextDefaults() {
  const auto swapEntries = [this](uint8_t x, uint8_t y) {
    if (x == y) return;
    std::swap(palette_[x], palette_[y]);
    for (auto& [k, at] : chosen_) {
      if (at == x) {
        at = y;
      } else if (at == y) {
        at = x;
      }
    }
  };
  if (entries_ < 8) entries_ = 8;  // room for slot 7
  swapEntries(index(Rgb6{}), 0);
  // Looked up after the first swap, which may have moved grey's entry. If grey shares entry 0 with
  // black, it stays there, as moving it would take black along.
  const uint8_t grey = index(Rgb6{0x2A, 0x2A, 0x2A});
  if (grey != 0) swapEntries(grey, 7);
}

uint8_t ColourFit::index(Rgb6 colour) const {
  const auto found = chosen_.find(key(colour));
  if (found != chosen_.end()) return found->second;
  // A colour never counted: the nearest entry.
  const Lab lab = toLab(colour);
  float best = std::numeric_limits<float>::max();
  uint8_t at = 0;
  for (std::size_t i = 0; i < std::max<std::size_t>(entries_, 1); ++i) {
    const float d = distance(lab, toLab(palette_[i]));
    if (d < best) {
      best = d;
      at = static_cast<uint8_t>(i);
    }
  }
  return at;
}

}  // namespace ansi
