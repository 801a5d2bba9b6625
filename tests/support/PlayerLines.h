#pragma once

#include <string>

// Script lines for the login and character pages. The timeout of each wait for the server is
// in game seconds: a client that runs game time faster needs a larger one for the same time of
// the wall clock.
struct PlayerLines {
  // Script lines that log in on the login page.
  static std::string logIn(const std::string& name, const std::string& password) {
    return "type Canvas/登入/login/name " + name + "\ntype Canvas/登入/login/password " + password +
           "\ntap Canvas/登入/login/登入\n";
  }
  // Script lines that register a new player, log in and create the character: they end on the
  // main page.
  static std::string newPlayer(const std::string& name, const std::string& password,
                               const std::string& nickName, int timeout = 20) {
    const std::string within = " " + std::to_string(timeout) + "\n";
    return "wait 0.1\ntype Canvas/登入/register/name " + name +
           "\ntype Canvas/登入/register/password " + password +
           "\ntap Canvas/登入/register/注册\n"
           "until Canvas/通用信息组件/topDownSuccess 注册成功" +
           within + logIn(name, password) + "until Canvas/ad/万界本源 万界本源" + within +
           "type Canvas/角色/nickName " + nickName +
           "\ntap Canvas/角色/确定\n"
           "until Canvas/主页/rolelv 炼气" +
           within;
  }
};
