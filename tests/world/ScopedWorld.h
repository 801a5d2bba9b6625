/*
 * Gives a test a running WorldServer for one scope, with settings the test may adjust; a failed
 * start is reported as a test failure.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "world/WorldServer.h"
#include "world/WorldSettings.h"

// The real world server on an ephemeral loopback port, stopped on scope exit.
class ScopedWorld {
 public:
  explicit ScopedWorld(const std::function<void(WorldSettings&)>& adjust = {})
      : server_(settings(adjust)) {
    std::string error;
    started_ = server_.start(error);
    EXPECT_TRUE(started_) << error;
  }

  unsigned short port() const { return server_.port(); }

 private:
  static WorldSettings settings(const std::function<void(WorldSettings&)>& adjust) {
    WorldSettings s;
    // Set before adjust runs, so a test can still choose a fixed port.
    s.port = 0;
    if (adjust) {
      adjust(s);
    }
    return s;
  }

  WorldServer server_;
  bool started_ = false;
};
