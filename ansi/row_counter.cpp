#include "ansi/row_counter.h"

namespace ansi {

namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kTab = 0x09;

}  // namespace

RowCounter::RowCounter(const TextCanvas& from) : CanvasCursor(from), attribute_(from.attribute()) {
  countRows_ = kMaxExtendedRows;
}

void RowCounter::putChar(uint8_t c) {
  if (!isControlCode(c) || control(c, attribute_) == ControlEffect::Glyph) advance();
  noteRow();
}

std::size_t RowCounter::putRun(std::string_view text) {
  std::size_t at = 0;
  for (; at < text.size(); ++at) {
    const auto c = static_cast<uint8_t>(text[at]);
    if (c == kEscape || c == kTab) break;
    putChar(c);
  }
  return at;
}

}  // namespace ansi
