#pragma once

#include <string>

#include "game/Attributes.h"

// A character's attributes as stored: a JSON object of CharacterRules::kAttributes' fields.
std::string attributesText(const Attributes& attributes);
// Every field of CharacterRules::kAttributes from stored text, 0 where it is missing or no
// integer.
Attributes attributesOf(const std::string& text);
