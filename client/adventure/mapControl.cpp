/*
 * Builds one clickable entry per map from a template, and lets the character enter a map if the
 * level is high enough. initialMap fills the panel and ties each button to OnClick, which either
 * shows a message or stores the chosen map and closes this object.
 */
#include "adventure/mapControl.h"

#include <string>
#include <vector>

#include "data/PersonData.h"
#include "data/levelRow.h"
#include "data/loadJson.h"
#include "data/mapData.h"
#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/Log.h"
#include "platform/Ref.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "ui/tooltip.h"

namespace {

void write(engine::GameObject* object, const std::string& text) {
  if (auto* widget = object->getComponentInChildren<engine::Text>()) {
    widget->setText(text);
  }
}

// The realm's name of the level table's first row at that level; empty when there is none.
std::string realmName(const std::vector<PersonData>& table, int level) {
  const PersonData* row = levelRow(table, level);
  return row != nullptr ? row->levelName : std::string();
}

}  // namespace

void mapControl::configure(engine::LayoutFields& fields) {
  fields.object("mapGameObjct", [this](engine::GameObject* found) { mapGameObjct = found; });
  fields.object("mapPanel", [this](engine::GameObject* found) { mapPanel = found; });
}

void mapControl::initialMap() {
  // The loop below writes to children 0, 1 and 2 of each copy, so the template needs at least
  // three.
  if (mapGameObjct == nullptr || mapPanel == nullptr || mapGameObjct->childCount() < 3) {
    engine::Log::error("mapControl: the entry template (three texts) or the panel is not set");
    return;
  }
  loadJson& data = loadJson::Instance();
  int n = 1;
  for (const mapData& map : data.maps) {
    engine::GameObject& entry = engine::instantiate(*mapGameObjct, *mapPanel);
    // The object is named after the mapID, while the visible number n simply counts the entries
    // from 1.
    entry.setName(std::to_string(map.mapID));
    entry.setActive(true);
    write(entry.child(0), std::to_string(n));
    write(entry.child(1), map.name);
    write(entry.child(2), realmName(data.personDataList, map.need_lv));
    if (auto* button = entry.getComponentInChildren<engine::Button>()) {
      // The handler captures its own copy of the map, so it doesn't depend on the loop's reference
      // or on data.maps staying unchanged.
      button->onClick.add([self = engine::Ref<mapControl>(this), map] {
        if (mapControl* panel = self.get()) {
          panel->OnClick(map);
        }
      });
    }
    ++n;
  }
}

void mapControl::OnClick(const mapData& map) {
  loadJson& data = loadJson::Instance();
  // A level equal to need_lv is enough. On refusal the panel stays open and the stored map is
  // untouched.
  if (data.userData.level < map.need_lv) {
    tooltip::Instance().全局问号("境界不够无法进入");
    return;
  }
  data.setUserDataMap(map);
  data.needUpdate();
  gameObject()->setActive(false);
}
