/*
 * Reads the floor text at each update and switches the caption object on or off to suit, touching
 * it only when its state has to change.
 */
#include "adventure/floorCaption.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/widgets/Text.h"

void floorCaption::configure(engine::LayoutFields& fields) {
  fields.object("number", [this](engine::GameObject* found) {
    number = found->getComponent<engine::Text>();
  });
  fields.object("caption", [this](engine::GameObject* found) { caption = found; });
}

void floorCaption::update() {
  const engine::Text* shown = number.get();
  if (shown == nullptr) {
    return;
  }
  const std::string& text = shown->text();
  // all_of is true for an empty string, hence the separate test. The cast keeps bytes of non-ASCII
  // text from reaching isdigit as negative values.
  const bool bare = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
  if (caption != nullptr && caption->activeSelf() != bare) {
    caption->setActive(bare);
  }
}
