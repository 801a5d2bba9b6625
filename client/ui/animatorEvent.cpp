/*
 * Switches off the carrying object, without arguments, for animation events.
 */
#include "ui/animatorEvent.h"

#include "platform/GameObject.h"

void animatorEvent::setFalse() {
  gameObject()->setActive(false);
}
