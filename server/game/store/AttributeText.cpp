#include "game/store/AttributeText.h"

#include <nlohmann/json.hpp>

#include "game/rules/CharacterRules.h"

std::string attributesText(const std::map<std::string, int>& attributes) {
  // Written by hand: every save does it on the commit thread, and the names are the fixed field
  // names of CharacterRules::kAttributes, which need no escaping.
  std::string text = "{";
  for (const auto& [name, value] : attributes) {
    if (text.size() > 1) {
      text += ',';
    }
    text += '"' + name + "\":" + std::to_string(value);
  }
  text += '}';
  return text;
}

std::map<std::string, int> attributesOf(const std::string& text) {
  nlohmann::json stored = nlohmann::json::parse(text, nullptr, false);
  std::map<std::string, int> attributes;
  for (const char* name : CharacterRules::kAttributes) {
    attributes[name] =
        stored.is_object() && stored.contains(name) && stored[name].is_number_integer()
            ? stored[name].get<int>()
            : 0;
  }
  return attributes;
}
