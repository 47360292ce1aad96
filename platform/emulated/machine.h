// The machine behind EmulatedPc: the devices of crtc.h,
// attribute_controller.h, sequencer.h, video_dac.h, pit.h, pic.h, keyboard.h
// and the BIOS of bios.h, the machine clock, and the scheduler that brings
// them up to it (scheduler.cpp), wired through the port table
// (port_table.cpp). Private to the machine's own sources.
//
// The clock (now) is the time of the next access. Every access first brings
// the machine's scheduled events up to that time (frame latches, the end of
// each frame's visible area with its call to the Host, keyboard bytes), then
// acts, then pays its cost. Blocking services advance the clock through the
// events to the moment they end.
#pragma once

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/emulated/dos/dos_whole_file.h"
#include "platform/emulated/dos/program_segment_prefix.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/emulated/music/silent_music_kit.h"
#include "platform/emulated/pc/bios.h"
#include "platform/emulated/pc/extended_memory.h"
#include "platform/emulated/pc/keyboard.h"
#include "platform/emulated/pc/pic.h"
#include "platform/emulated/pc/pit.h"
#include "platform/emulated/status_poll_skipper.h"
#include "platform/emulated/vga/attribute_controller.h"
#include "platform/emulated/vga/character_generator.h"
#include "platform/emulated/vga/crtc.h"
#include "platform/emulated/vga/frame_latch.h"
#include "platform/emulated/vga/sequencer.h"
#include "platform/emulated/vga/video_dac.h"

namespace platform::emulated {
namespace machine {

// Costs of the services in machine time.
constexpr uint64_t kBiosCallNs = 2000;
constexpr uint64_t kDosCallNs = 5000;
// Each glyph byte a font load writes into plane 2.
constexpr uint64_t kFontByteNs = 100;
// An XMS call, and each word an XMS move copies (about 20 MB/s, a 486's
// block move).
constexpr uint64_t kXmsCallNs = 2000;
constexpr uint64_t kXmsMoveWordNs = 100;

// A quick tap holds a key down for about 100 ms.
constexpr uint64_t kKeyTapNs = 100'000'000;

// Where the scan-out is between its events: before frame 0, in a frame's
// visible area, in its blanking before the vertical retrace, after it.
enum class ScanPhase { AwaitLatch, Visible, BeforeRetrace, AfterRetrace };

}  // namespace machine

struct EmulatedPc::Impl {
  explicit Impl(EmulatedPcConfig c)
      : config(std::move(c)),
        dos(config.dos),
        textMemory(kTextMemoryBytes, 0),
        extendedMemory(config.extendedMemoryKilobytes),
        statusPolls(config.portCostNs, config.skipUnchangedStatusPolls),
        bios({crtc, attribute, sequencer, miscOutput, dac, textMemory, glyphs}) {
    portCostNs = std::max<uint64_t>(config.portCostNs, 1);
    psp.commandTail = config.commandTail;
    if (config.musicKitFactory) {
      DosFileReader reader = [this](std::string_view name, std::size_t limit) {
        return readWholeDosFile(dos, name, limit);
      };
      musicKit = config.musicKitFactory(std::move(reader));
    }
    if (!musicKit) musicKit = std::make_unique<SilentMusicKit>();
    crtc.reset();
    attribute.reset();
    sequencer.reset();
    miscOutput.reset();
    dac.reset();
    pit.reset();
    pic.reset();
    bios.setMode(config.initialVideoMode);
    dac0 = Dac0Sampler(dac.entries()[0]);
  }

  EmulatedPcConfig config;
  DosFileSystem dos;
  std::unique_ptr<SampledMusicKit> musicKit;
  ProgramSegmentPrefix psp;
  Host* host = nullptr;
  bool inHost = false;
  EmulatedPc* owner = nullptr;

  // The clock, and the times of the next events as far as every access
  // checks them (see noteNextEvents).
  uint64_t now = 0;
  uint64_t portCostNs = 1000;
  uint64_t nextEventCacheNs = 0;  // no event is due before this time
  uint64_t skipLimitNs = 0;       // a skip of status polls stops here

  // The devices.
  std::vector<uint8_t> textMemory;
  CharacterGenerator glyphs;  // plane 2
  ExtendedMemory extendedMemory;
  CrtController crtc;
  AttributeController attribute;
  Sequencer sequencer;
  MiscOutputRegister miscOutput;
  VideoDac dac;
  Pit pit;
  InterruptController pic;
  KeyboardController keyboard;
  KeyBuffer keyBuffer;
  StatusPollSkipper statusPolls;
  VideoBios bios;
  BiosTickCounter ticks;
  uint64_t ticksUpdatedNs = 0;
  bool ctrlBreakPending = false;
  bool waitingForKey = false;

  // Frame scan-out.
  crt::BeamClock beam;
  uint64_t frameNo = 0;
  machine::ScanPhase phase = machine::ScanPhase::AwaitLatch;
  uint64_t frameEventNs = 0;  // frame 0's latch at time 0
  ScannedFrame scanned;
  Dac0Sampler dac0{DacEntry{}};

  // --- The scheduler (scheduler.cpp) ---

  uint64_t nextEventNs() const { return std::min(frameEventNs, keyboard.nextByteNs()); }
  uint64_t phaseEventNs() const;
  uint64_t nextVisibleEndNs() const;
  void runEventsUntil(uint64_t limit);
  void noteNextEvents();
  void catchUp() {
    if (now >= nextEventCacheNs) runEventsUntil(now);
  }
  void advanceTo(uint64_t t);
  void runFrameEvent();
  void showFrame();
  void latchFrame();
  void sampleVisibleDac0();
  void retime();
  void noteKeyboardByte(uint64_t first);
  void updateTicks();

  // --- The port table (port_table.cpp) ---

  uint8_t readPort(uint16_t port);
  void writePort(uint16_t port, uint8_t value);

  // A read of input status register 1 from `site` in the program.
  uint8_t readStatusPort(const void* site) {
    attribute.resetFlipFlop();
    return statusPolls.read(site, now, beam, skipLimitNs, [this] { catchUp(); });
  }

  // --- Services ---

  void serviceCall(uint64_t cost) {
    catchUp();
    statusPolls.otherAccess();
    now += cost;
  }
};

}  // namespace platform::emulated
