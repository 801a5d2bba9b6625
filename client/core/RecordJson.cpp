/*
 * Supplies the non-template half of the JSON mapping: turning text into a JSON tree and converting
 * single values both ways. The readers report through their return value, a complaint on failure
 * and nullopt on success, and write to out only on success, so a field that is not needed keeps
 * its default. The record and list templates in the header pick the overload by the field's type
 * and add the path to a complaint.
 */
#include "core/RecordJson.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr const char* kNotInt32 = "expected a 32-bit integer";

}  // namespace

JsonResult<nlohmann::json> RecordJson::parse(std::string_view text) {
  try {
    return {nlohmann::json::parse(text), "", ""};
  } catch (const nlohmann::json::exception& failure) {
    return {std::nullopt, "", std::string("malformed JSON: ") + failure.what()};
  }
}

std::optional<std::string> RecordJson::readScalar(const nlohmann::json& json, int& out) {
  constexpr auto low = std::numeric_limits<std::int32_t>::min();
  constexpr auto high = std::numeric_limits<std::int32_t>::max();
  // nlohmann stores parsed non-negative integers as unsigned, and is_number_integer is true for
  // those too, so they are taken first: 18446744073709551615 read as a signed 64-bit value would
  // turn into -1.
  if (json.is_number_unsigned()) {
    auto value = json.get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(high)) {
      return std::string(kNotInt32) + ", got " + json.dump();
    }
    out = static_cast<int>(value);
    return std::nullopt;
  }
  if (json.is_number_integer()) {
    auto value = json.get<std::int64_t>();
    if (value < low || value > high) {
      return std::string(kNotInt32) + ", got " + json.dump();
    }
    out = static_cast<int>(value);
    return std::nullopt;
  }
  if (json.is_number_float()) {
    // A whole number written with a fraction part (3.0) is still an integer; 3.5 is not.
    auto value = json.get<double>();
    // NaN differs from its own trunc and infinity is out of range, so both are refused before the
    // cast, which would be undefined for them.
    if (std::trunc(value) != value || value < low || value > high) {
      return std::string(kNotInt32) + ", got " + json.dump();
    }
    out = static_cast<int>(value);
    return std::nullopt;
  }
  return std::string(kNotInt32) + ", got " + std::string(json.type_name());
}

std::optional<std::string> RecordJson::readScalar(const nlohmann::json& json, float& out) {
  if (!json.is_number()) {
    return "expected a number, got " + std::string(json.type_name());
  }
  // Anything that rounds to a finite float is one: the shortest text of the largest float
  // reads as a double slightly above it.
  constexpr double roundsToInfinity = 0x1.ffffffp127;
  constexpr float largest = std::numeric_limits<float>::max();
  auto value = json.get<double>();
  // Written as a negated less-than so that NaN, for which the comparison is false, is refused too.
  if (!(std::fabs(value) < roundsToInfinity)) {
    return "expected a 32-bit float, got " + json.dump();
  }
  // Values between the largest float and the bound above are pinned to the largest float, sign
  // kept.
  out = std::fabs(value) > largest ? (value < 0 ? -largest : largest) : static_cast<float>(value);
  return std::nullopt;
}

std::optional<std::string> RecordJson::readScalar(const nlohmann::json& json, bool& out) {
  if (!json.is_boolean()) {
    return "expected true or false, got " + std::string(json.type_name());
  }
  out = json.get<bool>();
  return std::nullopt;
}

std::optional<std::string> RecordJson::readScalar(const nlohmann::json& json, std::string& out) {
  if (!json.is_string()) {
    return "expected a text, got " + std::string(json.type_name());
  }
  out = json.get<std::string>();
  return std::nullopt;
}

std::optional<std::string> RecordJson::readScalar(const nlohmann::json& json,
                                                  std::optional<int>& out) {
  // readRecord skips null members before getting here, so this serves nulls inside a list or as
  // the whole value.
  if (json.is_null()) {
    out.reset();
    return std::nullopt;
  }
  int value = 0;
  if (auto complaint = readScalar(json, value)) {
    return complaint;
  }
  out = value;
  return std::nullopt;
}

nlohmann::json RecordJson::writeScalar(int value) {
  return value;
}

nlohmann::json RecordJson::writeScalar(float value) {
  // Written as the shortest decimal that reads back as the same float, so 0.1f travels as 0.1
  // rather than as the double 0.10000000149011612.
  char buffer[32];
  // The shortest text of a float fits in 32 characters, so the error code is left unread.
  auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  double shortest = 0;
  std::from_chars(buffer, written.ptr, shortest);
  return shortest;
}

nlohmann::json RecordJson::writeScalar(bool value) {
  return value;
}

nlohmann::json RecordJson::writeScalar(const std::string& value) {
  return value;
}

nlohmann::json RecordJson::writeScalar(const std::optional<int>& value) {
  if (!value) {
    return nullptr;
  }
  return *value;
}

std::string RecordJson::joinPath(const std::string& outer, const std::string& name) {
  // An empty outer is the top level: "" and "code" give "code", while "data[2]" and "nickName"
  // give "data[2].nickName".
  return outer.empty() ? name : outer + "." + name;
}

std::string RecordJson::dump(const nlohmann::json& json) {
  // Texts that are not valid UTF-8 are written with replacement characters instead of failing.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
