/*
 * Register storage behind an index: a data access reaches whichever register the last index write
 * picked, and the queries decode the stored values afresh at each call, so a write shows in the
 * next query.
 */
#include "platform/emulated/vga/sequencer.h"

#include "platform/emulated/vga/register_fields.h"
#include "platform/pc.h"

namespace platform::emulated {
namespace {

constexpr std::array<uint8_t, Sequencer::kRegisterCount> kMode3Registers{0x03, 0x00, 0x03, 0x00, 0x02};

}  // namespace

void Sequencer::reset() {
  loadMode3Registers();
  index_ = 0;
}

void Sequencer::loadMode3Registers() { registers_ = kMode3Registers; }

void Sequencer::writeData(uint8_t value) {
  // The index is stored unmasked, so this check keeps 05h and above from reaching past the array.
  if (index_ < kRegisterCount) registers_[index_] = value;
}

uint8_t Sequencer::readData() const { return index_ < kRegisterCount ? registers_[index_] : 0xFF; }

bool Sequencer::nineDotCharacters() const { return !field::EightNineDotClocks::on(registers_[kSequencerClockingMode]); }

uint8_t Sequencer::characterMapSelect() const { return registers_[kSequencerCharacterMapSelect]; }

bool MiscOutputRegister::clock28Mhz() const { return field::ClockSelect::bits(value_) != kMiscClock25Mhz; }

}  // namespace platform::emulated
