#pragma once

#include <optional>
#include <string>

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/widgets/Listeners.h"

namespace engine {

class Button : public Cloneable<Button> {
 public:
  // Runs the click listeners, but only while interactable and active in the hierarchy.
  void click();

  void configure(LayoutFields& fields) override;
  bool interactive() const override { return true; }

  // A tab is a button with a selected look: while it is the chosen one of its sibling tabs (the
  // last of them selected), its image is drawn in selectedColor and with selectedSprite.
  bool isTab() const { return selectedColor.has_value() || !selectedSprite.empty(); }
  // Makes this tab the chosen one of its siblings.
  void choose();

  Listeners<> onClick;
  bool interactable = true;
  std::optional<Color> selectedColor;
  std::string selectedSprite;
  bool chosen = false;

 protected:
  void onPointerClick() override { click(); }
};

}  // namespace engine
