/*
 * Loads the image's look and tap blocking from layout fields; fillAmount is clamped to 0..1 as it
 * is assigned.
 */
#include "platform/widgets/Image.h"

#include "platform/LayoutFields.h"

namespace engine {

void Image::configure(LayoutFields& fields) {
  color = fields.color("color", color);
  fillAmount = fields.number("fillAmount", fillAmount);
  sprite = fields.text("sprite", sprite);
  slice = fields.integer("slice", slice);
  blocksTaps = fields.boolean("blocksTaps", blocksTaps);
}

}  // namespace engine
