#pragma once

#include <string>

// A metric with its HELP and TYPE lines and every labelled sample of it, as the registry
// renders them.
class RenderedFamily {
 public:
  virtual ~RenderedFamily() = default;
  virtual void render(std::string& out) const = 0;
};
