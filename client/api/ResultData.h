#pragma once

#include <string>
#include <vector>

#include "core/FieldTable.h"
#include "data/PersonData.h"

// Reply of the ranking queries: the ranked characters, best first.
struct ResultData {
  int code = 0;
  std::string msg;
  std::vector<PersonData> data;

  static constexpr auto fields() {
    return std::tuple{
        dataField("code", &ResultData::code),
        dataField("msg", &ResultData::msg),
        dataField("data", &ResultData::data),
    };
  }
};
