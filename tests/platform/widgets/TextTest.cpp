/*
 * Splits text marked up with bold, colour and size tags into styled runs, strips the tags for
 * plain text, and rewrites them for display. A tag counts only when it is well formed and has its
 * matching close; otherwise it stays in the text as written. The tests go from the static parsing
 * functions, fed with tables of cases, to a Text object whose own settings alter what is shown but
 * not the stored markup.
 */
#include "platform/widgets/Text.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace engine {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Text;
// without it a failed comparison would not print the runs in this form. The casts make the colour
// channels print as numbers.
void PrintTo(const Text::Run& run, std::ostream* os) {
  *os << "{\"" << run.text << "\" rgba(" << int(run.color.r) << "," << int(run.color.g) << ","
      << int(run.color.b) << "," << int(run.color.a) << ")" << (run.bold ? " bold" : "") << " size "
      << run.size << "}";
}

}  // namespace engine

namespace {

using engine::Color;
using engine::Text;

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kRed{255, 0, 0, 255};
constexpr Color kGreen{0, 128, 0, 255};
constexpr int kBase = 28;

// A run in the base style, with the same colour and size that the table test passes to the parser.
Text::Run plain(std::string text) {
  return {std::move(text), kWhite, false, kBase};
}

struct MarkupCase {
  const char* name;
  std::string markup;
  std::vector<Text::Run> runs;
};

// Each case lists the exact runs, so it also fixes where runs split and merge. A six-digit colour
// gets alpha 255. In the crossed case the bold pair encloses a colour tag with no close inside it,
// which stays text; the colour close after the pair then has no opening and stays text too. In the
// merge case the empty bold part yields no run, and a and b join into one.
const std::vector<MarkupCase> kMarkupCases = {
    {"no tags", "灵气 100", {plain("灵气 100")}},
    {"empty", "", {}},
    {"battle line",
     "第1回合: <color=green>你</color>攻击了<color=red>狼</color>\n",
     {plain("第1回合: "),
      {"你", kGreen, false, kBase},
      plain("攻击了"),
      {"狼", kRed, false, kBase},
      plain("\n")}},
    {"six-digit hex", "<color=#FF8000>a</color>", {{"a", {255, 128, 0, 255}, false, kBase}}},
    {"eight-digit hex, lower case",
     "<color=#11aa3344>a</color>",
     {{"a", {0x11, 0xaa, 0x33, 0x44}, false, kBase}}},
    {"named colours",
     "<color=blue>a</color><color=yellow>b</color><color=orange>c</color><color=black>d</color>",
     {{"a", {0, 0, 255, 255}, false, kBase},
      {"b", {255, 255, 0, 255}, false, kBase},
      {"c", {255, 165, 0, 255}, false, kBase},
      {"d", {0, 0, 0, 255}, false, kBase}}},
    {"bold", "<b>铁剑</b>\n气血: 10", {{"铁剑", kWhite, true, kBase}, plain("\n气血: 10")}},
    {"size inside colour",
     "<color=green><size=15> 经过</size></color>\n",
     {{" 经过", kGreen, false, 15}, plain("\n")}},
    {"nesting restores the outer style",
     "<b>a<color=red>b</color>c</b>",
     {{"a", kWhite, true, kBase}, {"b", kRed, true, kBase}, {"c", kWhite, true, kBase}}},
    {"same style merges", "a<b></b>b", {plain("ab")}},
    {"unknown tag", "<i>x</i>", {plain("<i>x</i>")}},
    {"unclosed open tag", "<b>x", {plain("<b>x")}},
    {"closing tag without opening", "x</color>y", {plain("x</color>y")}},
    {"tag without its '>'",
     "a <color=red>b</color> <b",
     {plain("a "), {"b", kRed, false, kBase}, plain(" <b")}},
    {"unknown colour name", "<color=purple>x</color>", {plain("<color=purple>x</color>")}},
    {"short hex", "<color=#12345>x</color>", {plain("<color=#12345>x</color>")}},
    {"bad hex digit", "<color=#GG0000>x</color>", {plain("<color=#GG0000>x</color>")}},
    {"signed hex", "<color=#-10000>x</color>", {plain("<color=#-10000>x</color>")}},
    {"size not a number", "<size=abc>x</size>", {plain("<size=abc>x</size>")}},
    {"size zero", "<size=0>x</size>", {plain("<size=0>x</size>")}},
    {"size negative", "<size=-3>x</size>", {plain("<size=-3>x</size>")}},
    {"crossed tags keep the inner one as text",
     "<b>a<color=red>b</b>c</color>",
     {{"a<color=red>b", kWhite, true, kBase}, plain("c</color>")}},
    {"stray '<' before a tag", "1 < 2 <b>x</b>", {plain("1 < 2 "), {"x", kWhite, true, kBase}}},
};

TEST(Text, RunsSplitMarkupIntoStyledRuns) {
  for (const MarkupCase& c : kMarkupCases) {
    EXPECT_EQ(Text::runs(c.markup, kWhite, kBase), c.runs) << c.name << ": " << c.markup;
  }
}

TEST(Text, RunsStartFromTheBaseStyle) {
  // The base alpha of 40 does not carry over to the tagged part, which takes red with alpha 255,
  // while the base size of 18 does.
  const Color base{10, 20, 30, 40};
  const std::vector<Text::Run> expected = {{"a", base, false, 18}, {"b", kRed, false, 18}};
  EXPECT_EQ(Text::runs("a<color=red>b</color>", base, 18), expected);
}

TEST(Text, PlainTextStripsOnlyWellFormedTags) {
  // A tag that is left open, names an unknown colour or lacks its end is kept, just as in the
  // runs.
  const struct {
    std::string markup;
    std::string plain;
  } cases[] = {
      {"第1回合: "
       "<color=green>你</color>攻击了<color=red>狼</color>，造成<color=green>5</color>点伤害",
       "第1回合: 你攻击了狼，造成5点伤害"},
      {"<b>铁剑</b>\n<size=15>物攻: 1 - 2</size>", "铁剑\n物攻: 1 - 2"},
      {"<b>unclosed", "<b>unclosed"},
      {"<color=nope>x</color>", "<color=nope>x</color>"},
      {"a<b", "a<b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Text::plainText(c.markup), c.plain) << c.markup;
  }
}

TEST(Text, KeepsMarkupAsWritten) {
  Text text;
  EXPECT_EQ(text.fontSize, 28);
  EXPECT_EQ(text.alignment, engine::Alignment::Center);
  EXPECT_EQ(text.color, kWhite);
  text.setText("<b>x</b>");
  EXPECT_EQ(text.text(), "<b>x</b>");
}

// A text's own colours for colour names and its smallest size change only the well-formed tags
// they name; what the text reads stays as written.
TEST(Text, ShowsItsOwnColourNamesAndNoSizeBelowItsSmallest) {
  const struct {
    const char* name;
    std::string markup;
    std::string shown;
  } cases[] = {
      {"a named colour of its own, in any case",
       "<color=green>你</color>攻击了<color=Green>狼</color>",
       "<color=#60c870ff>你</color>攻击了<color=#60c870ff>狼</color>"},
      {"names and hex colours it does not give stay",
       "<color=red>1</color><color=#00ff00>2</color>",
       "<color=red>1</color><color=#00ff00>2</color>"},
      {"a small size raised, a large one kept", "<size=15>小</size><size=30>大</size>",
       "<size=22>小</size><size=30>大</size>"},
      {"both nested", "<color=green><size=15>抓</size></color>",
       "<color=#60c870ff><size=22>抓</size></color>"},
      {"a malformed tag is text", "<color=green 你", "<color=green 你"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Text text;
    text.setText(c.markup);
    EXPECT_EQ(text.shown(), c.markup) << "a text without settings is shown as written";
    // The colour is written out as eight hex digits: 96, 200, 112, 255 become 60c870ff. The key
    // matches green and Green alike.
    text.colorNames = {{"green", Color{96, 200, 112, 255}}};
    // Only sizes below 22 change: 15 becomes 22 and 30 stays.
    text.minFontSize = 22;
    EXPECT_EQ(text.shown(), c.shown);
    // The rewritten tags must still parse, or they would turn up in the plain text.
    EXPECT_EQ(Text::plainText(text.shown()), Text::plainText(c.markup));
    EXPECT_EQ(text.text(), c.markup);
  }
}

}  // namespace
