// One field of a register: `kWidth` bits from bit `kShift`. A register's
// layout is then a list of named fields (register_fields.h) and the devices
// read and write them by name instead of masking bits in place.
#pragma once

#include <cstdint>
#include <type_traits>

namespace platform::emulated {

template <unsigned kShift, unsigned kWidth>
struct BitField {
  static_assert(kWidth > 0 && kShift + kWidth <= 32, "a field lies inside a 32-bit register");

  static constexpr unsigned shift = kShift;
  static constexpr unsigned width = kWidth;
  // The field's bits where the register holds them.
  static constexpr uint32_t mask = (kWidth == 32 ? ~0u : (1u << kWidth) - 1) << kShift;

  // The field's value, moved down to bit 0.
  template <typename T>
  static constexpr T get(T value) {
    static_assert(std::is_unsigned_v<T>);
    return static_cast<T>((value & mask) >> kShift);
  }
  // The field's bits in place, the others clear.
  template <typename T>
  static constexpr T bits(T value) {
    static_assert(std::is_unsigned_v<T>);
    return static_cast<T>(value & mask);
  }
  // `value` with the field replaced by the low bits of `field`.
  template <typename T>
  static constexpr T set(T value, uint32_t field) {
    static_assert(std::is_unsigned_v<T>);
    return static_cast<T>((value & ~mask) | ((field << kShift) & mask));
  }
  // For a one-bit field: whether it is set.
  template <typename T>
  static constexpr bool on(T value) {
    static_assert(kWidth == 1, "on() is for flags");
    return (value & mask) != 0;
  }
};

}  // namespace platform::emulated
