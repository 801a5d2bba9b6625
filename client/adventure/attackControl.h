#pragma once

#include "core/Singleton.h"

// The battle page's controller.
class attackControl : public engine::Cloneable<attackControl, Singleton<attackControl>> {
 public:
  // Set when the character has died; stops the battle loop until revival or the way out.
  bool dieCheck = false;
};
