#include "game/store/AttributeText.h"

#include <nlohmann/json.hpp>

#include "game/rules/CharacterRules.h"

std::string attributesText(const Attributes& attributes) {
  // Written by hand: every save does it on the commit thread, and the names are the fixed field
  // names of CharacterRules::kAttributes, which need no escaping.
  std::string text = "{";
  for (std::size_t i = 0; i < Attributes::kNames.size(); ++i) {
    if (text.size() > 1) {
      text += ',';
    }
    text += '"';
    text += Attributes::kNames[i];
    text += "\":" + std::to_string(attributes.at(i));
  }
  text += '}';
  return text;
}

Attributes attributesOf(const std::string& text) {
  nlohmann::json stored = nlohmann::json::parse(text, nullptr, false);
  Attributes attributes;
  for (const char* name : CharacterRules::kAttributes) {
    attributes[name] =
        stored.is_object() && stored.contains(name) && stored[name].is_number_integer()
            ? stored[name].get<int>()
            : 0;
  }
  return attributes;
}
