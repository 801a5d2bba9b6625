/*
 * Brings the token back from a login; for "/register" ReplyReads admits just code and msg, so
 * token stays empty.
 */
#pragma once

#include <string>

#include "core/FieldTable.h"

// Reply of "/register" and "/login".
struct LoginResult {
  int code = 0;
  std::string msg;
  std::string token;

  static constexpr auto fields() {
    return std::tuple{
        dataField("code", &LoginResult::code),
        dataField("msg", &LoginResult::msg),
        dataField("token", &LoginResult::token),
    };
  }
};
