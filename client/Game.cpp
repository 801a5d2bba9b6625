/*
 * Tells the engine's component registry how to create the game's components and which of their
 * methods can be called by name, then starts the services the game relies on. registerComponents
 * works through the pages group by group, partly with the helpers in this namespace and partly
 * through the registerAll functions of other modules. The login page is the one whose variant
 * depends on the environment. start sets up the main-thread queue first and the saved data after
 * it.
 */
#include "Game.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "account/loginControl.h"
#include "account/newloginControl.h"
#include "account/rolePageControl.h"
#include "ads/AdComponents.h"
#include "ads/counterMark.h"
#include "adventure/BattleComponents.h"
#include "adventure/InventoryComponents.h"
#include "api/apiControl.h"
#include "core/Loom.h"
#include "core/global.h"
#include "cultivation/breakthroughBar.h"
#include "cultivation/mainControl.h"
#include "cultivation/offControl.h"
#include "cultivation/ownRowMark.h"
#include "cultivation/rankControl.h"
#include "cultivation/rewardControl.h"
#include "cultivation/roleCheck.h"
#include "data/loadJson.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/antitamper/SpeedCheck.h"
#include "realtime/RealtimeComponents.h"
#include "ui/UiComponents.h"

namespace {

// The login page's test variant runs when the environment gives its test value: five letters.
std::optional<std::string> loginTestValue() {
  // An unset variable is the normal case and passes silently; a value that is set but unfit is
  // logged before the usual page is chosen.
  const char* value = std::getenv("LINGQI_TEST_LOGIN");
  if (value == nullptr) {
    return std::nullopt;
  }
  const std::string text = value;
  // The parameter is an unsigned char because isalpha is undefined for negative values, which a
  // plain char can hold. An empty text passes this test and is caught by the size: "abcde" is
  // accepted, "abcd" and "abc12" are not.
  const bool letters =
      std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
  if (text.size() != 5 || !letters) {
    engine::Log::error("LINGQI_TEST_LOGIN takes five letters; the usual login page runs");
    return std::nullopt;
  }
  return text;
}

void registerLogin(engine::ComponentRegistry& registry) {
  // Registered under its own name in either case, without a test value; only the name
  // "loginControl" changes its meaning below.
  registry.add<newloginControl>("newloginControl");
  // Layouts name "loginControl"; the run's settings decide which variant that is.
  if (const auto testValue = loginTestValue()) {
    // The factory keeps its own copy of the value, since it runs after this function has returned
    // and testValue is gone. Each page it makes receives the value before it is handed over.
    registry.addType("loginControl", typeid(newloginControl), [value = *testValue] {
      auto page = std::make_unique<newloginControl>();
      page->testValue = value;
      return page;
    });
  } else {
    registry.add<loginControl>("loginControl");
  }
  // Attached once after the branch, so the three click operations are there under "loginControl"
  // whichever variant was chosen.
  registry.operations<loginControl>("loginControl")
      .operation("registerClick", &loginControl::registerClick)
      .operation("loginClick", &loginControl::loginClick)
      .operation("registerForAd", &loginControl::registerForAd);
}

void registerInnerView(engine::ComponentRegistry& registry) {
  // The quoted names are what the registry receives. Renaming a C++ method alone leaves its
  // registered name as it was.
  registry.add<roleCheck>("roleCheck")
      .operation("add", &roleCheck::add)
      .operation("minus", &roleCheck::minus)
      .operation("check", &roleCheck::check);
}

void registerRankings(engine::ComponentRegistry& registry) {
  registry.add<rankControl>("rankControl")
      .operation("singleSearch", &rankControl::singleSearch)
      .operation("totalSearch", &rankControl::totalSearch)
      .operation("searchSeed", &rankControl::searchSeed);
  registry.add<ownRowMark>("ownRowMark");
}

void registerMainPage(engine::ComponentRegistry& registry) {
  registry.add<mainControl>("mainControl")
      .operation("consume", &mainControl::consume)
      .operation("addPage", &mainControl::addPage)
      .operation("jumpPage", &mainControl::jumpPage);
  registry.add<offControl>("offControl").operation("offUp", &offControl::offUp);
  registry.add<rewardControl>("rewardControl");
  registry.add<breakthroughBar>("breakthroughBar");
  registry.add<counterMark>("counterMark");
}

}  // namespace

void Game::registerComponents(engine::ComponentRegistry& registry) {
  registry.add<Loom>("Loom");
  registry.add<loadJson>("loadJson");
  // The finder hands out the one shared instance instead of a new object. Instance() is called
  // only when the finder runs, so registering doesn't touch the save file yet.
  registry.setFinder("loadJson", [] { return &loadJson::Instance(); });
  registry.add<apiControl>("apiControl");
  registry.setFinder("apiControl", [] { return &apiControl::Instance(); });
  UiComponents::registerAll(registry);
  registerLogin(registry);
  AdComponents::registerAll(registry);
  registry.add<rolePageControl>("rolePageControl")
      .operation("randomProperty", &rolePageControl::randomProperty)
      .operation("checkNext", &rolePageControl::checkNext);
  registerInnerView(registry);
  registerRankings(registry);
  registerMainPage(registry);
  BattleComponents::registerAll(registry);
  InventoryComponents::registerAll(registry);
  RealtimeComponents::registerAll(registry);
  // The engine's speed check raises the flag that the battle page holds.
  registry.addType("SpeedCheck", typeid(engine::SpeedCheck), [] {
    // Built by hand rather than with add, because the callback has to be in place before the
    // registry gets the object.
    auto check = std::make_unique<engine::SpeedCheck>();
    check->onDetected = [] { global::hackCheck = true; };
    return check;
  });
}

// Does both steps up front, so the save is read at this known point and not whenever the loadJson
// finder happens to be used first.
void Game::start(engine::Engine&) {
  // The main-thread queue must exist before any worker thread hands it work.
  Loom::Initialize();
  // Reads the save file, or writes a new one on a first start.
  loadJson::Instance();
}
