// The port table: which device each I/O port decodes to, for reads and for
// writes. Only the 10-bit addresses of the ports that the programs use are
// decoded, in full (no aliases); the colour addresses of the VGA (3Dxh) only,
// with the miscellaneous output register's I/O address select taken as set.
// Ports nobody answers read as FFh, as an open ISA bus does, and ignore
// writes.
#include "platform/emulated/machine.h"

namespace platform::emulated {

// clang-format off
uint8_t EmulatedPc::Impl::readPort(uint16_t port) {
  switch (port) {
    case kInputStatusPort:       return readStatusPort(nullptr);     // 3DAh -> input status 1; resets the 3C0h flip-flop
    case kCrtcIndexPort:         return crtc.readIndex();            // 3D4h -> CRTC index
    case kCrtcDataPort:          return crtc.readData();             // 3D5h -> CRTC data at the index
    case kAttributePort:         return attribute.readIndex();       // 3C0h -> attribute index (with palette enable)
    case kAttributeDataReadPort: return attribute.readData();        // 3C1h -> attribute data at the index
    case kSequencerIndexPort:    return sequencer.readIndex();       // 3C4h -> sequencer index
    case kSequencerDataPort:     return sequencer.readData();        // 3C5h -> sequencer data at the index
    case kMiscOutputReadPort:    return miscOutput.read();           // 3CCh -> miscellaneous output
    case kDacWriteIndexPort:     return dac.readWriteIndex();        // 3C8h -> DAC write index
    case kDacReadIndexPort:      return dac.readState();             // 3C7h -> DAC state (reading or writing)
    case kDacDataPort:           return dac.readData();              // 3C9h -> DAC data at the read index
    case kPicMaskPort:           return pic.readMask();              // 21h  -> 8259 interrupt mask
    case kKeyboardDataPort:      return keyboard.readData();         // 60h  -> 8042 output buffer
    case kSpeakerControlPort:    return pit.readSpeakerControl(now); // 61h  -> speaker gate and data, channel 2 out
    default:                     return 0xFF;                        // anything else -> nobody: the open bus
  }
}

void EmulatedPc::Impl::writePort(uint16_t port, uint8_t value) {
  switch (port) {
    case kCrtcIndexPort:       crtc.writeIndex(value); break;                   // 3D4h -> CRTC index
    case kCrtcDataPort:        crtc.writeData(value); break;                    // 3D5h -> CRTC data at the index
    case kAttributePort:       attribute.write(value); break;                   // 3C0h -> attribute index or data
    case kSequencerIndexPort:  sequencer.writeIndex(value); break;              // 3C4h -> sequencer index
    case kSequencerDataPort:   sequencer.writeData(value); retime(); break;     // 3C5h -> sequencer data; dot clock
    case kMiscOutputWritePort: miscOutput.write(value); retime(); break;        // 3C2h -> miscellaneous output; clock
    case kDacWriteIndexPort:   dac.writeWriteIndex(value); break;               // 3C8h -> DAC write index
    case kDacReadIndexPort:    dac.writeReadIndex(value); break;                // 3C7h -> DAC read index
    case kDacDataPort:                                                          // 3C9h -> DAC data; entry 0 per line
      if (dac.writeData(value) == 0) dac0.recordWrite(beam.dotAt(now) / crt::kDotsPerLine, dac.entries()[0]);
      break;
    case kPicMaskPort:         updateTicks(); ticks.add(pic.writeMask(value)); break;  // 21h -> 8259 mask; IRQ 0
    case kPitCommandPort:      pit.writeCommand(value); break;                  // 43h  -> 8253 mode/command
    case kPitChannel2Port:     pit.writeChannel2(value); break;                 // 42h  -> 8253 channel 2 divisor
    case kSpeakerControlPort:  pit.writeSpeakerControl(value); break;           // 61h  -> speaker gate and data
    default:                   break;                                           // anything else -> nobody
  }
}
// clang-format on

}  // namespace platform::emulated
