/*
 * Keeps typed values in a map and mirrors them to a JSON file. The constructor loads the file
 * once; after that the getters read only the map, and each setter or deletion that changes it
 * calls save(), which rewrites the whole document. Whether saving is allowed at all is decided
 * during loading and held in persist_.
 */
#include "platform/Preferences.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "platform/Log.h"

namespace engine {

namespace {

// The type of the fallback selects the alternative to read, and nothing is converted: a key stored
// as the integer 3 gives the fallback when read as a float.
template <class T>
T valueOr(const std::map<std::string, std::variant<int, float, std::string>>& values,
          const std::string& key, const T& fallback) {
  const auto it = values.find(key);
  if (it == values.end()) {
    return fallback;
  }
  const T* value = std::get_if<T>(&it->second);
  return value != nullptr ? *value : fallback;
}

// Expects an integer number. Unsigned values are compared as such, because 18446744073709551615
// read as a signed 64-bit number would turn into -1 and seem to fit.
bool fitsInt(const nlohmann::json& number) {
  if (number.is_number_unsigned()) {
    return number.get<std::uint64_t>() <= std::numeric_limits<int>::max();
  }
  const auto signedValue = number.get<std::int64_t>();
  return signedValue >= std::numeric_limits<int>::min() &&
         signedValue <= std::numeric_limits<int>::max();
}

}  // namespace

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) {
  load();
}

void Preferences::load() {
  std::error_code error;
  if (!std::filesystem::exists(file_, error)) {
    return;
  }
  // Parsing without exceptions yields a discarded value on bad syntax, and unreadable text is
  // mapped to the same value. The single is_object() test below therefore covers both cases and
  // also valid JSON of another kind, such as a list.
  const std::optional<std::string> text = Files::readText(file_);
  const nlohmann::json document = text ? nlohmann::json::parse(*text, nullptr, false)
                                       : nlohmann::json(nlohmann::json::value_t::discarded);
  if (!document.is_object()) {
    std::filesystem::path movedTo;
    if (Files::moveAside(file_, movedTo)) {
      Log::error("The preferences file " + file_.string() + " cannot be read; kept it as " +
                 movedTo.string() + " and started with empty preferences.");
    } else {
      // Stops save() from overwriting the file that is still in place.
      persist_ = false;
      Log::error("The preferences file " + file_.string() +
                 " cannot be read nor moved aside; preferences are not saved this session.");
    }
    return;
  }
  // The JSON number form decides the type: 5 loads as an integer, 5.0 as a float. Numbers outside
  // the range of int or float are rejected instead of being narrowed. A rejected entry is not in
  // values_, so the next save writes the file without it.
  for (const auto& [key, value] : document.items()) {
    if (value.is_number_integer() && fitsInt(value)) {
      values_[key] = value.get<int>();
    } else if (value.is_number_float() &&
               std::abs(value.get<double>()) <= std::numeric_limits<float>::max()) {
      values_[key] = value.get<float>();
    } else if (value.is_string()) {
      values_[key] = value.get<std::string>();
    } else {
      Log::error("Preference " + key + " in " + file_.string() + " is not an integer, float or " +
                 "text; ignored.");
    }
  }
}

void Preferences::save() const {
  if (!persist_) {
    return;
  }
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [key, value] : values_) {
    std::visit([&document, &name = key](const auto& v) { document[name] = v; }, value);
  }
  // Texts that are not valid UTF-8 are written with replacement characters instead of failing.
  const std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  if (file_.has_parent_path()) {
    Files::createDirectories(file_.parent_path());
  }
  // A failed write is only logged; the value stays in memory, and the next change writes the full
  // document again.
  if (!Files::writeAtomically(file_, text + "\n")) {
    Log::error("Could not write the preferences file " + file_.string() + ".");
  }
}

bool Preferences::hasKey(const std::string& key) const {
  return values_.count(key) != 0;
}

int Preferences::getInt(const std::string& key, int fallback) const {
  return valueOr(values_, key, fallback);
}

float Preferences::getFloat(const std::string& key, float fallback) const {
  return valueOr(values_, key, fallback);
}

std::string Preferences::getString(const std::string& key, const std::string& fallback) const {
  return valueOr(values_, key, fallback);
}

void Preferences::setInt(const std::string& key, int value) {
  // Replaces a value of another type too, after which reading the key as the old type gives the
  // fallback.
  values_[key] = value;
  save();
}

void Preferences::setFloat(const std::string& key, float value) {
  // The JSON library would write such a value as null, which load() rejects.
  if (!std::isfinite(value)) {
    Log::error("Preference " + key + " cannot hold a float that is not finite; left unchanged.");
    return;
  }
  values_[key] = value;
  save();
}

void Preferences::setString(const std::string& key, const std::string& value) {
  values_[key] = value;
  save();
}

void Preferences::deleteKey(const std::string& key) {
  // Deleting an absent key changes nothing, so the file is not rewritten.
  if (values_.erase(key) != 0) {
    save();
  }
}

void Preferences::deleteAll() {
  values_.clear();
  save();
}

}  // namespace engine
