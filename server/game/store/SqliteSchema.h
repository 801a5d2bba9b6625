#pragma once

#include <string>
#include <vector>

// The game database's schema as its migration steps: step i brings version i to i + 1.
const std::vector<std::string>& sqliteMigrations();

// The key of a stored name, for the nick_key SQL function the steps use; a name that today's
// rule refuses is its own key.
std::string nickKeyOf(const std::string& stored);
