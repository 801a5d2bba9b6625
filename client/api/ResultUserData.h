#pragma once

#include <string>

#include "core/FieldTable.h"
#include "data/PersonData.h"

// A reply carrying the character record, or the part of it that the call changed.
struct ResultUserData {
  int code = 0;
  std::string msg;
  PersonData data;

  static constexpr auto fields() {
    return std::tuple{
        dataField("code", &ResultUserData::code),
        dataField("msg", &ResultUserData::msg),
        dataField("data", &ResultUserData::data),
    };
  }
};
