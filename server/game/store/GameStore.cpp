#include "game/store/GameStore.h"

#include "game/store/PostgresStore.h"
#include "game/store/SqliteStore.h"

std::unique_ptr<GameStore> GameStore::of(const std::string& database, MetricRegistry& metrics) {
  for (const char* scheme : {"postgresql://", "postgres://"}) {
    if (database.starts_with(scheme)) {
      return std::make_unique<PostgresStore>(database, metrics);
    }
  }
  return std::make_unique<SqliteStore>(database, metrics);
}
