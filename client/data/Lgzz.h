#pragma once

#include "core/FieldTable.h"

// The spirit-root aptitudes of a character, in the order Lgzz(jlg, mlg, slg, hlg, tlg) takes them.
struct Lgzz {
  int jlg = 0;
  int mlg = 0;
  int slg = 0;
  int hlg = 0;
  int tlg = 0;

  static constexpr auto fields() {
    return std::tuple{
        dataField("jlg", &Lgzz::jlg), dataField("mlg", &Lgzz::mlg), dataField("slg", &Lgzz::slg),
        dataField("hlg", &Lgzz::hlg), dataField("tlg", &Lgzz::tlg),
    };
  }
};
