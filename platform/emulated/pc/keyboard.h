// The keyboard side of the PC: the 8042 controller's data port (60h) with
// the bytes the keyboard is still sending, and the BIOS keyboard buffer.
//
// Emulated: the keyboard's serial line, one byte about every millisecond;
// each byte replaces the one in port 60h when it arrives (a program that
// reads the port late sees only the last one); the BIOS's INT 9 handler,
// which stores the key's buffer entry when its make code arrives and, for
// Ctrl-Break, empties the buffer, raises INT 1Bh and stores 0000h. The
// buffer at 0040:001Eh: 16 words in a ring whose head and tail are equal
// when it is empty, so it holds 15 keys; a key arriving when it is full is
// dropped (the BIOS beeps). The INT 16h AH=00h/01h services pass over the
// entries only the enhanced services return (scan codes 85h and up: F11,
// F12 and their shifted forms).
//
// Not emulated: the 8042's status and command port (64h), its output buffer
// full flag and IRQ 1 (the BIOS handler runs when the byte arrives), the
// shift-state flags, typematic repeat, the keyboard's commands and LEDs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <limits>
#include <optional>

namespace platform::emulated {

// One key as the keyboard and the BIOS see it.
struct KeyEvent {
  uint8_t scanCode = 0;   // set-1 make code (bit 7 clear)
  bool extended = false;  // sent with an E0h prefix (grey cursor keys)
  uint16_t biosCode = 0;  // the BIOS buffer entry, (scan << 8) | character; 0 for none
};

enum class KeyAction { None, StoreEntry, CtrlBreak };

// One byte on the keyboard's line, with what the BIOS does when it arrives.
struct KeyboardByte {
  uint64_t time = 0;
  uint8_t byte = 0;
  KeyAction action = KeyAction::None;
  uint16_t entry = 0;
};

class KeyBuffer {
 public:
  static constexpr std::size_t kWords = 16;

  void clear() { head_ = tail_ = 0; }
  // False when the buffer is full and the entry is dropped.
  bool store(uint16_t entry);
  // The next entry for INT 16h AH=00h (take) or AH=01h (peek).
  std::optional<uint16_t> next(bool take);

 private:
  std::array<uint16_t, kWords> words_{};
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
};

class KeyboardController {
 public:
  // A keyboard sends one byte about every millisecond.
  static constexpr uint64_t kByteNs = 1'000'000;
  // The program was started from the DOS prompt: the last byte the keyboard
  // sent is the release of Enter.
  static constexpr uint8_t kEnterBreakCode = 0x9C;

  uint8_t readData() const { return data_; }  // port 60h

  // Queues `bytes` one kByteNs apart from `earliest`, after the bytes still
  // on the line; returns the time of the first byte due.
  uint64_t schedule(std::initializer_list<KeyboardByte> bytes, uint64_t earliest);
  bool idle() const { return line_.empty(); }
  uint64_t nextByteNs() const { return line_.empty() ? std::numeric_limits<uint64_t>::max() : line_.front().time; }
  uint64_t lastByteNs() const { return line_.empty() ? 0 : line_.back().time; }
  // The bytes of a key's press (its make code, after E0h for an extended
  // key; the BIOS stores its entry), of its release (the break code), and of
  // Ctrl-Break (Ctrl down, Break - E0h 46h - down and up, Ctrl up; the BIOS
  // acts on the Break make code). Each returns the time of the first byte due.
  uint64_t press(const KeyEvent& key, uint64_t earliest);
  uint64_t release(const KeyEvent& key, uint64_t earliest);
  uint64_t ctrlBreak(uint64_t earliest);
  // The next byte arrives: port 60h shows it; the BIOS acts on it.
  void deliver(KeyBuffer& buffer, bool& ctrlBreak);

 private:
  std::deque<KeyboardByte> line_;
  uint8_t data_ = kEnterBreakCode;
};

}  // namespace platform::emulated
