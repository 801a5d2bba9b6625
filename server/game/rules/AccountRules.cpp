/*
 * Turns facts the caller supplies into a status and a message, keeping no state.
 */
#include "game/rules/AccountRules.h"

#include "text/NameRules.h"
#include "text/Utf8.h"

Verdict AccountRules::registration(const std::string& username, const std::string& password,
                                   const std::string& confirmPassword) {
  if (!NameRules::isVisibleName(username, 32)) {
    return {400, "用户名须为1到32个可见字符"};
  }
  // Characters are counted, not bytes: three Chinese characters take nine bytes in UTF-8 and are
  // still too few.
  auto passwordLength = Utf8::decode(password);
  if (!passwordLength || passwordLength->size() < 6) {
    return {400, "密码至少需要6个字符"};
  }
  if (confirmPassword != password) {
    return {400, "两次输入的密码不一致"};
  }
  return {200, "注册成功"};
}

Verdict AccountRules::login(bool admitted, bool passwordGood) {
  // Tested first, so during a lock even the right password gets 429.
  if (!admitted) {
    return {429, "登录失败次数过多，请15分钟后再试"};
  }
  if (!passwordGood) {
    return {400, "用户名或密码错误"};
  }
  return {200, "登录成功"};
}

double AccountRules::tokenExpiry(double at, int tokenDays) {
  return at + tokenDays * 24.0 * 3600;
}
