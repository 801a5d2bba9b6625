/*
 * Checks that the copies mainControl and roleCheck keep of what they show agree with the widgets
 * and with the data behind them. A test opens its page, lets the requests settle, then compares
 * shownLines with the text at a widget path and shownNumbers with a stored or displayed value.
 */
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "core/FieldTable.h"
#include "cultivation/mainControl.h"
#include "cultivation/mainPageTest.h"
#include "cultivation/roleCheck.h"
#include "support/GameScene.h"
#include "ui/uiControl.h"

namespace {

// A copy of a shown line: the key it is kept under and the widget that shows it.
using Shown = std::pair<std::string_view, std::string_view>;

// Adds nothing to mainPageTest; it gives these tests a suite name of their own.
class mainControlCopies : public mainPageTest {};

TEST_F(mainControlCopies, FollowEveryLineAndNumberTheMainPageShows) {
  enter("copies-main", 40);
  // The stored energy opens the offline panel first; absorbing starts with its reply.
  ASSERT_TRUE(settleAll());
  const auto expectCopiesMatch = [this] {
    const mainControl& shown = page();
    for (const auto& [key, path] : {
             Shown{"roleName", "Canvas/主页/roleName"},
             Shown{"rolelv", "Canvas/主页/rolelv"},
             Shown{"absorbExp", "Canvas/主页/中/中上/absorbExp"},
             Shown{"hasExp", kHasExp},
             Shown{"consumeExp", "Canvas/主页/中/中上/consumeExp"},
         }) {
      // Asserted first because find would otherwise return the end iterator, which must not be
      // dereferenced.
      ASSERT_TRUE(shown.shownLines.contains(key)) << key;
      EXPECT_EQ(shown.shownLines.find(key)->second.value(), text(path)) << key;
    }
    // The number on the line as shown; a tick's reply later replaces the store, not the line.
    const std::string line = text(kHasExp);
    // Takes what follows the last space, so a line ending in " 12" gives "12". Without a space,
    // npos + 1 wraps to 0 and the whole line is compared.
    EXPECT_EQ(std::to_string(shown.shownNumbers.find("hasExp")->second.value()),
              line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(shown.shownNumbers.find("absorbExp")->second.value(), shown.userData->absorbExp);
    EXPECT_EQ(shown.shownNumbers.find("consumeExp")->second.value(), shown.personData->exp);
  };
  expectCopiesMatch();
  // A tick shows the new total.
  const std::string before = text(kHasExp);
  run(5.1f);
  // Without a changed line, the second comparison would only repeat the first.
  ASSERT_NE(text(kHasExp), before);
  expectCopiesMatch();
}

class roleCheckCopies : public GameScene {
 protected:
  roleCheckCopies() : GameScene(Clock::test) {}
};

TEST_F(roleCheckCopies, FollowEveryLineAndNumberTheSheetShows) {
  createCharacter("copies-inner", "青玄");
  uiControl::Instance().jumpPage("内视");
  ASSERT_TRUE(settleAll());
  const roleCheck& sheet = *object("Canvas/内视").getComponent<roleCheck>();
  // Some widgets are named unlike their key, such as xslq for absorbExp, so the paths are spelled
  // out.
  for (const auto& [key, path] : {
           Shown{"nickName", "Canvas/内视/上/nickName"},
           Shown{"levelName", "Canvas/内视/上/levelName"},
           Shown{"tz", "Canvas/内视/上/xtzz"},
           Shown{"jlg", "Canvas/内视/中/内容/lgzz/jlg"},
           Shown{"zf", "Canvas/内视/中/内容/gfzz/zf"},
           Shown{"lq", "Canvas/内视/中/内容/jyzz/lq"},
           Shown{"dc", "Canvas/内视/中/内容/rwzz/dc"},
           Shown{"mc", "Canvas/内视/中/内容/rwzz/mc"},
           Shown{"mac", "Canvas/内视/中/内容/rwzz/mac"},
           Shown{"absorbExp", "Canvas/内视/中/内容/jyzz/xslq"},
           Shown{"allowPoint", "Canvas/内视/下/syds"},
       }) {
    ASSERT_TRUE(sheet.shownLines.contains(key)) << key;
    EXPECT_EQ(sheet.shownLines.find(key)->second.value(), text(path)) << key;
  }
  // Each name must be an int field of userData, since fieldByName returns null for others and its
  // result is dereferenced here.
  for (const char* field : {"jlg", "tlg", "df", "ld", "hp", "mp", "dc1", "dc2", "mc1", "mc2", "ac",
                            "mac", "absorbExp", "allowPoint"}) {
    ASSERT_TRUE(sheet.shownNumbers.contains(field)) << field;
    EXPECT_EQ(sheet.shownNumbers.find(field)->second.value(),
              *fieldByName<int>(sheet.userData, field))
        << field;
  }
}

}  // namespace
