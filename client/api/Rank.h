#pragma once

#include "core/FieldTable.h"

// Body of "/system/user/rank": all characters by level (total), or those of one level.
struct Rank {
  bool total = false;
  int level = 0;

  static constexpr auto fields() {
    return std::tuple{
        dataField("total", &Rank::total),
        dataField("level", &Rank::level),
    };
  }
};
