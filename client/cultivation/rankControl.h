#pragma once

#include <string>
#include <vector>

#include "api/ApiRequest.h"
#include "api/Rank.h"
#include "platform/Component.h"

namespace engine {
class GameObject;
}  // namespace engine

struct PersonData;

// The rankings: three views of the server's ranked characters, shown in rows copied from two
// templates and reused by later queries.
class rankControl : public engine::Cloneable<rankControl> {
 public:
  rankControl();

  ApiRequest currentRequest;
  Rank rank{true, -1};
  Rank singleRank{false, -1};

  engine::GameObject* rankItem = nullptr;
  // The top-three template; its image is tinted before each copy.
  engine::GameObject* rank123 = nullptr;
  engine::GameObject* contentPanel = nullptr;
  // The rows made so far, in display order; never shrinks.
  std::vector<engine::GameObject*> itemList;
  engine::GameObject* firstButton = nullptr;
  engine::GameObject* rankTitle = nullptr;
  engine::GameObject* seedTitle = nullptr;

  // The characters of the player's own level.
  void singleSearch();
  void totalSearch();
  // The ranking by 万界本源.
  void searchSeed();
  void search(Rank a);
  // Fills the rows; type is "rank" or "seed".
  void ranksearchLogic(const std::vector<PersonData>& data, const std::string& type);

  void configure(engine::LayoutFields& fields) override;

 protected:
  // Every visit starts with the own-level view.
  void onEnable() override;

 private:
  void showTitles(bool levels);
};
