#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ScopedPostgres.h"
#include "support/ScopedServer.h"

// lingqi-server programs sharing one fresh database on the test program's PostgreSQL cluster,
// each on a loopback port of its own; stopped on scope exit.
class GameCluster {
 public:
  GameCluster(int programs, const std::vector<std::string>& flags)
      : database_(ScopedPostgres::shared().freshDatabase()) {
    if (database_.empty()) {
      return;
    }
    for (int i = 0; i < programs; ++i) {
      programs_.push_back(
          std::make_unique<ScopedServer>(ScopedServer::Program{{}, flags}, database_));
    }
  }

  // Whether the database was made and every program listens.
  ::testing::AssertionResult ready() const {
    if (database_.empty()) {
      return ::testing::AssertionFailure() << "no database: " << ScopedPostgres::shared().error();
    }
    for (const auto& program : programs_) {
      if (program->url().empty()) {
        return ::testing::AssertionFailure() << "a lingqi-server program did not start listening";
      }
    }
    return ::testing::AssertionSuccess();
  }
  const std::string& database() const { return database_; }
  ScopedServer& program(std::size_t i) const { return *programs_.at(i); }
  std::size_t size() const { return programs_.size(); }
  // Each program's address as HOST:PORT, in order.
  std::vector<std::string> addresses() const {
    std::vector<std::string> out;
    for (const auto& program : programs_) {
      out.push_back("127.0.0.1:" + std::to_string(program->port()));
    }
    return out;
  }

 private:
  std::string database_;
  std::vector<std::unique_ptr<ScopedServer>> programs_;
};
