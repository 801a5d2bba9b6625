/*
 * Stores the masked copy before the widget is looked at, because setText is handed the string by
 * move.
 */
#include "ui/showWithCopy.h"

#include <utility>

#include "platform/widgets/Text.h"

void showWithCopy(const engine::Ref<engine::Text>& widget, MaskedLines& copies,
                  std::string_view name, std::string text) {
  copies[std::string(name)] = text;
  if (engine::Text* shown = widget.get()) {
    shown->setText(std::move(text));
  }
}
