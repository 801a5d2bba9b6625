#pragma once

#include "platform/Renderer.h"

namespace engine {

// The engine's renderer until a driver brings one: draws nothing and has no pictures to give.
class NullRenderer : public Renderer {
 public:
  void render(const Scene&) override {}
  bool screenshot(const std::string& file, std::string& error) override;
};

}  // namespace engine
