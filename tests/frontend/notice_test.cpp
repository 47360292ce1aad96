// The notices shown where the user looks: which one shows when, its text as
// VGA glyphs, and the window's notice line laid over a window surface that
// holds the PC's picture and lifted off it again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/notice_line.h"
#include "frontend/notice_overlay.h"
#include "platform/emulated/fonts/rom_fonts.h"

namespace {

using frontend::NoticeLine;
using namespace std::chrono_literals;

TEST(NoticeGlyphs, KeepWhatCp437HasAndNothingThatCommandsATerminal) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string expected;
  };
  const Case cases[] = {
      {"ASCII", "ART.ANS: 60 rows", "ART.ANS: 60 rows"},
      {"accents and box drawing", "caf\u00e9 \u2554\u2550", "caf\x82 \xc9\xcd"},
      {"escape sequences lose their controls", "a\x1b[2Jb\x07\r\n", "a[2Jb"},
      {"C1 controls and DEL", "x\u0085\u009by\x7f", "xy"},
      {"a tab is a blank", "a\tb", "a b"},
      {"what CP437 lacks", "\u4e2d\u6587.ans", "??.ans"},
      {"bytes that are no UTF-8", "bad\xff\xc3x", "bad??x"},
      {"an overlong form", "\xc0\xafx", "?x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frontend::noticeGlyphs(c.utf8), c.expected);
  }
}

TEST(NoticeFit, CutsWithRoomForTheEllipsis) {
  EXPECT_EQ(frontend::fitNotice("12345", 5).glyphs, "12345");
  EXPECT_FALSE(frontend::fitNotice("12345", 5).cut);
  const frontend::NoticeFit cut = frontend::fitNotice("123456", 5);
  EXPECT_EQ(cut.glyphs, "1234");
  EXPECT_TRUE(cut.cut);
  EXPECT_EQ(frontend::fitNotice("1", 0).glyphs, "");
}

// A timeline: at each moment, notices come and the line shows one (or none).
TEST(NoticeLine, ShowsEachInTurnForAFewSecondsThenNothing) {
  const NoticeLine::Clock::time_point start{std::chrono::seconds(1000)};
  struct Step {
    std::chrono::milliseconds at;
    std::vector<std::string> arriving;
    std::string shown;
  };
  const std::vector<Step> steps = {
      {0ms, {}, ""},
      {100ms, {"one"}, "one"},
      {5000ms, {}, "one"},  // alone: five seconds
      {5100ms, {}, ""},
      {6000ms, {"two", "three"}, "two"},
      {7900ms, {}, "two"},  // another waits: two seconds
      {8000ms, {}, "three"},
      {12900ms, {}, "three"},
      {13000ms, {}, ""},
      // A burst keeps the latest few waiting.
      {20000ms, {"a", "b", "c", "d", "e", "f"}, "c"},
      {22000ms, {}, "d"},
      {24000ms, {}, "e"},
      {26000ms, {}, "f"},
      {31000ms, {}, ""},
  };
  NoticeLine line;
  std::vector<std::string> all;
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.at.count()) + " ms");
    all.insert(all.end(), step.arriving.begin(), step.arriving.end());
    line.follow(all);
    EXPECT_EQ(line.at(start + step.at), step.shown);
    // The window sleeps no longer than until the next change.
    if (step.shown.empty()) {
      EXPECT_FALSE(line.nextChange().has_value());
    } else {
      ASSERT_TRUE(line.nextChange().has_value());
      EXPECT_GT(*line.nextChange(), start + step.at);
      EXPECT_LE(*line.nextChange(), start + step.at + NoticeLine::kShown);
    }
  }
}

// ---------------------------------------------------------------- window

constexpr int kWidth = 720;
constexpr int kHeight = 540;
constexpr std::size_t kPitch = 736;  // a surface's rows can be longer than its width

// A window surface holding a picture: every pixel different.
std::vector<uint32_t> picture(uint32_t seed) {
  std::vector<uint32_t> pixels(kPitch * kHeight);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u + seed) & 0xFFFFFF;
  return pixels;
}

frontend::SurfaceNotice::Surface surfaceOf(std::vector<uint32_t>& pixels) {
  return {pixels.data(), kWidth, kHeight, kPitch};
}

uint32_t darkened(uint32_t rgb) {
  const auto channel = [rgb](int shift) { return ((rgb >> shift & 0xFF) * 0x40 >> 8) << shift; };
  return channel(16) | channel(8) | channel(0);
}

// The band as text: for each glyph cell of the band's first `columns`, the
// CP437 code whose 8x16 dots are exactly the white pixels there (0 when
// none matches; blanks match the space).
std::string glyphsIn(const std::vector<uint32_t>& pixels, const frontend::NoticeBand& band, int columns) {
  std::string text;
  for (int column = 0; column < columns; ++column) {
    uint8_t found = 0;
    for (int code = 0x20; code < 0x100 && found == 0; ++code) {
      bool same = true;
      for (int line = 0; line < 16 && same; ++line) {
        const uint8_t bits = platform::emulated::kRomFont8x16[static_cast<std::size_t>(code) * 16 + line];
        for (int x = 0; x < 8 && same; ++x) {
          const std::size_t at = static_cast<std::size_t>(band.y + 3 + line) * kPitch + 8 + column * 8 + x;
          same = ((bits & (0x80 >> x)) != 0) == (pixels[at] == 0xFFFFFF);
        }
      }
      if (same) found = static_cast<uint8_t>(code);
    }
    text.push_back(static_cast<char>(found));
  }
  return text;
}

TEST(WindowNotice, LaysALineOverTheBottomOfThePictureAndLiftsItOffAgain) {
  const auto band = frontend::noticeBand(kWidth, kHeight);
  ASSERT_TRUE(band.has_value());
  EXPECT_EQ(band->y + band->height, kHeight);
  EXPECT_EQ(band->scale, 1);
  EXPECT_EQ(band->columns, 88);

  std::vector<uint32_t> pixels = picture(1);
  const std::vector<uint32_t> before = pixels;
  frontend::SurfaceNotice notice;
  const auto laid = notice.lay(surfaceOf(pixels), "ART.ANS: 60 rows");
  ASSERT_TRUE(laid.has_value());
  EXPECT_EQ(laid->first, band->y);
  EXPECT_EQ(laid->end, kHeight);
  // Above the band the picture is untouched; in it, the text in white over
  // the picture darkened (a quarter of it shows).
  for (int y = 0; y < band->y; ++y) {
    for (int x = 0; x < kWidth; ++x) ASSERT_EQ(pixels[y * kPitch + x], before[y * kPitch + x]);
  }
  EXPECT_EQ(glyphsIn(pixels, *band, 18), "ART.ANS: 60 rows  ");
  const std::size_t corner = static_cast<std::size_t>(band->y) * kPitch;
  EXPECT_EQ(pixels[corner], darkened(before[corner]));
  EXPECT_EQ(pixels[corner + kWidth - 1], darkened(before[corner + kWidth - 1]));
  // What lies beyond the surface's width in each row is not its.
  EXPECT_EQ(pixels[corner + kWidth], before[corner + kWidth]);

  const auto lifted = notice.lift(surfaceOf(pixels));
  ASSERT_TRUE(lifted.has_value());
  EXPECT_EQ(lifted->first, band->y);
  EXPECT_EQ(pixels, before);
  EXPECT_FALSE(notice.lift(surfaceOf(pixels)).has_value());
}

// The picture changes under the line while it shows: it is drawn with the
// line lifted, and the line laid again darkens the new picture once.
TEST(WindowNotice, APictureDrawnUnderTheLineShowsThroughItAndStaysWhenItGoes) {
  std::vector<uint32_t> pixels = picture(1);
  frontend::SurfaceNotice notice;
  ASSERT_TRUE(notice.lay(surfaceOf(pixels), "one").has_value());
  const auto band = *frontend::noticeBand(kWidth, kHeight);
  const std::vector<uint32_t> next = picture(2);
  for (int frame = 0; frame < 3; ++frame) {
    notice.lift(surfaceOf(pixels));
    pixels = next;  // the scaler writes the lines that changed: here all of them
    notice.lay(surfaceOf(pixels), "two");
  }
  const std::size_t corner = static_cast<std::size_t>(band.y) * kPitch;
  EXPECT_EQ(pixels[corner], darkened(next[corner]));
  EXPECT_EQ(glyphsIn(pixels, band, 4), "two ");
  notice.lift(surfaceOf(pixels));
  EXPECT_EQ(pixels, next);
}

TEST(WindowNotice, ANewSurfaceHasNothingToLiftAndTooSmallAWindowNoLine) {
  std::vector<uint32_t> pixels = picture(1);
  frontend::SurfaceNotice notice;
  ASSERT_TRUE(notice.lay(surfaceOf(pixels), "one").has_value());
  // The window was resized: another surface, drawn anew.
  std::vector<uint32_t> other = picture(3);
  const std::vector<uint32_t> drawn = other;
  EXPECT_FALSE(notice.lift(surfaceOf(other)).has_value());
  EXPECT_EQ(other, drawn);
  EXPECT_FALSE(notice.laid());
  EXPECT_FALSE(notice.lay(surfaceOf(pixels), "").has_value());
  EXPECT_FALSE(frontend::noticeBand(20, 10).has_value());
  // A full HD window draws the font twice over.
  EXPECT_EQ(frontend::noticeBand(1920, 1080)->scale, 2);
}

// For a renderer: the band in pixels of its own, translucent black with
// opaque white text, a text too long cut with an ellipsis.
TEST(WindowNotice, ABandTextureCarriesItsOwnTranslucency) {
  const int width = 100;  // room for 10 glyphs
  const auto band = frontend::noticeBand(width, 400);
  ASSERT_TRUE(band.has_value());
  ASSERT_EQ(band->columns, 10);
  std::vector<uint32_t> pixels(static_cast<std::size_t>(width * band->height), 0x12345678);
  frontend::drawNoticeBand(pixels, width, width, *band, "0123456789ABC", frontend::NoticePixels::Translucent);
  EXPECT_EQ(pixels[0], 0xC0000000u);
  int white = 0;
  for (const uint32_t pixel : pixels) {
    ASSERT_TRUE(pixel == 0xC0000000u || pixel == 0xFFFFFFFFu);
    white += pixel == 0xFFFFFFFFu;
  }
  EXPECT_GT(white, 0);
  // The tenth cell: three dots of 2x2 at its foot, where "9" would be.
  const int left = 8 + 9 * 8;
  for (const int x : {0, 1, 3, 4, 6, 7}) {
    EXPECT_EQ(pixels[static_cast<std::size_t>((3 + 11) * width + left + x)], 0xFFFFFFFFu) << x;
  }
  EXPECT_EQ(pixels[static_cast<std::size_t>((3 + 11) * width + left + 2)], 0xC0000000u);
}

}  // namespace
