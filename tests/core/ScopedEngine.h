/*
 * Gives a test its own engine with a fixed seed and forwards * and -> to it, so it is used like a
 * pointer.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Engine.h"

// A real engine over a temporary data folder, removed again with the engine.
class ScopedEngine {
 public:
  ScopedEngine() : folder_(makeFolder()), engine_(settings(folder_)) {}
  ~ScopedEngine() {
    // With an error code, remove_all reports a failure instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ScopedEngine(const ScopedEngine&) = delete;
  ScopedEngine& operator=(const ScopedEngine&) = delete;

  engine::Engine& operator*() { return engine_; }
  engine::Engine* operator->() { return &engine_; }

 private:
  static std::filesystem::path makeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lingqi-core-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer.
    return mkdtemp(pattern.data());
  }
  static engine::EngineSettings settings(const std::filesystem::path& folder) {
    engine::EngineSettings s;
    s.dataFolder = folder;
    s.resourcesFolder = LINGQI_ASSETS_DIR;
    s.seed = 1;
    return s;
  }

  // Must stay before engine_, whose settings are built from it.
  std::filesystem::path folder_;
  engine::Engine engine_;
};
