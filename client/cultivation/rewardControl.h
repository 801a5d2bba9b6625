#pragma once

#include "platform/Component.h"

// Refreshes the two advertisement counters from the server whenever its object is shown.
class rewardControl : public engine::Cloneable<rewardControl> {
 protected:
  void onEnable() override;
};
