/*
 * Holds an on/off state that tells its listeners about changes, and sets it up from a layout.
 */
#include "platform/widgets/Toggle.h"

#include <string>
#include <utility>

#include "platform/LayoutFields.h"

namespace engine {

void Toggle::setIsOn(bool on) {
  if (on == isOn_) {
    return;
  }
  isOn_ = on;
  onValueChanged.invoke(on);
}

void Toggle::configure(LayoutFields& fields) {
  // Set silently, so loading a layout does not count as a change.
  setIsOnWithoutNotify(fields.boolean("isOn", isOn_));
  for (auto& binding : fields.bindings("onValueChanged")) {
    onValueChanged.add([binding = std::move(binding)](bool on) { binding(on ? "true" : "false"); });
  }
}

}  // namespace engine
