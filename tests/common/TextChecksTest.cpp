/*
 * Checks UTF-8 decoding and the rules for names with byte sequences and characters that are easy
 * to get wrong. Malformed text must be refused as a whole, and decoded points must carry their
 * place in the original string. For names, blank and visible are separate verdicts, because a text
 * can be neither.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/NameRules.h"
#include "text/Utf8.h"

TEST(Utf8, OnlyWellFormedTextDecodes) {
  const struct {
    const char* what;
    // A std::string rather than a pointer, so that the case with a NUL inside can give its length
    // and keep the bytes after the NUL.
    std::string text;
    bool wellFormed;
  } cases[] = {
      {"cut after a lead byte", "\xe9N10", false},
      {"cut at the end", "青\xe4\xba", false},
      {"a lone continuation byte", "a\x80", false},
      {"an overlong slash", "\xc0\xaf", false},
      {"an overlong three-byte form", "\xe0\x80\xaf", false},
      {"an overlong four-byte form", "\xf0\x8f\xbf\xbf", false},
      {"a surrogate", "\xed\xa0\x80", false},
      {"past U+10FFFF", "\xf4\x90\x80\x80", false},
      {"a lead byte that never starts a character", "\xf8\x88\x80\x80\x80", false},
      {"empty", "", true},
      {"a NUL inside", std::string("a\0b", 3), true},
      {"Chinese", "青云子", true},
      {"four bytes, the last code point", "\xf4\x8f\xbf\xbf", true},
  };
  for (const auto& c : cases) {
    // Overlong forms spend more bytes than a character needs: C0 AF carries the bits of "/", which
    // fits in one byte. ED A0 80 would be U+D800, a surrogate, which UTF-8 does not allow.
    EXPECT_EQ(Utf8::isValid(c.text), c.wellFormed) << c.what;
  }
}

TEST(Utf8, EachPointKnowsWhereItStarts) {
  // The characters take 1, 3 and 4 bytes, so they start at bytes 0, 1 and 4: the field named at
  // counts bytes, not characters.
  const auto points = Utf8::decode("a青\xf0\x9f\x90\x89");
  ASSERT_TRUE(points);
  ASSERT_EQ(points->size(), 3u);
  EXPECT_EQ((*points)[0].point, U'a');
  EXPECT_EQ((*points)[1].point, U'青');
  EXPECT_EQ((*points)[1].at, 1u);
  EXPECT_EQ((*points)[2].point, U'\U0001F409');
  EXPECT_EQ((*points)[2].at, 4u);
}

TEST(NameRules, BlankAndVisibleNames) {
  const struct {
    const char* what;
    std::string text;
    bool blank;
    bool visible;  // as an account name of at most 4 code points
  } cases[] = {
      {"empty", "", true, false},
      {"spaces and a tab", " \t ", true, false},
      {"an ideographic space", "\u3000", true, false},
      {"a no-break space", "\u00a0", true, false},
      {"an ogham space mark", "\u1680", true, false},
      {"a line separator", "\u2028", true, false},
      {"NEL", "\xc2\x85", true, false},
      {"a zero-width space alone", "\u200b", false, false},
      {"a name", "青云子", false, true},
      {"four code points", "abcd", false, true},
      {"five code points", "abcde", false, false},
      {"a space inside", "青 云", false, false},
      {"a direction mark inside", "青\u200f云", false, false},
      {"a soft hyphen inside", "青\u00ad云", false, false},
      {"a C1 control", "a\xc2\x9b", false, false},
      {"not UTF-8", "a\xc0\xaf", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameRules::isBlank(c.text), c.blank) << c.what;
    // The limit of 4 counts code points, not bytes: 青云子 passes with nine bytes, while "abcde"
    // fails with five. A lone zero-width space and malformed text are neither blank nor visible.
    EXPECT_EQ(NameRules::isVisibleName(c.text, 4), c.visible) << c.what;
  }
}
