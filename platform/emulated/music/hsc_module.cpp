// The check of an HSC-Tracker module before it goes to AdPlug's player:
// every order entry, note and position jump within what the player reads.
#include <optional>
#include <span>
#include <cstdint>
#include <string>

#include "platform/emulated/music/music_kit.h"

namespace platform::emulated {
namespace {

constexpr uint8_t kOrderEnd = 0xFF;       // end of the song: play again from entry 0
constexpr uint8_t kOrderJumpFlag = 0x80;  // 80h + n: go on at order entry n
constexpr uint8_t kNoteKeyOff = 0x7F;
constexpr uint8_t kNoteInstrument = 0x80;  // the effect byte names the instrument
constexpr uint8_t kHighestNote = 96;       // eight octaves: the OPL's block 0-7
constexpr uint8_t kEffectPositionJump = 0xD0;

// Where the order list stops: the index of its end mark or jump, with the
// problem when it has none or a bad entry.
struct OrderScan {
  std::size_t end = 0;
  std::optional<std::string> problem;
};

OrderScan scanOrders(std::span<const uint8_t> orders, std::size_t patterns) {
  for (std::size_t i = 0; i < orders.size(); ++i) {
    const uint8_t entry = orders[i];
    if (entry == kOrderEnd || (entry & kOrderJumpFlag) != 0) {
      if (i == 0) return {0, "the order list is empty"};
      if (entry != kOrderEnd) {
        const std::size_t target = entry & ~kOrderJumpFlag;
        if (target >= i) return {i, "order entry " + std::to_string(i) + " jumps forward"};
      }
      return {i, std::nullopt};
    }
    if (entry >= patterns) {
      return {i, "order entry " + std::to_string(i) + " names pattern " + std::to_string(entry) + " of " +
                     std::to_string(patterns)};
    }
  }
  return {orders.size(), "the order list has no end mark"};
}

}  // namespace

std::optional<std::string> hscModuleProblem(std::span<const uint8_t> module) {
  if (module.size() < kHscHeaderBytes + kHscPatternBytes) {
    return "the module is " + std::to_string(module.size()) + " bytes, too short";
  }
  if (module.size() > kMaxHscModuleBytes) {
    return "the module is " + std::to_string(module.size()) + " bytes, more than " + std::to_string(kMaxHscModuleBytes);
  }
  if ((module.size() - kHscHeaderBytes) % kHscPatternBytes != 0) {
    return "the module's size is not a whole number of patterns";
  }
  const std::size_t patterns = (module.size() - kHscHeaderBytes) / kHscPatternBytes;
  const auto orders = module.subspan(kHscInstrumentCount * kHscInstrumentBytes, kHscOrderBytes);
  const OrderScan scan = scanOrders(orders, patterns);
  if (scan.problem) return scan.problem;

  for (std::size_t p = 0; p < patterns; ++p) {
    const auto pattern = module.subspan(kHscHeaderBytes + p * kHscPatternBytes, kHscPatternBytes);
    for (std::size_t cell = 0; cell < kHscRows * kHscChannels; ++cell) {
      const uint8_t note = pattern[2 * cell];
      const uint8_t effect = pattern[2 * cell + 1];
      const auto where = [&] {
        return "pattern " + std::to_string(p) + " row " + std::to_string(cell / kHscChannels) + " channel " +
               std::to_string(cell % kHscChannels);
      };
      if ((note & kNoteInstrument) != 0) {
        if (note != kNoteInstrument || effect >= kHscInstrumentCount) {
          return where() + ": bad instrument change";
        }
        continue;
      }
      if (note > kHighestNote && note != kNoteKeyOff) return where() + ": bad note";
      // The player goes on after the entry that a position jump names.
      if ((effect & 0xF0) == kEffectPositionJump && (effect & 0x0Fu) + 1 >= scan.end) {
        return where() + ": position jump past the order list";
      }
    }
  }
  return std::nullopt;
}

}  // namespace platform::emulated
