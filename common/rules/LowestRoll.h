#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "rules/CreationDraw.h"

// The body of a character creation with the lowest roll of every draw, for the tests and tools
// that set up accounts of their own before they measure, fuzz or check the server.
inline nlohmann::json lowestRoll(const std::string& nickName) {
  nlohmann::json body = {{"nickName", nickName}};
  for (const CreationDraw& draw : kCreationDraws) {
    const std::string field(draw.field);
    if (draw.field == kPhysiqueField) {
      body[field] = std::string(kPhysiques[draw.low]);
    } else {
      body[field] = draw.low;
    }
  }
  return body;
}
