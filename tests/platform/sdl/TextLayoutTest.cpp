/*
 * Checks how styled runs of text are broken into lines, placed and measured. Expected widths and
 * heights come from the same font cache that the layout uses, so the cases do not depend on the
 * metrics of one font. A layout is built from runs, a base size and a width to wrap at, and is
 * then asked for its lines, its extent and whether it fits a rectangle.
 */
#include "platform/sdl/TextLayout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sdl/FontCache.h"

namespace {

using engine::FontCache;
using engine::Text;
using engine::TextLayout;

constexpr int kSize = 28;

// A single regular run at the base size, for cases where only the breaking of lines matters.
std::vector<Text::Run> plain(const std::string& text) {
  return {{text, {}, false, kSize}};
}

// The text of each line, pieces joined.
std::vector<std::string> lineTexts(const TextLayout& layout) {
  std::vector<std::string> lines;
  for (const auto& line : layout.lines()) {
    std::string text;
    for (const auto& piece : line.pieces) {
      text += piece.run.text;
    }
    lines.push_back(text);
  }
  return lines;
}

TEST(TextLayout, WrapsBetweenWordsAndBetweenAnyCjkCharacters) {
  FontCache fonts;
  const int han = fonts.width("灵", kSize, false);
  // A missing font measures 0, which would make the wrap widths derived from this one meaningless,
  // so the test stops here.
  ASSERT_GT(han, 0) << "the CJK font is missing: " << fonts.file();
  const int word = fonts.width("spirit", kSize, false);
  const int space = fonts.width(" ", kSize, false);
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> lines;
  };
  // Widths are multiples of measured pieces plus a little slack. Three and a half characters hold
  // three, so seven break into 3, 3 and 1. A word too long for its line is cut inside, ten letters
  // into two fives, and width 0 turns wrapping off.
  const std::vector<Case> cases{
      {"灵气充盈天地间", han * 3 + han / 2, {"灵气充", "盈天地", "间"}},
      {"spirit spirit spirit", word * 2 + space + space / 2, {"spirit spirit", "spirit"}},
      {"第一行\n第二行", han * 10, {"第一行", "第二行"}},
      // Spaces after a typed line break indent the line; only a wrap swallows them.
      {"诗\n  -李白", han * 10, {"诗", "  -李白"}},
      {"spirit spirit", word + space / 2, {"spirit", "spirit"}},
      {"灵气spirit", han + word, {"灵气", "spirit"}},
      {"ssssssssss", fonts.width("s", kSize, false) * 5, {"sssss", "sssss"}},
      {"灵气", 0, {"灵气"}},
  };
  for (const Case& c : cases) {
    const TextLayout layout(fonts, plain(c.text), kSize, c.width);
    EXPECT_EQ(lineTexts(layout), c.lines) << c.text;
    // Width 0 means no limit, so there is nothing to compare the layout with.
    if (c.width > 0) {
      EXPECT_LE(layout.width(), c.width) << c.text;
    }
  }
}

TEST(TextLayout, StylesKeepTheirRunsAndTheTallestSizeSetsTheLineHeight) {
  FontCache fonts;
  const auto runs = Text::runs("<color=green>你</color>击中<size=15>妖兽</size><b>暴击</b>",
                               {255, 255, 255, 255}, kSize);
  const TextLayout layout(fonts, runs, kSize, 0);
  ASSERT_EQ(layout.lines().size(), 1u);
  const auto& pieces = layout.lines()[0].pieces;
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0].run.color, (engine::Color{0, 128, 0, 255}));
  EXPECT_EQ(pieces[2].run.size, 15);
  EXPECT_TRUE(pieces[3].run.bold);
  // The second piece starts exactly where the first one ends.
  EXPECT_EQ(pieces[1].x, pieces[0].width);
  int total = 0;
  for (const auto& piece : pieces) {
    total += piece.width;
  }
  EXPECT_EQ(layout.width(), total);
  // The run of size 15 does not lower the line, which keeps the height of the base size.
  EXPECT_EQ(layout.height(), fonts.lineHeight(kSize, false));
}

TEST(TextLayout, FitsOnlyWhenEveryLineAndTheirHeightsFit) {
  FontCache fonts;
  const int han = fonts.width("灵", kSize, false);
  const int line = fonts.lineHeight(kSize, false);
  const TextLayout two(fonts, plain("灵气灵气"), kSize, han * 2);
  EXPECT_EQ(two.lines().size(), 2u);
  EXPECT_TRUE(two.fits(han * 2, line * 2));
  // Two lines need twice the line height; one pixel less is already too little.
  EXPECT_FALSE(two.fits(han * 2, line * 2 - 1));
  // A single character wider than the rectangle cannot fit however it breaks.
  const TextLayout narrow(fonts, plain("灵"), kSize, han / 2);
  // Four lines of height are more than enough, so the width alone makes this fail.
  EXPECT_FALSE(narrow.fits(han / 2, line * 4));
}

// With a file that cannot be opened the cache hands out a null font, and the layout must still be
// built, with width 0.
TEST(TextLayout, AMissingFontMeasuresNothingAndDoesNotCrash) {
  FontCache fonts("/nonexistent/font.ttf");
  const TextLayout layout(fonts, plain("灵气 spirit"), kSize, 100);
  EXPECT_EQ(layout.width(), 0);
  EXPECT_EQ(fonts.font(kSize, false), nullptr);
}

}  // namespace
