#include "Game.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"

void Game::registerComponents(engine::ComponentRegistry&) {}

void Game::start(engine::Engine&) {}
