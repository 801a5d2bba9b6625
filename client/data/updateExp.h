#pragma once

#include <string>

#include "core/FieldTable.h"

// The cultivation upload: a plain progress report, or a breakthrough with its new level.
struct updateExp {
  int userId = -1;
  // The new level after a breakthrough; -1 for a plain progress upload.
  int level = -1;
  // The new level's name after a breakthrough; empty for a plain upload.
  std::string levelName;
  int hasExp = 0;

  static constexpr auto fields() {
    return std::tuple{
        dataField("userId", &updateExp::userId),
        dataField("level", &updateExp::level),
        dataField("levelName", &updateExp::levelName),
        dataField("hasExp", &updateExp::hasExp),
    };
  }
};
