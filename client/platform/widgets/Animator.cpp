/*
 * Reads the play flag and state name from layout fields, offering the current values as fallbacks.
 */
#include "platform/widgets/Animator.h"

#include "platform/LayoutFields.h"

namespace engine {

void Animator::configure(LayoutFields& fields) {
  enabled = fields.boolean("enabled", enabled);
  state = fields.text("state", state);
}

}  // namespace engine
