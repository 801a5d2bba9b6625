#pragma once

#include <tuple>

#include "core/FieldTable.h"

// An empty record.
struct request {
  static constexpr auto fields() { return std::tuple{}; }
};
