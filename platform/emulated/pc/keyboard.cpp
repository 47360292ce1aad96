/*
 * Queues the scan-code bytes of key presses, releases and Ctrl-Break with their arrival times,
 * then hands them over one at a time. press, release and ctrlBreak build byte sequences and pass
 * them to schedule, which appends them to the line; deliver takes the front byte, shows it as port
 * data and applies its action to the KeyBuffer passed in. The caller must see that a byte is
 * queued before calling deliver.
 */
#include "platform/emulated/pc/keyboard.h"

#include <algorithm>

namespace platform::emulated {
namespace {

constexpr uint8_t kFirstEnhancedOnlyScanCode = 0x85;
constexpr uint8_t kExtendedPrefix = 0xE0;
constexpr uint8_t kBreakBit = 0x80;
constexpr uint8_t kCtrlScanCode = 0x1D;
constexpr uint8_t kPauseBreakScanCode = 0x46;  // sent with E0h while Ctrl is down: Break

bool enhancedOnly(uint16_t entry) { return (entry >> 8) >= kFirstEnhancedOnlyScanCode; }

}  // namespace

bool KeyBuffer::store(uint16_t entry) {
  const std::size_t next = (tail_ + 1) % kWords;
  // One slot stays free so that equal indices mean only empty: with head 0 and tail 15 the next
  // tail is 0, and the entry is refused.
  if (next == head_) return false;
  words_[tail_] = entry;
  tail_ = next;
  return true;
}

std::optional<uint16_t> KeyBuffer::next(bool take) {
  while (head_ != tail_) {
    const uint16_t entry = words_[head_];
    // Skipped entries are removed even on a peek, so a following take returns the entry just seen.
    if (enhancedOnly(entry)) {
      head_ = (head_ + 1) % kWords;
      continue;
    }
    if (take) head_ = (head_ + 1) % kWords;
    return entry;
  }
  return std::nullopt;
}

uint64_t KeyboardController::schedule(std::initializer_list<KeyboardByte> bytes, uint64_t earliest) {
  uint64_t t = earliest;
  // A line still busy pushes the start back: last byte due at 5,000,000 and earliest 5,200,000
  // give 6,000,000.
  if (!line_.empty()) t = std::max(t, line_.back().time + kByteNs);
  for (KeyboardByte b : bytes) {
    b.time = t;
    line_.push_back(b);
    t += kByteNs;
  }
  return nextByteNs();
}

uint64_t KeyboardController::press(const KeyEvent& key, uint64_t earliest) {
  const uint8_t make = key.scanCode & 0x7F;
  const KeyAction action = key.biosCode != 0 ? KeyAction::StoreEntry : KeyAction::None;
  if (!key.extended) return schedule({{0, make, action, key.biosCode}}, earliest);
  return schedule({{0, kExtendedPrefix, KeyAction::None, 0}, {0, make, action, key.biosCode}}, earliest);
}

uint64_t KeyboardController::release(const KeyEvent& key, uint64_t earliest) {
  const auto breakCode = static_cast<uint8_t>(key.scanCode | kBreakBit);
  if (!key.extended) return schedule({{0, breakCode, KeyAction::None, 0}}, earliest);
  return schedule({{0, kExtendedPrefix, KeyAction::None, 0}, {0, breakCode, KeyAction::None, 0}}, earliest);
}

uint64_t KeyboardController::ctrlBreak(uint64_t earliest) {
  return schedule({{0, kCtrlScanCode, KeyAction::None, 0},
                   {0, kExtendedPrefix, KeyAction::None, 0},
                   {0, kPauseBreakScanCode, KeyAction::CtrlBreak, 0},
                   {0, kExtendedPrefix, KeyAction::None, 0},
                   {0, static_cast<uint8_t>(kPauseBreakScanCode | kBreakBit), KeyAction::None, 0},
                   {0, static_cast<uint8_t>(kCtrlScanCode | kBreakBit), KeyAction::None, 0}},
                  earliest);
}

void KeyboardController::deliver(KeyBuffer& buffer, bool& ctrlBreak) {
  const KeyboardByte b = line_.front();
  line_.pop_front();
  data_ = b.byte;
  switch (b.action) {
    case KeyAction::None: break;
    case KeyAction::StoreEntry: buffer.store(b.entry); break;
    case KeyAction::CtrlBreak:
      // Emptying first guarantees room for the 0000h entry and makes it the next one read.
      buffer.clear();
      ctrlBreak = true;
      buffer.store(0x0000);
      break;
  }
}

}  // namespace platform::emulated
