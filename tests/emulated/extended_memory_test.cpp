// The XMS driver's extended memory: blocks within the memory and handles it
// has, moves checked against the block as HIMEM.SYS checks them.
#include "platform/emulated/pc/extended_memory.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/emulated/emulated_pc.h"
#include "platform/pc.h"

namespace platform::emulated {
namespace {

// The tests follow extended memory from the bare pool up to the machine that serves it. Allocation
// takes kilobytes and a handle from fixed supplies, and freeing returns both. Moves name a handle
// and a byte offset, and are refused with a code that tells source from destination. Through
// EmulatedPc the same calls also advance the machine's clock.
TEST(ExtendedMemory, BlocksComeFromABoundedPoolAndGoBack) {
  ExtendedMemory xms(100, 2);
  uint16_t a = 0, b = 0, c = 0;
  ASSERT_EQ(xms.allocate(60, a), xms_error::kNone);
  EXPECT_EQ(xms.allocate(41, b), xms_error::kOutOfMemory);
  ASSERT_EQ(xms.allocate(40, b), xms_error::kNone);
  EXPECT_NE(a, b);
  EXPECT_EQ(xms.freeKilobytes(), 0u);
  // No memory is left, yet a request for 0 KiB fails for want of a handle: an empty block uses one
  // too, and both are taken.
  EXPECT_EQ(xms.allocate(0, c), xms_error::kOutOfHandles);
  ASSERT_EQ(xms.free(a), xms_error::kNone);
  EXPECT_EQ(xms.free(a), xms_error::kInvalidHandle);
  EXPECT_EQ(xms.free(0), xms_error::kInvalidHandle);
  EXPECT_EQ(xms.free(7), xms_error::kInvalidHandle);
  EXPECT_EQ(xms.freeKilobytes(), 60u);
  ASSERT_EQ(xms.allocate(60, c), xms_error::kNone);
}

TEST(ExtendedMemory, MovesAreCheckedAgainstTheBlock) {
  ExtendedMemory xms(64);
  uint16_t handle = 0;
  ASSERT_EQ(xms.allocate(1, handle), xms_error::kNone);
  const std::array<uint8_t, 4> cells{'A', 0x1F, 'B', 0x2E};
  // Offsets 1020 to 1023 are the last four bytes of the 1 KiB block, so this move just fits.
  ASSERT_EQ(xms.moveToBlock(cells, handle, 1020), xms_error::kNone);
  std::array<uint8_t, 4> back{};
  ASSERT_EQ(xms.moveFromBlock(handle, 1020, back), xms_error::kNone);
  EXPECT_EQ(back, cells);

  struct Case {
    const char* name;
    bool into;
    uint16_t handle;
    uint32_t offset;
    std::size_t length;
    uint8_t expected;
  };
  // A move may end exactly at the block's size: 1024 + 0 passes, while 1022 + 4 = 1026 does not.
  // Lengths must be even.
  const Case cases[] = {
      {"into: past the end", true, handle, 1022, 4, xms_error::kInvalidDestinationOffset},
      {"into: offset far past the end", true, handle, 0xFFFFFFF0u, 4, xms_error::kInvalidDestinationOffset},
      {"into: odd length", true, handle, 0, 3, xms_error::kInvalidLength},
      {"into: no such handle", true, 9, 0, 2, xms_error::kInvalidDestinationHandle},
      {"out of: past the end", false, handle, 1024, 2, xms_error::kInvalidSourceOffset},
      {"out of: odd length", false, handle, 0, 1, xms_error::kInvalidLength},
      {"out of: no such handle", false, 0, 0, 2, xms_error::kInvalidSourceHandle},
      {"nothing at the very end", false, handle, 1024, 0, xms_error::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 0xEE filler differs from the stored cells, so a refused write at 1022 that still copied
    // its first two bytes would show in the final read.
    std::vector<uint8_t> buffer(c.length, 0xEE);
    EXPECT_EQ(c.into ? xms.moveToBlock(buffer, c.handle, c.offset) : xms.moveFromBlock(c.handle, c.offset, buffer),
              c.expected);
  }
  // A refused move changes nothing.
  ASSERT_EQ(xms.moveFromBlock(handle, 1020, back), xms_error::kNone);
  EXPECT_EQ(back, cells);
}

TEST(ExtendedMemory, TheMachineServesItAndChargesForTheWordsMoved) {
  EmulatedPcConfig config;
  config.extendedMemoryKilobytes = 11 * 1024;
  EmulatedPc pc(config);
  uint16_t handle = 0;
  // A 65,535-row drawing of 80 columns: 10,240 KiB.
  ASSERT_EQ(pc.xmsAllocate(10240, handle), xms_error::kNone);
  uint16_t second = 0;
  // Of 11,264 KiB, 1,024 are left, one fewer than asked for.
  EXPECT_EQ(pc.xmsAllocate(1025, second), xms_error::kOutOfMemory);

  std::span<uint8_t> text = pc.textMemory();
  text[0] = 'X';
  text[1] = 0x4F;
  const uint64_t before = pc.nowNs();
  // The 160 bytes, one row of 80 cells, go to the very end of the block.
  ASSERT_EQ(pc.xmsMoveToBlock(text.first(160), handle, 10 * 1024 * 1024 - 160), xms_error::kNone);
  const uint64_t shortMove = pc.nowNs() - before;
  // The same offset with 1,600 bytes would run 1,440 past the end, so it is refused.
  ASSERT_EQ(pc.xmsMoveFromBlock(handle, 10 * 1024 * 1024 - 160, text.subspan(320, 1600)),
            xms_error::kInvalidSourceOffset);
  // Taken after the refused move, so the comparison times only the good one: ten times the bytes
  // must take longer than the short move.
  const uint64_t between = pc.nowNs();
  ASSERT_EQ(pc.xmsMoveFromBlock(handle, 10 * 1024 * 1024 - 1600, text.subspan(320, 1600)), xms_error::kNone);
  EXPECT_GT(pc.nowNs() - between, shortMove);
  // The read starts 1,440 bytes before the stored row, so that row arrives 1,440 bytes into the
  // target.
  EXPECT_EQ(text[320 + 1440], 'X');
  EXPECT_EQ(text[320 + 1441], 0x4F);
  EXPECT_EQ(pc.xmsFree(handle), xms_error::kNone);
  EXPECT_EQ(pc.xmsAllocate(11 * 1024, second), xms_error::kNone);
}

}  // namespace
}  // namespace platform::emulated
