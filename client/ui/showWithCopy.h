#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/Ref.h"
#include "platform/antitamper/MaskedInt.h"
#include "platform/antitamper/MaskedString.h"

namespace engine {
class Text;
}  // namespace engine

// Write-only, tamper-resistant copies of what a page shows, by line or field name.
using MaskedLines = std::map<std::string, engine::MaskedString, std::less<>>;
using MaskedNumbers = std::map<std::string, engine::MaskedInt, std::less<>>;

// Writes the text on the widget, when there is one, and keeps its masked copy under the name.
void showWithCopy(const engine::Ref<engine::Text>& widget, MaskedLines& copies,
                  std::string_view name, std::string text);
