#include <gtest/gtest.h>

#include "support/ScopedServer.h"
#include "support/ScriptedPlay.h"

namespace {

using LoginScript = ScriptedPlay;

TEST_F(LoginScript, PlayerRegistersCreatesACharacterAndIsRememberedNextTime) {
  ScopedServer server(program());
  ASSERT_FALSE(server.url().empty());

  // The first frame starts the page, which wires its buttons.
  ASSERT_EQ(play(server.url(),
                 "wait 0.1\n"
                 "type Canvas/登入/register/name yunxi\n"
                 "type Canvas/登入/register/password qingfeng7\n"
                 "tap Canvas/登入/register/注册\n"
                 "until Canvas/通用信息组件/topDownSuccess 注册成功 20\n"
                 "inactive Canvas/登入/register\n"
                 "tap Canvas/登入/login/登入\n"
                 "until Canvas/ad/万界本源 ^万界本源:\\t0$ 20\n"
                 "active Canvas/角色\n"
                 "inactive Canvas/登入\n"
                 "tap Canvas/角色/重掷\n"
                 "type Canvas/角色/nickName 云溪\n"
                 "tap Canvas/角色/确定\n"
                 "wait 2\n"
                 "inactive Canvas/角色\n"
                 "quit\n"),
            0)
      << output();

  // The next start offers the remembered name, its password logs in again, and the character
  // made last time goes straight past creation.
  ASSERT_EQ(play(server.url(),
                 "wait 0.1\n"
                 "dump Canvas/登入/login/name\n"
                 "tap Canvas/登入/login/登入\n"
                 "until Canvas/ad/万界本源 万界本源 20\n"
                 "wait 0.5\n"
                 "inactive Canvas/角色\n"
                 "inactive Canvas/登入\n"
                 "quit\n"),
            0)
      << output();
  EXPECT_NE(output().find("\"yunxi\""), std::string::npos) << output();
  EXPECT_EQ(output().find("qingfeng7"), std::string::npos) << output();
}

}  // namespace
