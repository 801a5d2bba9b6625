/*
 * Compares the name a row displays with the logged-in nickname on every late update; an empty
 * nickname matches nothing, so rows with blank names stay unmarked.
 */
#include "cultivation/ownRowMark.h"

#include <string>

#include "data/loadJson.h"
#include "platform/GameObject.h"
#include "platform/widgets/Text.h"

void ownRowMark::lateUpdate() {
  engine::GameObject* row = gameObject();
  if (row->childCount() <= markerChild) {
    return;
  }
  const auto* name = row->child(nameChild)->getComponentInChildren<engine::Text>();
  const std::string& own = loadJson::Instance().userData.nickName;
  row->child(markerChild)->setActive(name != nullptr && !own.empty() && name->text() == own);
}
