#pragma once

#include "core/FieldTable.h"

// The weapon-art aptitudes of a character, in the order Gfzz(df, xf, jf, qf, zf) takes them.
struct Gfzz {
  int df = 0;
  int xf = 0;
  int jf = 0;
  int qf = 0;
  int zf = 0;

  static constexpr auto fields() {
    return std::tuple{
        dataField("df", &Gfzz::df), dataField("xf", &Gfzz::xf), dataField("jf", &Gfzz::jf),
        dataField("qf", &Gfzz::qf), dataField("zf", &Gfzz::zf),
    };
  }
};
