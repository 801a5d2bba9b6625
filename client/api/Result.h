#pragma once

#include <string>

#include "core/FieldTable.h"

// A plain reply: code 200 for success, otherwise msg says why not.
struct Result {
  int code = 0;
  std::string msg;

  static constexpr auto fields() {
    return std::tuple{
        dataField("code", &Result::code),
        dataField("msg", &Result::msg),
    };
  }
};
