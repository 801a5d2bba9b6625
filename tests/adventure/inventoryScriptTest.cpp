#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api/ApiClient.h"
#include "api/LoginModel.h"
#include "api/LoginResult.h"
#include "api/Result.h"
#include "api/ResultItemData.h"
#include "app/ScriptedPlay.h"
#include "app/ServerProgram.h"
#include "core/RecordJson.h"
#include "core/ScopedEngine.h"
#include "core/global.h"
#include "data/BaseData.h"
#include "data/PersonData.h"
#include "data/itemData.h"
#include "platform/Files.h"

namespace {

// Plays the way the game itself reaches the server: the player's account, from beside the
// client, gets the items that a battle would have dropped.
class InventoryScript : public ScriptedPlay {
 protected:
  template <class T>
  T call(const std::string& path, const auto& body) {
    ApiRequest request(global::url + path);
    request.setBody(body);
    T reply;
    bool done = false;
    ApiClient::Post<T>(request).Then([&](const T& answer) {
      reply = answer;
      done = true;
    });
    for (int i = 0; i < 5000 && !done; ++i) {
      (*engine_)->step(0.02f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(done) << path;
    return reply;
  }

  void signInBeside(const std::string& url, const std::string& name, const std::string& password) {
    engine_.emplace();
    saved_ = global::url;
    global::url = url;
    const LoginResult login = call<LoginResult>("/login", LoginModel{name, password, ""});
    ASSERT_EQ(login.code, 200) << login.msg;
    (*engine_)->http().setDefaultHeader("Authorization", "Bearer " + login.token);
  }
  void TearDown() override {
    engine_.reset();
    if (saved_) {
      global::url = *saved_;
    }
    ScriptedPlay::TearDown();
  }

  std::optional<ScopedEngine> engine_;
  std::optional<std::string> saved_;
};

TEST_F(InventoryScript, PlayerEquipsAnItemThenSellsIt) {
  ServerProgram server(folder_);
  ASSERT_FALSE(server.url().empty());
  const std::string login =
      "type Canvas/登入/login/name qingyun\n"
      "type Canvas/登入/login/password qingfeng7\n"
      "tap Canvas/登入/login/登入\n";
  ASSERT_EQ(play(server.url(),
                 "wait 0.1\n"
                 "type Canvas/登入/register/name qingyun\n"
                 "type Canvas/登入/register/password qingfeng7\n"
                 "tap Canvas/登入/register/注册\n"
                 "until Canvas/通用信息组件/topDownSuccess 注册成功 20\n" +
                     login +
                     "until Canvas/ad/万界本源 万界本源 20\n"
                     "type Canvas/角色/nickName 青云子\n"
                     "tap Canvas/角色/确定\n"
                     "until Canvas/主页/rolelv 炼气 20\n"
                     "quit\n"),
            0)
      << output();

  signInBeside(server.url(), "qingyun", "qingfeng7");
  for (const char* name : {"新手试练第1层\n青竹剑", "新手试练第2层\n青竹剑"}) {
    itemData sword;
    sword.itemId = "30101";
    sword.name = name;
    sword.dc1 = 1;
    sword.dc2 = 3;
    ASSERT_EQ(call<Result>("/system/my/insertItem", sword).code, 200);
  }

  ASSERT_EQ(
      play(server.url(),
           "wait 0.1\n" + login +
               "until Canvas/主页/rolelv 炼气 20\n"
               "tap Canvas/主页/底栏/背包\n"
               "until Canvas/背包/列表/content/item/name 青竹剑 20\n"
               "expect Canvas/背包/money ^0$\n"
               "tap Canvas/背包/列表/content/item\n"
               "expect Canvas/背包/详情/t ^<b>新手试练第1层\\n青竹剑</b>\\n气血: 0\\n物攻: 1 - 3 \n"
               "expect Canvas/背包/euqip ^装备$\n"
               "tap Canvas/背包/euqip\n"
               "expect Canvas/背包/equipPanel/法宝1/0 ^新手试练第1层\\n青竹剑$\n"
               "expect Canvas/背包/euqip ^未选中$\n"
               "tap Canvas/背包/列表/content/item\n"
               "expect Canvas/背包/euqip ^卸下$\n"
               "tap Canvas/背包/sale\n"
               "expect Canvas/背包/money ^灵石19$\n"
               "expect Canvas/背包/equipPanel/法宝1/尚未装备 ^尚未装备$\n"
               "expect Canvas/背包/列表/content/item/name 第2层\n"
               "wait 1\n"
               "quit\n"),
      0)
      << output();

  const std::vector<itemData> left =
      call<ResultItemData>("/system/my/searchItemById", PersonData{}).data;
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].name, "新手试练第2层\n青竹剑");
  EXPECT_EQ(left[0].equip, "0");
  const auto save = engine::Files::readText(folder_ / "data" / "baseDataa03.json");
  ASSERT_TRUE(save);
  const auto record = RecordJson::fromText<BaseData>(*save);
  ASSERT_TRUE(record) << record.error;
  EXPECT_EQ(record.value->price, 19);
}

}  // namespace
