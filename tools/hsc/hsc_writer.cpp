// hsc_writer: turns a tune written as text into an HSC-Tracker module.
//
//   hsc_writer INPUT.tune OUTPUT.hsc
//
// The text, line by line ('#' at the start of a word starts a comment):
//
//   instrument NAME  mod CHAR LEVEL AD SR WAVE  car CHAR LEVEL AD SR WAVE  fbc FBC
//       An instrument as OPL register values in hex: CHAR = AM/VIB/EG/KSR/MULT
//       (20h), LEVEL = KSL/TL (40h), AD = attack/decay (60h), SR =
//       sustain/release (80h), WAVE = waveform (E0h), FBC = feedback and
//       connection (C0h). Instruments are stored in the order they appear.
//   channel N NAME
//       The instrument channel N (0-8) plays: the HSC player gives channel N
//       instrument slot N when the song starts, so this puts NAME into slot N
//       (instruments named by no channel line go after slot 8).
//   phrase NAME TOKENS...
//       A run of rows for one channel, to be used in patterns.
//   pattern NAME
//     N TOKENS...
//       Channel N of the pattern (lines that start with a channel number
//       belong to the pattern above them). A channel holds at most 64 rows;
//       shorter ones are filled with empty rows, absent ones are empty. A
//       pattern with a `length L` line ends after row L-1 (a pattern break).
//       A channel line whose first token is ~N starts N rows late and drops
//       what would pass row 63 (an echo of another channel).
//   order NAME NAME ... | NAME ...
//       The order list. After its last entry the song starts again after the
//       '|' (from the beginning without one).
//
// Tokens, one row each unless repeated with *N (the row then N-1 empty rows):
//   C-4 C#4 Db4 ... B-7   a note: letter, '#', 'b' or '-', octave 0-7 (the
//                         tracker's names: its C sounds about a semitone
//                         above concert pitch)
//   .                     nothing new: the note rings on
//   -                     key off
//   @NAME                 change instrument (the player keys the channel off)
//   $PHRASE $PHRASE+N $PHRASE-N   a phrase, transposed by N semitones
// and suffixes on a note or '.': !V sets the channel's volume, 0 loudest to
// F softest (effect CV); :XY puts the raw effect byte XY on the row.
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kInstrumentCount = 128;
constexpr std::size_t kInstrumentBytes = 12;
constexpr std::size_t kOrderBytes = 51;
constexpr std::size_t kRows = 64;
constexpr std::size_t kChannels = 9;
constexpr std::size_t kMaxPatterns = 50;
constexpr uint8_t kOrderEnd = 0xFF;
constexpr uint8_t kOrderJump = 0x80;
constexpr uint8_t kNoteKeyOff = 0x7F;
constexpr uint8_t kNoteInstrument = 0x80;
constexpr uint8_t kEffectVolume = 0xC0;
constexpr uint8_t kEffectPatternBreak = 0x01;

struct Cell {
  uint8_t note = 0;
  uint8_t effect = 0;
};

struct Instrument {
  std::string name;
  std::array<uint8_t, kInstrumentBytes> bytes{};
};

struct Pattern {
  std::string name;
  std::array<std::array<Cell, kChannels>, kRows> rows{};
  std::size_t length = kRows;
};

struct Error {
  std::string message;
};

[[noreturn]] void fail(int line, const std::string& message) {
  throw Error{"line " + std::to_string(line) + ": " + message};
}

uint8_t parseHexByte(int line, const std::string& text) {
  std::size_t used = 0;
  unsigned long value = 0;
  try {
    value = std::stoul(text, &used, 16);
  } catch (...) {
    used = 0;
  }
  if (used != text.size() || value > 0xFF) fail(line, "not a hex byte: " + text);
  return static_cast<uint8_t>(value);
}

// The player stores the KSL field with its two bits in the other order than
// the OPL; it swaps them back when it writes the register.
uint8_t levelForFile(uint8_t oplLevel) { return static_cast<uint8_t>(oplLevel ^ ((oplLevel & 0x40) << 1)); }

std::optional<int> noteNumber(const std::string& text) {
  static const std::map<char, int> kSemitone = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
  if (text.size() != 3) return std::nullopt;
  const auto letter = kSemitone.find(text[0]);
  if (letter == kSemitone.end()) return std::nullopt;
  int semitone = letter->second;
  if (text[1] == '#') {
    ++semitone;
  } else if (text[1] == 'b') {
    --semitone;
  } else if (text[1] != '-') {
    return std::nullopt;
  }
  if (text[2] < '0' || text[2] > '7') return std::nullopt;
  return (text[2] - '0') * 12 + semitone;  // 0 = the lowest C
}

class TuneCompiler {
 public:
  void compileLine(int line, const std::string& text) {
    // A comment starts with a '#' that begins a word ("G#3" is a note).
    std::size_t comment = 0;
    while (comment < text.size() &&
           !(text[comment] == '#' && (comment == 0 || std::isspace(static_cast<unsigned char>(text[comment - 1]))))) {
      ++comment;
    }
    std::istringstream words(text.substr(0, comment));
    std::vector<std::string> tokens;
    for (std::string word; words >> word;) tokens.push_back(word);
    if (tokens.empty()) return;
    const std::string& keyword = tokens[0];
    if (keyword == "instrument") {
      instrument(line, tokens);
    } else if (keyword == "channel") {
      channel(line, tokens);
    } else if (keyword == "phrase") {
      if (tokens.size() < 2) fail(line, "phrase without a name");
      phrases_[tokens[1]] = {tokens.begin() + 2, tokens.end()};
    } else if (keyword == "pattern") {
      if (tokens.size() != 2) fail(line, "pattern takes a name");
      if (patternIndex_.count(tokens[1]) != 0) fail(line, "pattern defined twice: " + tokens[1]);
      if (patterns_.size() == kMaxPatterns) fail(line, "more than 50 patterns");
      patternIndex_[tokens[1]] = patterns_.size();
      patterns_.push_back(Pattern{tokens[1], {}, kRows});
    } else if (keyword == "length") {
      if (patterns_.empty() || tokens.size() != 2) fail(line, "length belongs to a pattern");
      const int length = std::stoi(tokens[1]);
      if (length < 1 || length > static_cast<int>(kRows)) fail(line, "length is 1-64");
      patterns_.back().length = static_cast<std::size_t>(length);
    } else if (keyword == "order") {
      order(line, tokens);
    } else if (keyword.size() == 1 && keyword[0] >= '0' && keyword[0] <= '8') {
      if (patterns_.empty()) fail(line, "channel rows outside a pattern");
      patternChannel(line, static_cast<std::size_t>(keyword[0] - '0'), tokens);
    } else {
      fail(line, "unknown line: " + keyword);
    }
  }

  std::vector<uint8_t> module(int lastLine) {
    if (order_.empty()) fail(lastLine, "no order list");
    std::vector<uint8_t> out;
    // Slots 0-8 hold the channels' instruments, the rest follow.
    std::vector<const Instrument*> slots(kChannels, nullptr);
    for (std::size_t c = 0; c < kChannels; ++c) {
      if (!channelInstrument_[c].empty()) slots[c] = &instruments_.at(channelInstrument_[c]);
    }
    for (const auto& name : instrumentOrder_) {
      bool placed = false;
      for (const auto* slot : slots) placed = placed || (slot && slot->name == name);
      if (!placed) slots.push_back(&instruments_.at(name));
    }
    if (slots.size() > kInstrumentCount) fail(lastLine, "more than 128 instruments");
    for (std::size_t i = 0; i < kInstrumentCount; ++i) {
      std::array<uint8_t, kInstrumentBytes> bytes{};
      if (i < slots.size() && slots[i]) bytes = slots[i]->bytes;
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    for (std::size_t i = 0; i < kOrderBytes; ++i) {
      out.push_back(i < order_.size() ? order_[i] : kOrderEnd);
    }
    for (const Pattern& pattern : patterns_) {
      auto rows = pattern.rows;
      if (pattern.length < kRows) {
        Cell& last = rows[pattern.length - 1][kChannels - 1];
        if (last.effect != 0) fail(lastLine, pattern.name + ": no room for the pattern break");
        last.effect = kEffectPatternBreak;
      }
      for (const auto& row : rows) {
        for (const Cell& cell : row) {
          out.push_back(cell.note);
          out.push_back(cell.effect);
        }
      }
    }
    return out;
  }

  std::size_t instrumentSlot(int line, const std::string& name) {
    // The slot that module() will give the instrument.
    for (std::size_t c = 0; c < kChannels; ++c) {
      if (channelInstrument_[c] == name) return c;
    }
    std::size_t slot = kChannels;
    for (const auto& other : instrumentOrder_) {
      bool onChannel = false;
      for (const auto& c : channelInstrument_) onChannel = onChannel || c == other;
      if (other == name) return slot;
      if (!onChannel) ++slot;
    }
    fail(line, "unknown instrument: " + name);
  }

 private:
  void instrument(int line, const std::vector<std::string>& t) {
    // instrument NAME mod c l ad sr w car c l ad sr w fbc f
    if (t.size() != 16 || t[2] != "mod" || t[8] != "car" || t[14] != "fbc") {
      fail(line, "instrument NAME mod C L AD SR W car C L AD SR W fbc F");
    }
    Instrument ins{t[1], {}};
    auto at = [&](std::size_t i) { return parseHexByte(line, t[i]); };
    // The player's byte order: carrier before modulator, register by register.
    ins.bytes = {at(9), at(3), levelForFile(at(10)), levelForFile(at(4)), at(11), at(5), at(12), at(6), at(15), at(13),
                 at(7), 0};
    if (instruments_.count(ins.name) != 0) fail(line, "instrument defined twice: " + ins.name);
    instrumentOrder_.push_back(ins.name);
    instruments_[ins.name] = ins;
  }

  void channel(int line, const std::vector<std::string>& t) {
    if (t.size() != 3 || t[1].size() != 1 || t[1][0] < '0' || t[1][0] > '8') {
      fail(line, "channel N NAME");
    }
    if (instruments_.count(t[2]) == 0) fail(line, "unknown instrument: " + t[2]);
    if (!patterns_.empty()) fail(line, "channel lines come before the patterns");
    channelInstrument_[static_cast<std::size_t>(t[1][0] - '0')] = t[2];
  }

  void order(int line, const std::vector<std::string>& t) {
    std::optional<std::size_t> loop;
    for (std::size_t i = 1; i < t.size(); ++i) {
      if (t[i] == "|") {
        loop = order_.size();
        continue;
      }
      const auto found = patternIndex_.find(t[i]);
      if (found == patternIndex_.end()) fail(line, "unknown pattern: " + t[i]);
      order_.push_back(static_cast<uint8_t>(found->second));
    }
    if (order_.empty()) fail(line, "empty order list");
    if (loop && *loop >= order_.size()) fail(line, "nothing after the loop mark");
    if (order_.size() + 1 > kOrderBytes) fail(line, "order list longer than 50 entries");
    order_.push_back(loop && *loop > 0 ? static_cast<uint8_t>(kOrderJump | *loop) : kOrderEnd);
  }

  // Expands tokens into cells, with phrase references and transposition.
  void expand(int line, const std::vector<std::string>& tokens, int transpose, int depth, std::vector<Cell>& cells) {
    if (depth > 16) fail(line, "phrases nested too deep");
    for (const std::string& token : tokens) {
      if (token[0] == '$') {
        std::string name = token.substr(1);
        int shift = 0;
        const auto sign = name.find_first_of("+-");
        if (sign != std::string::npos) {
          shift = std::stoi(name.substr(sign));
          name = name.substr(0, sign);
        }
        const auto phrase = phrases_.find(name);
        if (phrase == phrases_.end()) fail(line, "unknown phrase: " + name);
        expand(line, phrase->second, transpose + shift, depth + 1, cells);
        continue;
      }
      std::string body = token;
      std::size_t repeat = 1;
      if (const auto star = body.find('*'); star != std::string::npos) {
        repeat = static_cast<std::size_t>(std::stoi(body.substr(star + 1)));
        body = body.substr(0, star);
        if (repeat < 1 || repeat > kRows) fail(line, "bad repeat: " + token);
      }
      Cell cell;
      if (const auto colon = body.find(':'); colon != std::string::npos) {
        cell.effect = parseHexByte(line, body.substr(colon + 1));
        body = body.substr(0, colon);
      }
      if (const auto bang = body.find('!'); bang != std::string::npos) {
        const std::string volume = body.substr(bang + 1);
        if (volume.size() != 1 || !std::isxdigit(static_cast<unsigned char>(volume[0]))) {
          fail(line, "volume is one hex digit: " + token);
        }
        cell.effect = static_cast<uint8_t>(kEffectVolume | parseHexByte(line, volume));
        body = body.substr(0, bang);
      }
      if (body == ".") {
        // nothing new
      } else if (body == "-") {
        cell.note = kNoteKeyOff;
      } else if (body[0] == '@') {
        if (cell.effect != 0) fail(line, "an instrument change carries no effect");
        cell.note = kNoteInstrument;
        cell.effect = static_cast<uint8_t>(instrumentSlot(line, body.substr(1)));
      } else if (const auto note = noteNumber(body)) {
        const int n = *note + transpose;
        if (n < 0 || n >= 96) fail(line, "note out of range after transposing: " + token);
        cell.note = static_cast<uint8_t>(n + 1);
      } else {
        fail(line, "bad token: " + token);
      }
      cells.push_back(cell);
      for (std::size_t i = 1; i < repeat; ++i) cells.push_back(Cell{});
    }
  }

  void patternChannel(int line, std::size_t channel, const std::vector<std::string>& tokens) {
    std::vector<Cell> cells;
    std::size_t first = 1;
    bool cut = false;
    if (tokens.size() > 1 && tokens[1][0] == '~') {
      const int delay = std::stoi(tokens[1].substr(1));
      if (delay < 1 || delay >= static_cast<int>(kRows)) fail(line, "delay is 1-63 rows");
      cells.resize(static_cast<std::size_t>(delay));
      first = 2;
      cut = true;
    }
    expand(line, {tokens.begin() + static_cast<std::ptrdiff_t>(first), tokens.end()}, 0, 0, cells);
    if (cut && cells.size() > kRows) cells.resize(kRows);
    Pattern& pattern = patterns_.back();
    if (cells.size() > kRows) {
      fail(line, "channel " + std::to_string(channel) + " has " + std::to_string(cells.size()) + " rows, more than 64");
    }
    for (std::size_t row = 0; row < cells.size(); ++row) pattern.rows[row][channel] = cells[row];
  }

  std::map<std::string, Instrument> instruments_;
  std::vector<std::string> instrumentOrder_;
  std::array<std::string, kChannels> channelInstrument_;
  std::map<std::string, std::vector<std::string>> phrases_;
  std::vector<Pattern> patterns_;
  std::map<std::string, std::size_t> patternIndex_;
  std::vector<uint8_t> order_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: hsc_writer INPUT.tune OUTPUT.hsc\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << argv[1] << ": cannot open\n";
    return 1;
  }
  TuneCompiler compiler;
  int line = 0;
  try {
    for (std::string text; std::getline(in, text);) compiler.compileLine(++line, text);
    const std::vector<uint8_t> bytes = compiler.module(line);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::cerr << argv[2] << ": cannot write\n";
      return 1;
    }
  } catch (const Error& error) {
    std::cerr << argv[1] << ": " << error.message << "\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << argv[1] << ": line " << line << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
