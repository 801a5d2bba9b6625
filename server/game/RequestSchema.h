#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The JSON types a request body may carry, by field; a field of another type makes the body
// malformed. Fields left out are allowed: the routes read them with a fallback.
struct RequestSchema {
  enum class Kind { integer, real, text, boolean, object, array };
  struct Field {
    const char* name;
    Kind kind;
  };
  std::vector<Field> fields;

  // Whether each field of the schema that body holds has its kind; integers fit in 32 bits.
  bool matches(const nlohmann::json& body) const;

  static const RequestSchema kNoFields;
  static const RequestSchema kLoginModel;  // a registration or a login
  static const RequestSchema kUpload;      // the tick and the breakthrough
  static const RequestSchema kRank;
  static const RequestSchema kPerson;  // the character record the client sends back
  static const RequestSchema kItem;
};

// A field of a body that matched its schema, or the fallback when it is left out.
int intOf(const nlohmann::json& body, const char* key, int fallback = 0);
std::string textOf(const nlohmann::json& body, const char* key, const std::string& fallback = {});
