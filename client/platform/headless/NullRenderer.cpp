/*
 * Refuses every screenshot with an error that names the requested file.
 */
#include "platform/headless/NullRenderer.h"

namespace engine {

bool NullRenderer::screenshot(const std::string& file, std::string& error) {
  error = "this run draws nothing: cannot write " + file;
  return false;
}

}  // namespace engine
