#pragma once

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "LingqiCommit.h"

// Who a server process is, in the one line it logs at start, so that the nodes of a cluster
// can be told apart in their logs: the program, its commit, the host, the pid, the node's id,
// the addresses it listens on and, for the game server, its store.
class NodeIdentity {
 public:
  // The node's id: the one set, or eight random hex digits, new at every start.
  static std::string nodeId(const std::string& set) {
    if (!set.empty()) {
      return set;
    }
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", std::random_device()());
    return digits;
  }

  // "PROGRAM node=ID commit=C host=H pid=P listening=A,B" and " store=S" when there is one.
  static std::string line(const std::string& program, const std::string& node,
                          const std::vector<std::string>& listening,
                          const std::string& store = "") {
    std::string text = program + " node=" + node + " commit=" + LINGQI_COMMIT +
                       " host=" + hostName() + " pid=" + std::to_string(getpid()) + " listening=";
    for (std::size_t i = 0; i < listening.size(); ++i) {
      text += (i ? "," : "") + listening[i];
    }
    if (!store.empty()) {
      text += " store=" + store;
    }
    return text;
  }

 private:
  static std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    return gethostname(name, sizeof name - 1) == 0 ? name : "unknown";
  }
};
