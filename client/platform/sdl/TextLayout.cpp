#include "platform/sdl/TextLayout.h"

#include <algorithm>

#include "platform/sdl/FontCache.h"

namespace engine {

namespace {

// The length of the UTF-8 character at pos (a stray byte counts as one) and its code point.
std::size_t decode(const std::string& text, std::size_t pos, char32_t& code) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (pos + length > text.size()) {
    length = 1;
  }
  code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    code = (code << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  }
  return length;
}

// Scripts written without spaces between words: a line may break before any of their
// characters.
bool breaksAnywhere(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFFEF) || c >= 0x20000;
}

}  // namespace

TextLayout::TextLayout(FontCache& fonts, const std::vector<Text::Run>& runs, int baseSize,
                       int maxWidth)
    : fonts_(fonts), baseSize_(baseSize), maxWidth_(maxWidth) {
  lines_.emplace_back();
  for (const Text::Run& run : runs) {
    std::string word;
    const auto flushWord = [&] {
      if (!word.empty()) {
        add(run, word, false);
        word.clear();
      }
    };
    for (std::size_t pos = 0; pos < run.text.size();) {
      char32_t code = 0;
      const std::size_t length = decode(run.text, pos, code);
      const std::string character = run.text.substr(pos, length);
      pos += length;
      if (code == '\n') {
        flushWord();
        breakLine(false);
      } else if (code == ' ' || code == '\t') {
        flushWord();
        add(run, " ", true);
      } else if (breaksAnywhere(code)) {
        flushWord();
        add(run, character, false);
      } else {
        word += character;
      }
    }
    flushWord();
  }
  for (Line& line : lines_) {
    line.height = fonts_.lineHeight(baseSize_, false);
    for (const Piece& piece : line.pieces) {
      line.height = std::max(line.height, fonts_.lineHeight(piece.run.size, piece.run.bold));
    }
  }
}

void TextLayout::add(const Text::Run& style, const std::string& unit, bool space) {
  const int w = fonts_.width(unit, style.size, style.bold);
  Line* line = &lines_.back();
  if (maxWidth_ > 0 && line->width + w > maxWidth_ && !line->pieces.empty()) {
    if (space) {
      return;  // a space where the line breaks is not drawn
    }
    breakLine(true);
    line = &lines_.back();
  }
  if (space && line->pieces.empty() && wrapped_) {
    return;  // nor at the start of a wrapped line; after a typed line break it is indentation
  }
  char32_t first = 0;
  if (maxWidth_ > 0 && w > maxWidth_ && decode(unit, 0, first) < unit.size()) {
    // A word longer than the line: break it between its characters.
    for (std::size_t pos = 0; pos < unit.size();) {
      char32_t code = 0;
      const std::size_t length = decode(unit, pos, code);
      add(style, unit.substr(pos, length), false);
      pos += length;
    }
    return;
  }
  std::vector<Piece>& pieces = line->pieces;
  const Text::Run& last = pieces.empty() ? style : pieces.back().run;
  if (pieces.empty() || last.color != style.color || last.bold != style.bold ||
      last.size != style.size) {
    pieces.push_back({{"", style.color, style.bold, style.size}, line->width, 0});
  }
  pieces.back().run.text += unit;
  pieces.back().width += w;
  line->width += w;
}

void TextLayout::breakLine(bool wrapped) {
  lines_.emplace_back();
  wrapped_ = wrapped;
}

int TextLayout::width() const {
  int widest = 0;
  for (const Line& line : lines_) {
    widest = std::max(widest, line.width);
  }
  return widest;
}

int TextLayout::height() const {
  int total = 0;
  for (const Line& line : lines_) {
    total += line.height;
  }
  return total;
}

}  // namespace engine
