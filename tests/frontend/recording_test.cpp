/*
 * Checks what a recording writes: the text line logged for a frame, the number of audio samples
 * due in each frame, and a WAV file. wavHeader is tested by itself first and then serves as the
 * reference for the file that WavWriter streams out through open, append and close.
 */
#include "frontend/recording.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace frontend {
namespace {

TEST(FrameLogTest, LineHoldsRegistersAndFirstLineDac0) {
  platform::emulated::ScannedFrame frame;
  frame.startAddress = 65535;
  frame.presetRowScan = 15;
  frame.dac0[0] = {63, 0, 7};
  frame.dac0[1] = {1, 2, 3};  // later lines are not logged
  // A frame with nothing set shows the defaults that are not zero: a panning of 8 and a row offset
  // of 40, the last two fields.
  EXPECT_EQ(frameLogLine(0, platform::emulated::ScannedFrame{}), "0 0 0 0 0 0 8 40\n");
  frame.horizontalPanning = 3;
  frame.rowOffset = 255;
  EXPECT_EQ(frameLogLine(12345, frame), "12345 65535 15 63 0 7 3 255\n");
}

TEST(AudioClockTest, FramesCarryTheirFractions) {
  // 48000 Hz over 70.0863 frames a second: 684 or 685 samples a frame, and
  // after any number of frames exactly the rounded-down total.
  AudioClock clock;
  uint64_t total = 0;
  for (uint64_t frame = 1; frame <= 200000; ++frame) {
    const std::size_t samples = clock.nextFrameSamples();
    ASSERT_TRUE(samples == 684 || samples == 685) << frame;
    total += samples;
    if (frame % 7001 == 0 || frame == 200000) {
      // One frame is 900 * 449 dots at 28322000 dots a second, or about 684.87 samples. The total
      // is thus 684 after one frame and 1369 after two, which makes the second frame 685 long.
      ASSERT_EQ(total, frame * 900 * 449 * 48000 / 28322000) << frame;
    }
  }
  EXPECT_EQ(clock.framesCounted(), 200000u);
}

TEST(WavTest, HeaderDescribes16BitMonoPcm) {
  const auto h = wavHeader(1000, 48000);
  auto u32 = [&](int at) {
    return uint32_t{h[at]} | uint32_t{h[at + 1]} << 8 | uint32_t{h[at + 2]} << 16 | uint32_t{h[at + 3]} << 24;
  };
  auto u16 = [&](int at) { return uint16_t(h[at] | h[at + 1] << 8); };
  EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
  // Counts what follows the first 8 bytes: the other 36 of the 44 header bytes and 1000 samples of
  // 2 bytes.
  EXPECT_EQ(u32(4), 36u + 2000u);
  EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u16(20), 1);  // PCM
  EXPECT_EQ(u16(22), 1);  // mono
  EXPECT_EQ(u32(24), 48000u);
  EXPECT_EQ(u32(28), 96000u);
  EXPECT_EQ(u16(32), 2);
  EXPECT_EQ(u16(34), 16);
  EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 40), "data");
  EXPECT_EQ(u32(40), 2000u);
}

TEST(WavTest, WriterStreamsSamplesAndFinishesTheHeader) {
  const auto path = test_support::makeTempFolder("writer_test") / "writer_test.wav";
  {
    WavWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path, 48000, error)) << error;
    std::vector<int16_t> samples(5000);
    // The last values leave the int16_t range and wrap: 4999 * 13 - 30000 is 34987, stored as
    // -30549. The expectation for the last sample makes the same conversion.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 13 - 30000);
    writer.append(std::span<const int16_t>(samples).first(1234));
    writer.append(std::span<const int16_t>(samples).subspan(1234));
    EXPECT_TRUE(writer.close());
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(bytes.size(), 44u + 10000u);
  const auto header = wavHeader(5000, 48000);
  // open is not told the sample count, so the sizes in the header have to be put in later for this
  // to match.
  EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
  // Little-endian samples, negative ones included.
  EXPECT_EQ(int16_t(bytes[44] | bytes[45] << 8), -30000);
  EXPECT_EQ(int16_t(bytes[44 + 2 * 4999] | bytes[45 + 2 * 4999] << 8), int16_t(4999 * 13 - 30000));
  std::filesystem::remove_all(path.parent_path());
}

TEST(WavTest, OpenFailsForAFolderThatIsNotThere) {
  WavWriter writer;
  std::string error;
  EXPECT_FALSE(writer.open("/nonexistent-folder/x.wav", 48000, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace frontend
