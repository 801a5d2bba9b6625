/*
 * Checks that masked text comes back byte for byte, that short texts can't be found in the
 * object's own memory, and that copies and comparisons go by the text.
 */
#include "platform/antitamper/MaskedString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using engine::MaskedString;

std::string everyByte() {
  std::string bytes;
  // An int, because an unsigned char would wrap from 255 to 0 and the loop would not end.
  for (int b = 0; b < 256; ++b) {
    bytes.push_back(static_cast<char>(b));
  }
  return bytes;
}

std::string longCjkText() {
  std::string text;
  // The growing number makes every line different, so a repeated or swapped stretch would show.
  for (int i = 0; i < 200; ++i) {
    text += "拥有灵气: " + std::to_string(i * 7919) + "，炼气一阶\n";
  }
  return text;
}

TEST(MaskedString, ReadsBackEveryTextExactly) {
  // The explicit length of 10 keeps what follows the embedded null; from the bare literal the
  // string would stop after "nul".
  const std::string cases[] = {
      "",          "a",           "灵气", "先天资质: 天地道体", std::string("nul\0inside", 10),
      everyByte(), longCjkText(),
  };
  for (const std::string& text : cases) {
    const MaskedString constructed(text);
    EXPECT_EQ(constructed.value(), text);
    MaskedString assigned("placeholder");
    assigned = text;
    EXPECT_EQ(assigned.value(), text);
  }
}

TEST(MaskedString, ShortTextsHeldInsideTheObjectAreMasked) {
  // Texts this short live in the object itself rather than on the heap.
  for (const std::string text : {"灵气", "hasExp 600", "物攻: 4 - 8"}) {
    const MaskedString masked(text);
    const auto* object = reinterpret_cast<const unsigned char*>(&masked);
    const auto* end = object + sizeof masked;
    // A result of end means not found. The cast matters where char is signed: the byte 0xE7 would
    // be negative there and would not equal 231.
    EXPECT_EQ(
        std::search(object, end, text.begin(), text.end(),
                    [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }),
        end)
        << text;
  }
}

TEST(MaskedString, CopiesAndComparesByValue) {
  MaskedString original("炼气一阶");
  const MaskedString copy = original;
  EXPECT_EQ(copy, original);
  EXPECT_EQ(MaskedString("炼气一阶"), original);
  EXPECT_NE(MaskedString("炼气二阶"), original);
  EXPECT_NE(MaskedString("炼气一"), original) << "a prefix is another text";

  original = "筑基";
  EXPECT_EQ(copy.value(), "炼气一阶") << "a copy keeps its own text";
  EXPECT_EQ(MaskedString(), MaskedString(""));
}

}  // namespace
