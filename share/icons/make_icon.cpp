// Makes the program's icons from a part of our own art, drawn by the
// exporter exactly as the viewer draws it: a 256-pixel PNG, scaled down by
// area averaging, and a scalable SVG with one rectangle for each run of
// dots of one colour (runs of the same span on following lines joined).
//
//   make_icon ART X Y WIDTH HEIGHT OUT.png OUT.svg
//
// X, Y, WIDTH and HEIGHT pick the part of the art's exact picture, in dots;
// it is centred in a square of colour 0.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "frontend/export.h"
#include "frontend/image_scaler.h"
#include "frontend/picture/png.h"

namespace {

namespace fs = std::filesystem;
constexpr int kIconSize = 256;

std::optional<int> number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// The part as a square palette image of its own, centred on colour 0.
frontend::ArtImage crop(const frontend::ArtImage& image, int x0, int y0, int width, int height) {
  const int side = std::max(width, height);
  const int left = (side - width) / 2, top = (side - height) / 2;
  frontend::ArtImage square;
  square.clear(side, side);
  square.palette = image.palette;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t index = image.pixel(x0 + x, y0 + y);
      const int sx = left + x;
      uint8_t& both = square.row(top + y)[static_cast<std::size_t>(sx) / 2];
      both = static_cast<uint8_t>((sx & 1) != 0 ? (both & 0xF0) | index : (both & 0x0F) | index << 4);
    }
  }
  return square;
}

std::string svgOf(const frontend::ArtImage& square) {
  // The commonest colour is the background, one rectangle under the rest.
  std::vector<int> counts(16, 0);
  for (int y = 0; y < square.height; ++y) {
    for (int x = 0; x < square.width; ++x) ++counts[square.pixel(x, y)];
  }
  int background = 0;
  for (int i = 1; i < 16; ++i) background = counts[i] > counts[background] ? i : background;

  // Runs of a colour on each line; a run open from the line above with the
  // same start, end and colour grows downwards instead of starting anew.
  struct Rect {
    int x, y, width, height, colour;
  };
  std::vector<Rect> rects;
  std::map<std::tuple<int, int, int>, std::size_t> open;  // (x, width, colour) -> rect
  for (int y = 0; y < square.height; ++y) {
    std::map<std::tuple<int, int, int>, std::size_t> next;
    for (int x = 0; x < square.width;) {
      const int colour = square.pixel(x, y);
      int end = x + 1;
      while (end < square.width && square.pixel(end, y) == colour) ++end;
      if (colour != background) {
        const auto key = std::make_tuple(x, end - x, colour);
        const auto above = open.find(key);
        if (above != open.end()) {
          ++rects[above->second].height;
          next[key] = above->second;
        } else {
          next[key] = rects.size();
          rects.push_back(Rect{x, y, end - x, 1, colour});
        }
      }
      x = end;
    }
    open = std::move(next);
  }

  const auto hex = [&square](int colour) {
    char text[8];
    const auto& c = square.palette[static_cast<std::size_t>(colour)];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c[0], c[1], c[2]);
    return std::string(text);
  };
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      std::to_string(kIconSize) + "\" height=\"" + std::to_string(kIconSize) + "\" viewBox=\"0 0 " +
      std::to_string(square.width) + " " + std::to_string(square.height) + "\" shape-rendering=\"crispEdges\">\n";
  svg += "<rect width=\"" + std::to_string(square.width) + "\" height=\"" + std::to_string(square.height) +
         "\" fill=\"" + hex(background) + "\"/>\n";
  for (const Rect& r : rects) {
    svg += "<rect x=\"" + std::to_string(r.x) + "\" y=\"" + std::to_string(r.y) + "\" width=\"" +
           std::to_string(r.width) + "\" height=\"" + std::to_string(r.height) + "\" fill=\"" + hex(r.colour) +
           "\"/>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::cerr << "usage: make_icon ART X Y WIDTH HEIGHT OUT.png OUT.svg\n";
    return 2;
  }
  const auto x = number(argv[2]), y = number(argv[3]), width = number(argv[4]), height = number(argv[5]);
  if (!x || !y || !width || !height || *width == 0 || *height == 0) {
    std::cerr << "make_icon: X, Y, WIDTH and HEIGHT are numbers of dots\n";
    return 2;
  }
  std::error_code ignored;
  const fs::path cwd = fs::current_path(ignored);
  frontend::ExportSettings settings{{{'C', "/"}}, cwd};
  settings.firstScreen = true;
  frontend::ArtImage image;
  std::string error;
  if (!frontend::drawArtFile(fs::absolute(argv[1]), settings, image, error)) {
    std::cerr << "make_icon: " << error << '\n';
    return 1;
  }
  if (*x + *width > image.width || *y + *height > image.height) {
    std::cerr << "make_icon: the part leaves the " << image.width << "x" << image.height << " picture\n";
    return 2;
  }
  const frontend::ArtImage square = crop(image, *x, *y, *width, *height);
  const frontend::RgbImage icon = frontend::scaleArtImage(square, kIconSize, kIconSize);
  if (!platform::emulated::writeRgbPng(argv[6], icon.width, icon.height, icon.rgb, 9)) {
    std::cerr << "make_icon: cannot write " << argv[6] << '\n';
    return 1;
  }
  std::ofstream svg(argv[7], std::ios::binary);
  svg << svgOf(square);
  if (!svg.flush()) {
    std::cerr << "make_icon: cannot write " << argv[7] << '\n';
    return 1;
  }
  return 0;
}
