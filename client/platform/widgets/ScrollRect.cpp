/*
 * Takes the vertical scroll position from layout fields, passing the current value as the
 * fallback.
 */
#include "platform/widgets/ScrollRect.h"

#include "platform/LayoutFields.h"

namespace engine {

void ScrollRect::configure(LayoutFields& fields) {
  verticalNormalizedPosition =
      fields.number("verticalNormalizedPosition", verticalNormalizedPosition);
}

}  // namespace engine
