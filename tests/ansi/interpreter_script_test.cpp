// The escape interpreter driven by scripts (tests/ansi/scripts/*.test): bytes
// in, one line per canvas operation out, over a recording canvas.
//
// A script is a list of cases:
//
//   CASE name             a fresh interpreter and recording canvas
//   CURSOR 5,40           the cursor the canvas reports (column,row)
//   ATTRIBUTE 1E          the attribute it reports
//   COLUMNS 132 / ROWS 819  its last column and last row
//   PUSH "\e[5;10H"       one feedText call; strings may be joined and
//                         repeated: "\e[" ";"*300 "m"
//     cursor 10,5         the operations that PUSH must give, exactly and
//                         in order (none listed: none at all)
//   ?cursor = 10,5        queries: the cursor, the attribute, the parser
//   ?attribute = 1E       state, the parameter text kept, and the next
//   ?state = Ground       parameter (which takes it off the text)
//   ?parameters = "12;4"
//   ?parameter = 12
//   MUSIC                 from here on tunes are recognised, each one that
//     tune "T120 C"       the interpreter hands on a line of its own
//   LINE END              the art file reader's line end (endMusicString)
//
// Escapes in strings: \e \t \r \n \b \\ \" and \xNN. Every case runs with
// each PUSH whole, one character at a time, and cut in two at every place,
// and must give the same operations each way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ansi/interpreter.h"
#include "tests/ansi/recording_canvas.h"

namespace {

using ansi::AnsiInterpreter;
using ansi::ParserState;
using test_support::RecordingCanvas;

struct Step {
  enum class Kind { Cursor, Attribute, Columns, Rows, Push, Query, Music, LineEnd } kind;
  int line = 0;
  std::string text;                  // PUSH: the bytes; query: what is asked
  std::string value;                 // query: the answer expected
  std::vector<std::string> expected; // PUSH: the operations
  int numbers[2] = {0, 0};           // CURSOR, ATTRIBUTE, COLUMNS, ROWS
};

struct Case {
  std::string name;
  int line = 0;
  std::vector<Step> steps;
};

// Quoted strings, each optionally repeated (*N), joined; false when the text
// is not that.
bool parseStrings(std::string_view text, std::string& out) {
  out.clear();
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    if (text[at] != '"') return false;
    std::string piece;
    for (++at; at < text.size() && text[at] != '"'; ++at) {
      if (text[at] != '\\') {
        piece += text[at];
        continue;
      }
      if (++at == text.size()) return false;
      switch (text[at]) {
        case 'e': piece += '\x1b'; break;
        case 't': piece += '\t'; break;
        case 'r': piece += '\r'; break;
        case 'n': piece += '\n'; break;
        case 'b': piece += '\b'; break;
        case 'x':
          if (at + 2 >= text.size()) return false;
          piece += static_cast<char>(std::stoi(std::string(text.substr(at + 1, 2)), nullptr, 16));
          at += 2;
          break;
        default: piece += text[at]; break;
      }
    }
    if (at == text.size()) return false;
    ++at;
    int times = 1;
    if (at < text.size() && text[at] == '*') {
      std::size_t digits = 0;
      times = std::stoi(std::string(text.substr(at + 1)), &digits);
      at += 1 + digits;
    }
    for (int i = 0; i < times; ++i) out += piece;
  }
  return true;
}

std::vector<Case> readScript(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::vector<Case> cases;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const auto fail = [&] { ADD_FAILURE() << path << ":" << number << ": cannot read \"" << line << "\""; };
    if (line.rfind("CASE ", 0) == 0) {
      cases.push_back({line.substr(5), number, {}});
      continue;
    }
    if (cases.empty()) {
      fail();
      continue;
    }
    std::vector<Step>& steps = cases.back().steps;
    Step step{Step::Kind::Push, number, {}, {}, {}, {0, 0}};
    if (line.rfind("  ", 0) == 0) {
      if (steps.empty() || (steps.back().kind != Step::Kind::Push && steps.back().kind != Step::Kind::LineEnd)) {
        fail();
      } else {
        steps.back().expected.push_back(line.substr(2));
      }
      continue;
    } else if (line.rfind("PUSH ", 0) == 0) {
      if (!parseStrings(std::string_view(line).substr(5), step.text)) fail();
    } else if (line[0] == '?') {
      const std::size_t equals = line.find(" = ");
      if (equals == std::string::npos) {
        fail();
        continue;
      }
      step.kind = Step::Kind::Query;
      step.text = line.substr(1, equals - 1);
      step.value = line.substr(equals + 3);
      if (std::string text; step.text == "parameters") {
        if (!parseStrings(step.value, text)) fail();
        step.value = text;
      }
    } else if (line == "MUSIC") {
      step.kind = Step::Kind::Music;
    } else if (line == "LINE END") {
      step.kind = Step::Kind::LineEnd;
    } else if (std::sscanf(line.c_str(), "CURSOR %d,%d", &step.numbers[0], &step.numbers[1]) == 2) {
      step.kind = Step::Kind::Cursor;
    } else if (unsigned attribute = 0; std::sscanf(line.c_str(), "ATTRIBUTE %x", &attribute) == 1) {
      step.kind = Step::Kind::Attribute;
      step.numbers[0] = static_cast<int>(attribute);
    } else if (std::sscanf(line.c_str(), "COLUMNS %d", &step.numbers[0]) == 1) {
      step.kind = Step::Kind::Columns;
    } else if (std::sscanf(line.c_str(), "ROWS %d", &step.numbers[0]) == 1) {
      step.kind = Step::Kind::Rows;
    } else {
      fail();
      continue;
    }
    steps.push_back(step);
  }
  return cases;
}

const char* stateName(ParserState state) {
  switch (state) {
    case ParserState::Ground: return "Ground";
    case ParserState::Escape: return "Escape";
    case ParserState::ControlSequence: return "ControlSequence";
    case ParserState::MusicString: return "MusicString";
  }
  return "?";
}

// How each PUSH reaches the interpreter: whole (cut 0), one character at a
// time (cut 1 and bytewise), or in two pieces cut after `cut` characters.
struct Feeding {
  std::size_t cut = 0;
  bool bytewise = false;
};

void push(AnsiInterpreter& interpreter, const std::string& bytes, Feeding feeding) {
  if (feeding.bytewise) {
    for (const char c : bytes) interpreter.feedChar(static_cast<uint8_t>(c));
    return;
  }
  const std::size_t cut = std::min(feeding.cut, bytes.size());
  interpreter.feedText(std::string_view(bytes).substr(0, cut));
  interpreter.feedText(std::string_view(bytes).substr(cut));
}

void query(AnsiInterpreter& interpreter, const RecordingCanvas& canvas, const Step& step) {
  std::string actual;
  if (step.text == "cursor") {
    actual = std::to_string(canvas.position.column) + "," + std::to_string(canvas.position.row);
  } else if (step.text == "attribute") {
    actual = RecordingCanvas::hex(canvas.attribute);
  } else if (step.text == "state") {
    actual = stateName(interpreter.parserState);
  } else if (step.text == "parameters") {
    actual = std::string(interpreter.parameterText());
  } else if (step.text == "parameter") {
    actual = std::to_string(interpreter.nextParameter());
  } else {
    ADD_FAILURE() << "no query " << step.text;
    return;
  }
  EXPECT_EQ(actual, step.value) << "?" << step.text;
}

// Each tune handed on, as a line among the canvas's.
class RecordingMusic final : public ansi::MusicSequences {
 public:
  explicit RecordingMusic(RecordingCanvas& canvas) : canvas_(canvas) {}
  void playMusic(std::string_view tune) override {
    std::string line = "tune \"";
    for (const char c : tune) line += RecordingCanvas::quoted(static_cast<uint8_t>(c));
    canvas_.record(line + "\"");
  }

 private:
  RecordingCanvas& canvas_;
};

void runCase(const Case& c, Feeding feeding) {
  RecordingCanvas canvas;
  AnsiInterpreter interpreter(canvas);
  RecordingMusic music(canvas);
  for (const Step& step : c.steps) {
    SCOPED_TRACE("line " + std::to_string(step.line));
    switch (step.kind) {
      case Step::Kind::Cursor:
        canvas.position = {static_cast<uint16_t>(step.numbers[0]), static_cast<uint16_t>(step.numbers[1])};
        break;
      case Step::Kind::Attribute: canvas.attribute = static_cast<uint8_t>(step.numbers[0]); break;
      case Step::Kind::Columns: canvas.columns = static_cast<uint16_t>(step.numbers[0]); break;
      case Step::Kind::Rows: canvas.rows = static_cast<uint16_t>(step.numbers[0]); break;
      case Step::Kind::Push:
        push(interpreter, step.text, feeding);
        EXPECT_EQ(canvas.take(), step.expected);
        break;
      case Step::Kind::Query: query(interpreter, canvas, step); break;
      case Step::Kind::Music: interpreter.setMusicPlayer(&music); break;
      case Step::Kind::LineEnd:
        interpreter.endMusicString();
        EXPECT_EQ(canvas.take(), step.expected);
        break;
    }
  }
}

class InterpreterScript : public testing::TestWithParam<const char*> {};

TEST_P(InterpreterScript, GivesTheOperationsItLists) {
  const std::string path = std::string("tests/ansi/scripts/") + GetParam() + ".test";
  const std::vector<Case> cases = readScript(path);
  ASSERT_FALSE(cases.empty()) << path;
  for (const Case& c : cases) {
    SCOPED_TRACE(path + ":" + std::to_string(c.line) + ": " + c.name);
    std::size_t longest = 0;
    for (const Step& step : c.steps) longest = std::max(longest, step.text.size());
    {
      SCOPED_TRACE("one character at a time");
      runCase(c, {0, true});
    }
    for (std::size_t cut = 0; cut < std::max<std::size_t>(longest, 1); ++cut) {
      SCOPED_TRACE(cut == 0 ? std::string("whole") : "cut after " + std::to_string(cut));
      runCase(c, {cut, false});
      if (HasFailure()) return;  // one way of feeding that fails is enough to read
    }
  }
}

// The scripts, by name; each is tests/ansi/scripts/NAME.test.
INSTANTIATE_TEST_SUITE_P(Scripts, InterpreterScript,
                         testing::Values("state_machine", "parameters", "cursor", "erase_and_save", "colours", "music"),
                         [](const testing::TestParamInfo<const char*>& script) { return std::string(script.param); });

}  // namespace
