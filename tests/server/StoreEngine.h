#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/ScopedPostgres.h"

// The database engines the game's store runs on; tests of the store's contract run over each.
enum class StoreEngine { sqlite, postgres };

inline auto everyStoreEngine() {
  return ::testing::Values(StoreEngine::sqlite, StoreEngine::postgres);
}

inline std::string storeEngineName(const ::testing::TestParamInfo<StoreEngine>& engine) {
  return engine.param == StoreEngine::sqlite ? "Sqlite" : "Postgres";
}

// The database setting for the engine: the SQLite file as given, or a fresh database on the test
// program's PostgreSQL cluster (empty, with a test failure, when the cluster did not start).
inline std::string databaseOn(StoreEngine engine, const std::string& sqliteFile) {
  if (engine == StoreEngine::sqlite) {
    return sqliteFile;
  }
  std::string address = ScopedPostgres::shared().freshDatabase();
  EXPECT_FALSE(address.empty()) << ScopedPostgres::shared().error();
  return address;
}
