// Golden screens as text: one line per canvas row, each cell as its CP437
// character (written as UTF-8) followed by its attribute in two hex digits,
// so that a diff of two screens reads like the screens themselves.
//
//   screenText(pc.textMemory(), 1, 25)   rows 1-25 of the text memory
//   expectGoldenScreen(text, "tests/ansi/golden/name.txt")
//
// A missing golden file is written and the test fails (look at it, then
// commit it); a mismatch writes the actual text beside it as NAME-ACTUAL
// and fails. See README.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace test_support {

// The Unicode form of a CP437 code as UTF-8. Code 00h, which the adapter
// shows as a blank like 20h, is written as "␀" so that cleared cells and
// blanks stay apart.
std::string cp437ToUtf8(uint8_t code);

// Rows first..first+count-1 (1-based) of text memory laid out 160 bytes a row.
std::string screenText(std::span<const uint8_t> memory, int firstRow, int rowCount);

// Compares with the golden file (a path relative to the source root, where
// the tests run); writes the golden when it is missing and NAME-ACTUAL on a
// mismatch. Reports through GoogleTest.
void expectGoldenScreen(const std::string& actual, const std::filesystem::path& golden);

}  // namespace test_support
