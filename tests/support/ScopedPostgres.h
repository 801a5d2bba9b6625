#pragma once

#include <memory>
#include <string>

#include "support/TempFolder.h"

// A PostgreSQL cluster of the test's own in a temporary folder, listening only on 127.0.0.1 at
// a free port with its sockets in that folder; stopped and removed on scope exit. As root, the
// cluster's programs run as the postgres user, since the server refuses to run as root.
class ScopedPostgres {
 public:
  ScopedPostgres();
  ~ScopedPostgres();
  ScopedPostgres(const ScopedPostgres&) = delete;
  ScopedPostgres& operator=(const ScopedPostgres&) = delete;

  // Why the cluster did not start; empty when it runs.
  const std::string& error() const { return error_; }
  // A new empty database on the cluster, as the address a store opens; empty when it failed.
  std::string freshDatabase();

  // The one cluster of this test program, started on first use: starting one takes about a
  // second, a database on it a few milliseconds.
  static ScopedPostgres& shared();

 private:
  std::unique_ptr<TempFolder> folder_;
  int port_ = 0;
  bool running_ = false;
  int databases_ = 0;
  std::string error_;
};
