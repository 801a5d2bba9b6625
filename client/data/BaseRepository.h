#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/RecordJson.h"
#include "data/GameData.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"

// Reads records from the shipped data files and from the persistent data folder. Stateless;
// every failure is logged and comes back as an empty list or no record.
template <class T>
class BaseRepository {
 public:
  // The text of a shipped resource such as "dataDocument/person", or "" when there is none.
  std::string LoadDataAsJson(const std::string& fileName) const {
    return engine::Engine::current().files().readResource(fileName).value_or("");
  }

  // The records of a shipped data file, in file order.
  std::vector<T> GetGameData(const std::string& fileName) const {
    const std::string text = LoadDataAsJson(fileName);
    if (text.empty()) {
      engine::Log::error("Cannot load " + fileName + " data!");
      return {};
    }
    JsonResult<GameData<T>> parsed = RecordJson::fromText<GameData<T>>(text);
    if (!parsed) {
      engine::Log::error("Exception loading " + fileName + " data! " + parsed.error);
      return {};
    }
    return std::move(parsed.value->gameData);
  }

  // The record stored at the persistent data folder + fileName ("/baseDataa03.json").
  std::optional<T> GetPersistentData(const std::string& fileName) const {
    const std::string file = engine::Engine::current().files().persistentDataPath() + fileName;
    const std::optional<std::string> text = engine::Files::readText(file);
    if (!text) {
      engine::Log::error("Exception loading " + file + " data! the file cannot be read");
      return std::nullopt;
    }
    if (text->empty()) {
      engine::Log::error("Cannot load " + file + " data!");
      return std::nullopt;
    }
    JsonResult<T> parsed = RecordJson::fromText<T>(*text);
    if (!parsed) {
      engine::Log::error("Exception loading " + file + " data! " + parsed.error);
      return std::nullopt;
    }
    return std::move(parsed.value);
  }
};
