/*
 * Turns UTF-8 notices into CP437 glyphs and gives them out one at a time as time passes. follow
 * feeds the unseen part of a growing list to add, add converts and queues, and at moves the
 * queue's front into the current text once nextChange's moment has come. No clock is read here:
 * time comes in with at's argument, so a notice stays current until at is called late enough.
 */
#include "frontend/notice_line.h"

#include <cstdint>

#include "frontend/terminal_glyphs.h"

namespace frontend {
namespace {

// The next code point of `text` from `at`, moving `at` past it; nothing for
// a byte that starts no well-formed UTF-8 sequence (which is skipped).
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& at) {
  // Moves on before any check, so a failed call still makes progress and the loop in noticeGlyphs
  // ends.
  const auto lead = static_cast<uint8_t>(text[at++]);
  if (lead < 0x80) return lead;
  int more = 0;
  char32_t value = 0;
  char32_t least = 0;  // the smallest value of its length: shorter forms are not UTF-8
  if ((lead & 0xE0) == 0xC0) {
    more = 1, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3, value = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  for (int i = 0; i < more; ++i) {
    // The byte that breaks a sequence is left unread and starts the next call: C3 41 gives ? and
    // then A.
    if (at >= text.size() || (static_cast<uint8_t>(text[at]) & 0xC0) != 0x80) return std::nullopt;
    value = value << 6 | (static_cast<uint8_t>(text[at++]) & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return value;
}

}  // namespace

std::string noticeGlyphs(std::string_view utf8) {
  std::string glyphs;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::optional<char32_t> c = nextCodePoint(utf8, at);
    if (!c) {
      glyphs.push_back('?');
      continue;
    }
    if (*c == U'\t') {
      glyphs.push_back(' ');
      continue;
    }
    // C0, DEL and C1: commands to a terminal, nothing to read.
    if (*c < 0x20 || (*c >= 0x7F && *c < 0xA0)) continue;
    const std::optional<uint8_t> code = cp437ForUnicode(*c);
    glyphs.push_back(static_cast<char>(code.value_or('?')));
  }
  return glyphs;
}

NoticeFit fitNotice(std::string_view glyphs, int columns) {
  if (columns <= 0) return {};
  if (glyphs.size() <= static_cast<std::size_t>(columns)) return {std::string(glyphs), false};
  return {std::string(glyphs.substr(0, static_cast<std::size_t>(columns - 1))), true};
}

void NoticeLine::follow(const std::vector<std::string>& all) {
  // Counts from seen_, so `all` may grow between calls but must not be shortened or reordered.
  for (; seen_ < all.size(); ++seen_) add(all[seen_]);
}

void NoticeLine::add(std::string_view utf8) {
  std::string glyphs = noticeGlyphs(utf8);
  if (glyphs.empty()) return;
  waiting_.push_back(std::move(glyphs));
  // The oldest waiting notice goes, not the one showing.
  if (waiting_.size() > kWaitingAtMost) waiting_.pop_front();
}

const std::string& NoticeLine::at(Clock::time_point now) {
  if (const auto change = nextChange(); change && now >= *change) {
    current_.clear();
    if (!waiting_.empty()) {
      current_ = std::move(waiting_.front());
      waiting_.pop_front();
      since_ = now;
    }
  }
  return current_;
}

std::optional<NoticeLine::Clock::time_point> NoticeLine::nextChange() const {
  if (current_.empty()) {
    if (waiting_.empty()) return std::nullopt;
    return Clock::time_point::min();  // due at once
  }
  // Worked out afresh on each call: a notice alone for 3 s is overdue as soon as another joins the
  // queue, its 2 s being past.
  return since_ + (waiting_.empty() ? Clock::duration(kShown) : Clock::duration(kShownWhileOthersWait));
}

}  // namespace frontend
