#pragma once

#include <string>

#include <gtest/gtest.h>

#include "rules/RuleBook.h"

// The rule book of the shipped data files, read once for the whole test program.
inline const RuleBook& shippedRules() {
  static const RuleBook rules = [] {
    RuleBook loaded;
    std::string error;
    EXPECT_TRUE(loaded.load(LINGQI_GAME_DATA_DIR, error)) << error;
    return loaded;
  }();
  return rules;
}
