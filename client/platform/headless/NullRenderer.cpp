#include "platform/headless/NullRenderer.h"

namespace engine {

bool NullRenderer::screenshot(const std::string& file, std::string& error) {
  error = "no renderer is built yet: cannot write " + file;
  return false;
}

}  // namespace engine
