/*
 * Sends one of three queries and pours each reply with code 200 into the same pool of rows.
 * singleSearch() and totalSearch() go through search() with different Rank bodies, while
 * searchSeed() posts apiControl's rankSeed request; all end in ranksearchLogic(), whose type
 * argument picks the columns. Rows survive from one query to the next, so whatever differs between
 * views has to be written again at every fill. The callbacks hold a Ref because the page may be
 * gone when a reply arrives.
 */
#include "cultivation/rankControl.h"

#include <cstddef>
#include <functional>
#include <string>

#include "api/ApiClient.h"
#include "api/Pending.h"
#include "api/ResultData.h"
#include "api/apiControl.h"
#include "core/global.h"
#include "data/PersonData.h"
#include "data/loadJson.h"
#include "platform/Color.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/Log.h"
#include "platform/Ref.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"
#include "ui/tooltip.h"

namespace {

// The tints of the first, second and third rows.
constexpr engine::Color kTopThree[] = {
    {255, 0, 0, 255},
    {255, 255, 255, 212},
    {75, 195, 0, 167},
};

void tint(engine::GameObject* row, const engine::Color& color) {
  if (engine::Image* image = row != nullptr ? row->getComponent<engine::Image>() : nullptr) {
    image->color = color;
  }
}

void write(engine::GameObject* object, const std::string& text) {
  engine::Text* widget =
      object != nullptr ? object->getComponentInChildren<engine::Text>() : nullptr;
  if (widget != nullptr) {
    widget->setText(text);
  }
}

// Hides the loading overlay whatever the reply; a failed query leaves the rows as they were.
template <class Reply>
void whenAnswered(Pending<Reply> pending, const std::function<void(const Reply&)>& fill) {
  // The callback takes its own copy of fill: the caller's function object is a temporary that may
  // be gone before the reply comes.
  pending
      .Then([fill](const Reply& reply) {
        if (reply.code == 200) {
          fill(reply);
        }
        tooltip::Instance().loading(false);
      })
      .Catch([](const std::string& message) {
        engine::Log::error("rankControl: " + message);
        tooltip::Instance().loading(false);
      });
}

}  // namespace

// The address is put together once, at construction; search() replaces only the body.
rankControl::rankControl() : currentRequest(global::url + "/system/user/rank") {}

void rankControl::configure(engine::LayoutFields& fields) {
  fields.object("rankItem", [this](engine::GameObject* found) { rankItem = found; });
  fields.object("rank123", [this](engine::GameObject* found) { rank123 = found; });
  fields.object("contentPanel", [this](engine::GameObject* found) { contentPanel = found; });
  fields.object("firstButton", [this](engine::GameObject* found) { firstButton = found; });
  fields.object("rankTitle", [this](engine::GameObject* found) { rankTitle = found; });
  fields.object("seedTitle", [this](engine::GameObject* found) { seedTitle = found; });
}

void rankControl::onEnable() {
  engine::Engine::current().input().setSelected(firstButton);
  singleSearch();
}

void rankControl::showTitles(bool levels) {
  if (rankTitle != nullptr) {
    rankTitle->setActive(levels);
  }
  if (seedTitle != nullptr) {
    seedTitle->setActive(!levels);
  }
}

void rankControl::singleSearch() {
  showTitles(true);
  // The level is read again for each query, so a character who has advanced since the last one is
  // ranked among the new level.
  singleRank.level = loadJson::Instance().userData.level;
  search(singleRank);
}

void rankControl::totalSearch() {
  showTitles(true);
  search(rank);
}

void rankControl::search(Rank a) {
  tooltip::Instance().loading(true);
  // singleRank and rank share this one request, so the body must be set before every post.
  currentRequest.setBody(a);
  whenAnswered<ResultData>(ApiClient::Post<ResultData>(currentRequest),
                           [self = engine::Ref<rankControl>(this)](const ResultData& reply) {
                             if (rankControl* page = self.get()) {
                               page->ranksearchLogic(reply.data, "rank");
                             }
                           });
}

void rankControl::searchSeed() {
  showTitles(false);
  tooltip::Instance().loading(true);
  whenAnswered<ResultData>(ApiClient::Post<ResultData>(apiControl::Instance().rankSeed),
                           [self = engine::Ref<rankControl>(this)](const ResultData& reply) {
                             if (rankControl* page = self.get()) {
                               page->ranksearchLogic(reply.data, "seed");
                             }
                           });
}

void rankControl::ranksearchLogic(const std::vector<PersonData>& data, const std::string& type) {
  if (rankItem == nullptr || rank123 == nullptr || contentPanel == nullptr) {
    engine::Log::error("rankControl: the row templates or the content panel are not set");
    return;
  }
  // Each pass adds one row until there are enough. Starting with no rows and five entries, k = 1
  // to 3 copy rank123 and the last two passes copy rankItem; with enough rows already made, the
  // loop does nothing.
  for (std::size_t k = 1; itemList.size() < data.size(); ++k) {
    engine::GameObject* original = rankItem;
    if (k <= std::size(kTopThree) && itemList.size() == k - 1) {
      tint(rank123, kTopThree[k - 1]);
      original = rank123;
    }
    itemList.push_back(&engine::instantiate(*original, *contentPanel));
  }
  // Surplus rows are hidden for later reuse: with eight rows and five entries, indexes 5 to 7 go
  // inactive. An empty reply hides them all.
  for (std::size_t j = 0; j < itemList.size(); ++j) {
    itemList[j]->setActive(j < data.size());
  }
  for (std::size_t j = 0; j < data.size(); ++j) {
    engine::GameObject* row = itemList[j];
    const PersonData& entry = data[j];
    // The tint follows the position and is applied at each fill, so it does not depend on the
    // template the row was copied from.
    if (j < std::size(kTopThree)) {
      tint(row, kTopThree[j]);
    }
    // Indexes 0 to 4 are read below, so a shorter row is logged and skipped while the remaining
    // rows are still filled.
    if (row->childCount() < 5) {
      engine::Log::error("rankControl: a row needs five children");
      continue;
    }
    write(row->child(0), std::to_string(j + 1));
    write(row->child(1), entry.nickName);
    write(row->child(2), entry.levelName);
    // Any type other than "rank" selects the seed columns: adCount and adTimes in place of hasExp
    // and the fixed text "查看".
    const bool seed = type != "rank";
    write(row->child(3), std::to_string(seed ? entry.adCount : entry.hasExp));
    write(row->child(4)->child(0), seed ? std::to_string(entry.adTimes) : "查看");
  }
}
