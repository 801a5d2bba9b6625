#pragma once

#include "core/FieldTable.h"

// The craft aptitudes of a character, in the order Jyzz(ld, lq) takes them.
struct Jyzz {
  int ld = 0;
  int lq = 0;

  static constexpr auto fields() {
    return std::tuple{
        dataField("ld", &Jyzz::ld),
        dataField("lq", &Jyzz::lq),
    };
  }
};
