#include "platform/widgets/Button.h"

#include <string>
#include <utility>

#include "platform/LayoutFields.h"

namespace engine {

void Button::click() {
  if (interactable && isActiveAndEnabled()) {
    onClick.invoke();
  }
}

void Button::configure(LayoutFields& fields) {
  interactable = fields.boolean("interactable", interactable);
  for (auto& binding : fields.bindings("onClick")) {
    onClick.add([binding = std::move(binding)] { binding(""); });
  }
}

}  // namespace engine
