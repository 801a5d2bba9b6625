#pragma once

#include "platform/Component.h"

namespace engine {
class GameObject;
}

// The spirit-realm page's buttons: leaving for the main city, and the two sect buttons that
// only explain why nothing happens.
class linjieControl : public engine::Cloneable<linjieControl> {
 public:
  // The main page, activated when the player leaves the realm.
  engine::GameObject* 主页 = nullptr;

  // Enters the main city and opens the main page.
  void close();
  void createZm();
  void addZm();

  void configure(engine::LayoutFields& fields) override;
};
