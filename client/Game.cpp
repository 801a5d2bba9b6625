#include "Game.h"

#include "api/apiControl.h"
#include "core/Loom.h"
#include "data/loadJson.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "ui/UiComponents.h"

void Game::registerComponents(engine::ComponentRegistry& registry) {
  registry.add<Loom>("Loom");
  registry.add<loadJson>("loadJson");
  registry.setFinder("loadJson", [] { return &loadJson::Instance(); });
  registry.add<apiControl>("apiControl");
  registry.setFinder("apiControl", [] { return &apiControl::Instance(); });
  UiComponents::registerAll(registry);
}

void Game::start(engine::Engine&) {
  // The main-thread queue must exist before any worker thread hands it work.
  Loom::Initialize();
  // Reads the save file, or writes a new one on a first start.
  loadJson::Instance();
}
