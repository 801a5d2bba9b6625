#pragma once

#include "platform/Component.h"
#include "platform/widgets/Listeners.h"

namespace engine {

// An on/off switch; a pointer click flips it.
class Toggle : public Cloneable<Toggle> {
 public:
  bool isOn() const { return isOn_; }
  // Fires onValueChanged only when the state changes.
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on) { isOn_ = on; }

  void configure(LayoutFields& fields) override;
  bool interactive() const override { return true; }

  Listeners<bool> onValueChanged;

 protected:
  void onPointerClick() override { setIsOn(!isOn_); }

 private:
  bool isOn_ = false;
};

}  // namespace engine
