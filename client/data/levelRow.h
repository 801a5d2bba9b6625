#pragma once

#include <vector>

#include "data/PersonData.h"

// The level table's row of a level, or none when the table has no such level.
const PersonData* levelRow(const std::vector<PersonData>& table, int level);
