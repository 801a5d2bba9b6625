#pragma once

#include <string>

#include "core/FieldTable.h"

// Body of "/register" and "/login"; a login leaves confirmPassword empty.
struct LoginModel {
  std::string username;
  std::string password;
  std::string confirmPassword;

  static constexpr auto fields() {
    return std::tuple{
        dataField("username", &LoginModel::username),
        dataField("password", &LoginModel::password),
        dataField("confirmPassword", &LoginModel::confirmPassword),
    };
  }
};
