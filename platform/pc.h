// The one interface through which the programs' logic reaches the PC.
//
// Everything the DOS programs touch is here, at the level at which a real
// mode program touches it: I/O ports, the colour text memory, the BIOS video
// and keyboard services, the BIOS tick count, the DOS file and directory
// services, program exit and the music kit. The logic calls these the way a
// DOS program would (a CRT controller write is `outw(kCrtcIndexPort, index |
// value << 8)`, a retrace wait is a loop on `inb(kInputStatusPort)`), so that
// it reads like the hardware documentation and tests can hold it to exact
// register values.
//
// What a real PC has no part in (a notice, a title, a hint for the user)
// goes to the host beside it (platform/host.h).
//
// The implementation is chosen when a program is put together: the emulated
// PC of platform/emulated for the real programs, the same emulated PC (or a
// recording wrapper around it) in tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// ---------------------------------------------------------------------------
// Ports and registers
// ---------------------------------------------------------------------------

inline constexpr uint16_t kPicMaskPort = 0x21;             // 8259 interrupt mask register
inline constexpr uint16_t kPitChannel2Port = 0x42;         // 8253 channel 2 (speaker) divisor
inline constexpr uint16_t kPitCommandPort = 0x43;          // 8253 mode/command register
inline constexpr uint16_t kKeyboardDataPort = 0x60;        // 8042 output buffer: last scan code
inline constexpr uint16_t kSpeakerControlPort = 0x61;      // bit 0 gate channel 2, bit 1 speaker data
inline constexpr uint16_t kAttributePort = 0x3C0;          // attribute controller index, then data
inline constexpr uint16_t kAttributeDataReadPort = 0x3C1;  // attribute controller data read
inline constexpr uint16_t kMiscOutputWritePort = 0x3C2;    // miscellaneous output register (write)
inline constexpr uint16_t kSequencerIndexPort = 0x3C4;     // sequencer address
inline constexpr uint16_t kSequencerDataPort = 0x3C5;      // sequencer data
inline constexpr uint16_t kDacReadIndexPort = 0x3C7;       // DAC read address (write); DAC state (read)
inline constexpr uint16_t kDacWriteIndexPort = 0x3C8;      // DAC write address
inline constexpr uint16_t kDacDataPort = 0x3C9;            // DAC data, red, green, blue in turn
inline constexpr uint16_t kMiscOutputReadPort = 0x3CC;     // miscellaneous output register (read)
inline constexpr uint16_t kCrtcIndexPort = 0x3D4;          // CRT controller address (colour)
inline constexpr uint16_t kCrtcDataPort = 0x3D5;           // CRT controller data (colour)
inline constexpr uint16_t kInputStatusPort = 0x3DA;        // input status register 1 (colour)

// CRT controller register indices.
inline constexpr uint8_t kCrtcPresetRowScan = 0x08;
inline constexpr uint8_t kCrtcMaxScanLine = 0x09;
inline constexpr uint8_t kCrtcCursorStart = 0x0A;
inline constexpr uint8_t kCrtcCursorEnd = 0x0B;
inline constexpr uint8_t kCrtcStartAddressHigh = 0x0C;
inline constexpr uint8_t kCrtcStartAddressLow = 0x0D;
inline constexpr uint8_t kCrtcCursorLocationHigh = 0x0E;
inline constexpr uint8_t kCrtcCursorLocationLow = 0x0F;
inline constexpr uint8_t kCrtcVerticalRetraceEnd = 0x11;  // bit 7 protects registers 0-7
inline constexpr uint8_t kCrtcOffset = 0x13;              // row width in memory, in words

// Attribute controller register indices (written to kAttributePort with the
// palette address source bit, 20h, set for normal display).
inline constexpr uint8_t kAttributePaletteSourceBit = 0x20;
inline constexpr uint8_t kAttributeModeControl = 0x10;  // bit 3: blink enable
inline constexpr uint8_t kAttributeOverscanColour = 0x11;
inline constexpr uint8_t kAttributeColourPlaneEnable = 0x12;
inline constexpr uint8_t kAttributeHorizontalPanning = 0x13;
inline constexpr uint8_t kAttributeColourSelect = 0x14;
inline constexpr uint8_t kAttributeBlinkEnableBit = 0x08;

// Sequencer register indices.
inline constexpr uint8_t kSequencerClockingMode = 0x01;  // bit 0: 8-dot characters
inline constexpr uint8_t kSequencerEightDotBit = 0x01;
inline constexpr uint8_t kSequencerCharacterMapSelect = 0x03;  // map A bits 5, 3-2; map B bits 4, 1-0

// Miscellaneous output bits 2-3: the dot clock (00b 25.175 MHz, 01b 28.322 MHz).
inline constexpr uint8_t kMiscClockSelectMask = 0x0C;
inline constexpr uint8_t kMiscClock25Mhz = 0x00;
inline constexpr uint8_t kMiscClock28Mhz = 0x04;

// Input status register 1 bits.
inline constexpr uint8_t kStatusDisplayDisabled = 0x01;  // horizontal or vertical blanking
inline constexpr uint8_t kStatusVerticalRetrace = 0x08;

// Speaker control (port 61h) bits.
inline constexpr uint8_t kSpeakerGate = 0x01;
inline constexpr uint8_t kSpeakerData = 0x02;

// PIT command for channel 2, lobyte/hibyte, mode 3 (square wave), binary.
inline constexpr uint8_t kPitChannel2SquareWave = 0xB6;
inline constexpr uint32_t kPitClockHz = 1193182;  // the PIT's input clock, 1.193182 MHz

// The BIOS's font loads (INT 10h AH=11h, AL): the 1xh forms recalculate the
// rows for the font's height.
inline constexpr uint8_t kBiosFontUser = 0x00;
inline constexpr uint8_t kBiosRomFont8x14 = 0x01;
inline constexpr uint8_t kBiosRomFont8x8 = 0x02;
inline constexpr uint8_t kBiosRomFont8x16 = 0x04;
inline constexpr uint8_t kBiosFontRecalculate = 0x10;
// AH=12h BL=30h: AL for the scan lines of the next mode set.
inline constexpr uint8_t kBiosScanLines350 = 0x01;
inline constexpr uint8_t kBiosScanLines400 = 0x02;
inline constexpr uint8_t kBiosFunctionSupported = 0x12;

// ---------------------------------------------------------------------------
// Text memory
// ---------------------------------------------------------------------------

// The adapter's text memory as planes 0 and 1 hold it: 64 Ki cells of
// character byte then attribute byte. The processor's window at B800h is the
// first 32 KiB of it; the CRT controller scans the whole of it, so canvas rows
// beyond the window live in the same array at the offsets that the start
// address reaches.
inline constexpr std::size_t kTextMemoryBytes = 131072;
inline constexpr std::size_t kCpuWindowBytes = 32768;
inline constexpr uint16_t kColourTextSegment = 0xB800;
inline constexpr std::size_t kScreenImageBytes = 4000;  // 80 x 25 cells

// ---------------------------------------------------------------------------
// Extended memory
// ---------------------------------------------------------------------------

// The extended memory services of an XMS driver (HIMEM.SYS), reached through
// its entry point: allocate a block (function 09h, the size in KiB), move
// bytes between a block and memory the processor addresses in real mode
// (function 0Bh with handle 0 on that side: a buffer of the program's, or the
// colour text memory), free the block (0Ah). A block's contents are undefined
// until written, as a real driver leaves them. Errors are the driver's BL
// codes; 0 is success.
namespace xms_error {
inline constexpr uint8_t kNone = 0;
inline constexpr uint8_t kOutOfMemory = 0xA0;   // all extended memory is allocated
inline constexpr uint8_t kOutOfHandles = 0xA1;  // all handles are in use
inline constexpr uint8_t kInvalidHandle = 0xA2;
inline constexpr uint8_t kInvalidSourceHandle = 0xA3;
inline constexpr uint8_t kInvalidSourceOffset = 0xA4;  // source offset + length past the block
inline constexpr uint8_t kInvalidDestinationHandle = 0xA5;
inline constexpr uint8_t kInvalidDestinationOffset = 0xA6;
inline constexpr uint8_t kInvalidLength = 0xA7;  // an odd length: moves are of whole words
}  // namespace xms_error

// ---------------------------------------------------------------------------
// DOS
// ---------------------------------------------------------------------------

// DOS error codes as the INT 21h services return them, plus the codes that
// the programs' run-time adds (short read, file not open, critical errors).
namespace dos_error {
inline constexpr uint16_t kNone = 0;
inline constexpr uint16_t kInvalidFunction = 1;
inline constexpr uint16_t kFileNotFound = 2;
inline constexpr uint16_t kPathNotFound = 3;
inline constexpr uint16_t kTooManyOpenFiles = 4;
inline constexpr uint16_t kAccessDenied = 5;
inline constexpr uint16_t kInvalidHandle = 6;
inline constexpr uint16_t kInvalidAccessCode = 12;
inline constexpr uint16_t kInvalidDrive = 15;
inline constexpr uint16_t kNoMoreFiles = 18;
inline constexpr uint16_t kShortRead = 100;      // run-time: fewer bytes read than asked
inline constexpr uint16_t kFileNotOpen = 103;    // run-time: close of a file that never opened
inline constexpr uint16_t kCriticalBase = 150;   // 150 + critical error number
inline constexpr uint16_t kDriveNotReady = 152;  // 150 + 2
}  // namespace dos_error

// File attribute bits.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolume = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

// Open access modes (INT 21h AH=3Dh, AL bits 0-2).
inline constexpr uint8_t kOpenRead = 0;
inline constexpr uint8_t kOpenWrite = 1;
inline constexpr uint8_t kOpenReadWrite = 2;

// Seek origins (INT 21h AH=42h, AL).
inline constexpr uint8_t kSeekFromStart = 0;
inline constexpr uint8_t kSeekFromCurrent = 1;
inline constexpr uint8_t kSeekFromEnd = 2;

// The disk transfer area that find-first fills and find-next reads: DOS's own
// 21 bytes of search state, then what the caller sees.
struct DosSearchRecord {
  std::array<uint8_t, 21> reserved{};
  uint8_t attribute = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t size = 0;
  std::array<char, 13> name{};  // 8.3 name, upper case, NUL-terminated
};

// INT 21h AH=36h results: AX sectors per cluster (FFFFh for a drive DOS
// rejects), BX free clusters, CX bytes per sector, DX total clusters.
struct DosDiskSpace {
  uint16_t ax = 0xFFFF;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
};

// ---------------------------------------------------------------------------
// Program exit
// ---------------------------------------------------------------------------

// Thrown by Pc::exitProgram so that the program's stack unwinds to the
// runner that started it, which turns it into the process exit code. The
// logic never catches it.
struct ProgramExit {
  uint8_t code = 0;
};

// ---------------------------------------------------------------------------
// Music kit
// ---------------------------------------------------------------------------

// The background music player: an HSC-Tracker module played on the AdLib
// from the timer interrupt. The operations and what the program relies on
// in each; the player's inner working is the implementation's.
class MusicKit {
 public:
  virtual ~MusicKit() = default;
  // Reads the whole module file into a block of its own; false when the file
  // cannot be opened, is larger than the kit accepts, or is not a module.
  virtual bool load(std::string_view fileName) = 0;
  // Starts playing the loaded module in the background; nothing without one.
  virtual void start() = 0;
  // Returns at once; from the next timer ticks on the volume goes down step
  // by step until the music is silent.
  virtual void fade() = 0;
  // Ends the playing and silences the card; nothing when nothing plays.
  virtual void stop() = 0;
  // Returns at once; the music goes quiet and stays where it is, as when
  // the timer hook skips the player, until resume() (while a tune plays on
  // the speaker). Nothing when nothing plays or it is paused already.
  virtual void pause() = 0;
  // Plays on from where pause() left it; nothing when it is not paused.
  virtual void resume() = 0;
  // Releases the module's block; nothing when none was loaded.
  virtual void free() = 0;
};

// ---------------------------------------------------------------------------
// The PC
// ---------------------------------------------------------------------------

class Pc {
 public:
  virtual ~Pc() = default;

  // --- I/O ports. Every access costs a fixed amount of machine time. ---
  virtual uint8_t inb(uint16_t port) = 0;
  virtual void outb(uint16_t port, uint8_t value) = 0;
  // A 16-bit OUT: the low byte to `port`, the high byte to `port + 1`.
  virtual void outw(uint16_t port, uint16_t value) = 0;

  // --- Colour text memory, kTextMemoryBytes long. Plain memory stores. ---
  virtual std::span<uint8_t> textMemory() = 0;

  // --- BIOS video services (INT 10h). Rows and columns are 0-based. ---
  virtual uint8_t biosGetVideoMode() = 0;                                             // AH=0Fh, AL
  virtual void biosSetVideoMode(uint8_t mode) = 0;                                    // AH=00h
  virtual void biosSetCursorShape(uint16_t cx) = 0;                                   // AH=01h
  virtual void biosSetCursorPosition(uint8_t page, uint8_t row, uint8_t column) = 0;  // AH=02h
  // AH=03h: DH row, DL column, returned as (row << 8) | column.
  virtual uint16_t biosGetCursorPosition(uint8_t page) = 0;
  // AH=06h: scroll the window up by `lines` (0 clears it), filling with
  // blanks in `attribute`.
  virtual void biosScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                            uint8_t right) = 0;
  // AH=08h: the cell under the cursor as (attribute << 8) | character.
  virtual uint16_t biosReadCharacterAndAttribute(uint8_t page) = 0;
  // AX=1130h: DL, the number of text rows minus one (0 on old BIOSes).
  virtual uint8_t biosFontRowsMinusOne() = 0;
  // AX=1130h: CX, the bytes a character of the font in use (its cell height).
  virtual uint16_t biosFontCharacterHeight() = 0;
  // AX=1100h (AL=00h) / 1110h (AL=10h): CX glyphs of BH bytes each from ES:BP
  // (`glyphs`) into character map BL from glyph DX; 1110h then recalculates
  // the rows for the font's height.
  virtual void biosLoadUserFont(uint8_t al, std::span<const uint8_t> glyphs, uint16_t cx, uint16_t dx, uint8_t bl,
                                uint8_t bh) = 0;
  // AX=11xxh with AL a kBiosRomFont value (plus kBiosFontRecalculate): one of
  // the ROM's fonts into character map BL.
  virtual void biosLoadRomFont(uint8_t al, uint8_t bl) = 0;
  // AX=1103h: BL into the sequencer's character map select.
  virtual void biosSetCharacterMapSelect(uint8_t bl) = 0;
  // AH=12h BL=30h: AL=01h 350, 02h 400 scan lines from the next mode set;
  // returns AL, 12h when the BIOS took it.
  virtual uint8_t biosSelectScanLines(uint8_t al) = 0;
  // AX=1003h: BL=0 gives attribute bit 7 to the background (16 background
  // colours), BL=1 makes it blink.
  virtual void biosSetBlinkEnable(uint8_t bl) = 0;

  // --- BIOS keyboard services (INT 16h). ---
  // AH=00h: waits for a key; (scan code << 8) | character code.
  virtual uint16_t biosReadKey() = 0;
  // AH=01h: the next key without taking it, or nothing when the buffer is empty.
  virtual std::optional<uint16_t> biosPeekKey() = 0;
  // True once after the user pressed Ctrl-Break (the BIOS raised INT 1Bh).
  virtual bool takeCtrlBreak() = 0;

  // --- Time. ---
  // The BIOS tick count at 0040:006Ch, 18.2 ticks a second while IRQ 0 runs.
  virtual uint32_t biosTickCount() = 0;
  // Waits the given number of milliseconds of machine time.
  virtual void waitMilliseconds(uint16_t ms) = 0;

  // --- DOS services (INT 21h). Functions return DOS's error code, 0 for
  // success. A critical error (a drive not ready) is failed by the programs'
  // own INT 24h handler: the call returns 150 + the critical error number. ---
  virtual uint8_t dosGetCurrentDrive() = 0;           // AH=19h, 0 = A
  virtual uint8_t dosSelectDrive(uint8_t drive) = 0;  // AH=0Eh, 0 = A; returns the drive count
  // AH=47h: the current directory of `drive` (0 = default, 1 = A) without
  // drive and leading backslash, upper case.
  virtual uint16_t dosGetCurrentDirectory(uint8_t drive, std::string& path) = 0;
  virtual uint16_t dosChangeDirectory(std::string_view path) = 0;  // AH=3Bh
  virtual uint16_t dosFindFirst(std::string_view pattern, uint16_t attributes,
                                DosSearchRecord& record) = 0;   // AH=4Eh
  virtual uint16_t dosFindNext(DosSearchRecord& record) = 0;    // AH=4Fh
  virtual DosDiskSpace dosGetDiskFreeSpace(uint8_t drive) = 0;  // AH=36h, 0 = default, 1 = A
  virtual uint16_t dosOpen(std::string_view name, uint8_t accessMode, uint16_t& handle) = 0;  // AH=3Dh
  // AH=3Fh: reads up to buffer.size() bytes, the count read in `count`.
  virtual uint16_t dosRead(uint16_t handle, std::span<uint8_t> buffer, uint16_t& count) = 0;
  // AH=42h: moves the file pointer; the new position in `position`.
  virtual uint16_t dosSeek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) = 0;
  virtual uint16_t dosClose(uint16_t handle) = 0;  // AH=3Eh
  // The command tail at PSP:80h, without its length byte and final CR.
  virtual std::string dosCommandTail() = 0;
  // The program's full name ("Z:\\VIEWER.EXE"), as DOS 3 and later put it
  // after the strings of its environment (the segment at PSP:2Ch); empty
  // when the machine runs no program from a folder.
  virtual std::string dosProgramName() = 0;
  // AH=4Ch: ends the program with the exit code. Throws ProgramExit.
  [[noreturn]] virtual void exitProgram(uint8_t code) = 0;

  // --- Extended memory (XMS, see xms_error above). Offsets and lengths in
  // bytes; a move of zero bytes succeeds. ---
  // 09h: a block of `kilobytes` KiB; its handle in `handle`.
  virtual uint8_t xmsAllocate(uint32_t kilobytes, uint16_t& handle) = 0;
  // 0Ah: gives the block back.
  virtual uint8_t xmsFree(uint16_t handle) = 0;
  // 0Bh into the block: `from` to the block's bytes from `offset` on.
  virtual uint8_t xmsMoveToBlock(std::span<const uint8_t> from, uint16_t handle, uint32_t offset) = 0;
  // 0Bh out of the block: the block's bytes from `offset` on into `to`.
  virtual uint8_t xmsMoveFromBlock(uint16_t handle, uint32_t offset, std::span<uint8_t> to) = 0;

  // --- The music kit. ---
  virtual MusicKit& music() = 0;
};

}  // namespace platform
