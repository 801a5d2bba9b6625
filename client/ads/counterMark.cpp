/*
 * Shows or hides its image through alpha alone: 255 while the counter has text, 0 when the text is
 * empty or the counter is missing.
 */
#include "ads/counterMark.h"

#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"

void counterMark::configure(engine::LayoutFields& fields) {
  fields.object("counter", [this](engine::GameObject* found) {
    counter = found->getComponent<engine::Text>();
  });
}

// Polling on each late update means that whoever writes the counter need not notify the mark.
void counterMark::refresh() {
  if (auto* image = gameObject()->getComponent<engine::Image>()) {
    const engine::Text* text = counter.get();
    image->color.a = text != nullptr && !text->text().empty() ? 255 : 0;
  }
}
