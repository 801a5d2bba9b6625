#pragma once

#include <map>
#include <string>

// A character's attributes as stored: a JSON object of CharacterRules::kAttributes' fields.
std::string attributesText(const std::map<std::string, int>& attributes);
// Every field of CharacterRules::kAttributes from stored text, 0 where it is missing or no
// integer.
std::map<std::string, int> attributesOf(const std::string& text);
