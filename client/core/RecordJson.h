#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/FieldTable.h"
#include "core/JsonResult.h"

// Maps records to JSON objects keyed by their field names, through their field tables.
// Reading: absent keys keep the field's default, unknown keys are ignored, a null text, record,
// list or optional reads as absent; a value of the wrong type, an integer outside 32 bits or a
// fraction where an integer is due fails with the field's path. Writing emits every data field;
// local fields (dates, widget references) never travel. T may be a record, a list of them, or
// one of the plain field types (int, float, bool, text, optional int).
class RecordJson {
 public:
  // Whether the reader uses the field at a path such as "code", "data.hasExp" or
  // "data[2].nickName". A field it does not use that cannot be read keeps its default instead
  // of failing the whole value; the value itself (path "") is always used.
  using Needed = std::function<bool(const std::string& path)>;

  template <class T>
  static JsonResult<T> fromJson(const nlohmann::json& json, const Needed& needed = {}) {
    JsonResult<T> result;
    T value{};
    if (auto failure = readValue(json, value, Reading{needed}, "")) {
      result.field = std::move(failure->field);
      result.error =
          result.field.empty() ? failure->message : result.field + ": " + failure->message;
    } else {
      result.value = std::move(value);
    }
    return result;
  }

  template <class T>
  static JsonResult<T> fromText(std::string_view text, const Needed& needed = {}) {
    JsonResult<nlohmann::json> parsed = parse(text);
    if (!parsed) {
      return {std::nullopt, std::move(parsed.field), std::move(parsed.error)};
    }
    return fromJson<T>(*parsed.value, needed);
  }

  template <class T>
  static nlohmann::json toJson(const T& value) {
    if constexpr (HasFieldTable<T>) {
      nlohmann::json object = nlohmann::json::object();
      forEachField<T>([&](const auto& field) {
        if constexpr (std::decay_t<decltype(field)>::kind == FieldKind::Data) {
          object[std::string(field.name)] = toJson(value.*field.member);
        }
      });
      return object;
    } else if constexpr (isList<T>) {
      nlohmann::json array = nlohmann::json::array();
      for (const auto& element : value) {
        array.push_back(toJson(element));
      }
      return array;
    } else {
      return writeScalar(value);
    }
  }

  // Compact text, UTF-8.
  template <class T>
  static std::string toText(const T& value) {
    return dump(toJson(value));
  }

  // The text as JSON, or the parser's complaint.
  static JsonResult<nlohmann::json> parse(std::string_view text);

 private:
  struct Failure {
    std::string field;
    std::string message;
  };
  struct Reading {
    const Needed& needed;
    // A failure at the path, or nothing when the reader does without that field.
    std::optional<Failure> fail(const std::string& path, std::string message) const {
      if (!path.empty() && needed && !needed(path)) {
        return std::nullopt;
      }
      return Failure{path, std::move(message)};
    }
  };

  // path is where the value sits in the whole, "" for the whole itself.
  template <class T>
  static std::optional<Failure> readValue(const nlohmann::json& json, T& out,
                                          const Reading& reading, const std::string& path) {
    if constexpr (HasFieldTable<T>) {
      return readRecord(json, out, reading, path);
    } else if constexpr (isList<T>) {
      return readList(json, out, reading, path);
    } else {
      if (auto message = readScalar(json, out)) {
        return reading.fail(path, std::move(*message));
      }
      return std::nullopt;
    }
  }

  template <class T>
  static std::optional<Failure> readRecord(const nlohmann::json& json, T& out,
                                           const Reading& reading, const std::string& path) {
    if (!json.is_object()) {
      return reading.fail(path, "expected an object, got " + std::string(json.type_name()));
    }
    std::optional<Failure> failure;
    forEachField<T>([&](const auto& field) {
      using Entry = std::decay_t<decltype(field)>;
      if constexpr (Entry::kind == FieldKind::Data) {
        if (failure) {
          return;
        }
        auto found = json.find(field.name);
        if (found == json.end()) {
          return;
        }
        // Texts, records, lists and optionals take null as absent; numbers and flags do not.
        if (found->is_null() && !std::is_arithmetic_v<typename Entry::MemberType>) {
          return;
        }
        failure =
            readValue(*found, out.*field.member, reading, joinPath(path, std::string(field.name)));
      }
    });
    return failure;
  }

  template <class E, class A>
  static std::optional<Failure> readList(const nlohmann::json& json, std::vector<E, A>& out,
                                         const Reading& reading, const std::string& path) {
    if (!json.is_array()) {
      return reading.fail(path, "expected an array, got " + std::string(json.type_name()));
    }
    out.clear();
    out.reserve(json.size());
    for (std::size_t index = 0; index < json.size(); ++index) {
      E element{};
      if (auto inner =
              readValue(json[index], element, reading, path + "[" + std::to_string(index) + "]")) {
        return inner;
      }
      out.push_back(std::move(element));
    }
    return std::nullopt;
  }

  // Each returns the complaint, or nothing when the value was stored.
  static std::optional<std::string> readScalar(const nlohmann::json& json, int& out);
  static std::optional<std::string> readScalar(const nlohmann::json& json, float& out);
  static std::optional<std::string> readScalar(const nlohmann::json& json, bool& out);
  static std::optional<std::string> readScalar(const nlohmann::json& json, std::string& out);
  static std::optional<std::string> readScalar(const nlohmann::json& json, std::optional<int>& out);

  static nlohmann::json writeScalar(int value);
  static nlohmann::json writeScalar(float value);
  static nlohmann::json writeScalar(bool value);
  static nlohmann::json writeScalar(const std::string& value);
  static nlohmann::json writeScalar(const std::optional<int>& value);

  static std::string joinPath(const std::string& outer, const std::string& name);
  static std::string dump(const nlohmann::json& json);
};
