/*
 * Builds an engine on a fresh temporary folder with a fixed seed and hands it out through * and
 * ->.
 */
#pragma once

#include <filesystem>

#include "platform/Engine.h"
#include "support/TempFolder.h"

// A real engine over a temporary data folder, removed again with the engine.
class ScopedEngine {
 public:
  ScopedEngine() : engine_(settings(folder_)) {}
  ScopedEngine(const ScopedEngine&) = delete;
  ScopedEngine& operator=(const ScopedEngine&) = delete;

  engine::Engine& operator*() { return engine_; }
  engine::Engine* operator->() { return &engine_; }

 private:
  static engine::EngineSettings settings(const std::filesystem::path& folder) {
    engine::EngineSettings s;
    s.dataFolder = folder;
    s.resourcesFolder = LINGQI_ASSETS_DIR;
    s.seed = 1;
    return s;
  }

  // Must stay declared before engine_: the folder then exists when the engine is built and
  // outlasts it.
  TempFolder folder_{"lingqi-core"};
  engine::Engine engine_;
};
