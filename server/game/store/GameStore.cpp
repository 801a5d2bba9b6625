#include "game/store/GameStore.h"

#include "game/store/PostgresStore.h"
#include "game/store/SqliteStore.h"

namespace {

// The scheme of a PostgreSQL address, or nothing for a SQLite path.
const char* postgresScheme(const std::string& database) {
  for (const char* scheme : {"postgresql://", "postgres://"}) {
    if (database.starts_with(scheme)) {
      return scheme;
    }
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<GameStore> GameStore::of(const std::string& database, MetricRegistry& metrics) {
  if (postgresScheme(database)) {
    return std::make_unique<PostgresStore>(database, metrics);
  }
  return std::make_unique<SqliteStore>(database, metrics);
}

std::string GameStore::describe(const std::string& database) {
  const char* scheme = postgresScheme(database);
  if (!scheme) {
    return "sqlite " + database;
  }
  // The user and password end at the last @, whatever they hold; the parameters, which may
  // hold a password too, start at the first ? after it.
  std::string rest = database.substr(std::string(scheme).size());
  if (const std::size_t user = rest.rfind('@'); user != std::string::npos) {
    rest = rest.substr(user + 1);
  }
  return "postgresql " + rest.substr(0, rest.find('?'));
}
