#pragma once

#include <string>
#include <vector>

#include "platform/widgets/Text.h"

namespace engine {

class FontCache;

// Styled runs broken into lines that fit a width: at line breaks, between words, and between
// any two CJK characters; a word wider than the whole width is broken between its characters.
class TextLayout {
 public:
  // A stretch of one style on one line, x from the line's start.
  struct Piece {
    Text::Run run;
    int x = 0;
    int width = 0;
  };
  struct Line {
    std::vector<Piece> pieces;
    int width = 0;
    int height = 0;
  };

  // maxWidth 0 or less lays every line out unbroken.
  TextLayout(FontCache& fonts, const std::vector<Text::Run>& runs, int baseSize, int maxWidth);

  const std::vector<Line>& lines() const { return lines_; }
  // The widest line and the sum of the line heights.
  int width() const;
  int height() const;
  bool fits(int width, int height) const {
    return this->width() <= width && this->height() <= height;
  }

 private:
  void add(const Text::Run& style, const std::string& unit, bool space);
  // Starts a new line; wrapped tells a wrap from a typed line break.
  void breakLine(bool wrapped);

  FontCache& fonts_;
  int baseSize_;
  int maxWidth_;
  std::vector<Line> lines_;
  bool wrapped_ = false;
};

}  // namespace engine
