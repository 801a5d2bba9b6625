#pragma once

#include <string>

// What a rule answers a request: the reply's code and message. 200 accepts it, and only then is
// the state the rule produced stored; any other code refuses it and nothing changes.
struct Verdict {
  int code = 200;
  std::string msg;

  bool accepted() const { return code == 200; }
};
