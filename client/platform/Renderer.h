#pragma once

#include <string>

namespace engine {

class Scene;

// Draws the scene; drawing only reads it. The window and the headless driver each bring one.
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void render(const Scene& scene) = 0;
  // Writes a picture of the last frame; on failure returns false and says why in error.
  virtual bool screenshot(const std::string& file, std::string& error) = 0;
};

}  // namespace engine
