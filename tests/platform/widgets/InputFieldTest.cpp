/*
 * Feeds text into an input field and checks what it keeps, shows and reports. The character limit
 * is applied before the text is compared with the old one, so the change event sees only the cut
 * text.
 */
#include "platform/widgets/InputField.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using engine::InputField;

TEST(InputField, CharacterLimitCutsWholeUtf8Characters) {
  // A limit of 0 means no limit. A byte that belongs to no valid sequence counts as one character,
  // so \xe7, \x81 and x use up a limit of 3. The literal \xfe is split from ab because a hex
  // escape would swallow the a and b.
  const struct {
    std::string text;
    int limit;
    std::string kept;
  } cases[] = {
      {"灵气修炼者", 3, "灵气修"},
      {"ab灵c", 3, "ab灵"},
      {"abc", 0, "abc"},
      {"灵气", 5, "灵气"},
      {"😀😀", 1, "😀"},
      {"\xff\xfe"
       "ab",
       2, "\xff\xfe"},
      // A sequence missing its last byte counts byte by byte.
      {"\xe7\x81"
       "x灵",
       3,
       "\xe7\x81"
       "x"},
  };
  for (const auto& c : cases) {
    InputField field;
    field.characterLimit = c.limit;
    field.setText(c.text);
    EXPECT_EQ(field.text(), c.kept) << c.text << " limit " << c.limit;
  }
}

TEST(InputField, ValueChangedFiresOnlyWhenTheTextChanges) {
  InputField field;
  field.characterLimit = 2;
  std::vector<std::string> seen;
  field.onValueChanged.add([&](const std::string& text) { seen.push_back(text); });
  field.setText("道友");
  field.setText("道友");
  field.setText("道友你好");  // cut back to the same text
  field.setText("");
  EXPECT_EQ(seen, (std::vector<std::string>{"道友", ""}));
}

TEST(InputField, SubmitFiresEndEditWithTheText) {
  InputField field;
  field.setText("jlg");
  std::vector<std::string> ended;
  field.onEndEdit.add([&](const std::string& text) { ended.push_back(text); });
  field.submit();
  EXPECT_EQ(ended, (std::vector<std::string>{"jlg"}));
}

TEST(InputField, DisplayMasksPasswordsPerCharacterAndShowsPlaceholderWhenEmpty) {
  InputField field;
  field.placeholder = "请输入密码";
  field.password = true;
  EXPECT_EQ(field.displayText(), "请输入密码");
  // Four characters in eight bytes give four stars; the placeholder above is not masked.
  field.setText("密码ab");
  EXPECT_EQ(field.displayText(), "****");
  field.password = false;
  EXPECT_EQ(field.displayText(), "密码ab");
  EXPECT_TRUE(field.interactive());
}

}  // namespace
