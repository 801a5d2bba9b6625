#pragma once

#include <string>

#include <gtest/gtest.h>

#include "core/RecordJson.h"

// The record writes exactly `expected`, and reading `expected` gives a record that writes it
// again: every field travels under its own name, and nothing else does.
template <class T>
void expectRoundTrip(const T& sample, const std::string& expected) {
  const nlohmann::json json = nlohmann::json::parse(expected);
  EXPECT_EQ(RecordJson::toJson(sample), json);
  auto read = RecordJson::fromText<T>(expected);
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(RecordJson::toJson(*read.value), json);
}
