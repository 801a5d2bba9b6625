#pragma once

#include <optional>
#include <string_view>

#include "platform/Vector3.h"

// Reads a point from text split at commas: the second piece is x, the third y, z is 0; the
// first piece is a label and is ignored ("a,3,4" gives (3, 4, 0)). Nothing when there are
// fewer than three pieces or x or y is not a finite decimal number.
std::optional<engine::Vector3> ParseVector3(std::string_view str);
