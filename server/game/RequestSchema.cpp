/*
 * Checks the JSON types in a request body against a table of named fields, and reads single fields
 * out of it. matches goes first: it walks the table, looks each name up in the body and tests what
 * it finds with hasKind, which passes integers on to isInt32. intOf and textOf then convert with
 * no test of their own, so they rely on matches having passed with a schema that lists the same
 * key under the fitting kind.
 */
#include "game/RequestSchema.h"

#include <climits>
#include <cstdint>

namespace {

using Json = nlohmann::json;
using Kind = RequestSchema::Kind;

bool isInt32(const Json& value) {
  // Tested as unsigned first: read as signed, 18446744073709551615 would turn into -1 and pass. So
  // 2147483647 is taken and 2147483648 is not, while 5.0 is a float and fails both tests.
  if (value.is_number_unsigned()) {
    return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX);
  }
  return value.is_number_integer() && value.get<std::int64_t>() >= INT_MIN &&
         value.get<std::int64_t>() <= INT_MAX;
}

bool hasKind(const Json& value, Kind kind) {
  switch (kind) {
    case Kind::integer:
      return isInt32(value);
    case Kind::real:
      // Whole numbers count as well, so 3 is taken as readily as 3.5.
      return value.is_number();
    case Kind::text:
      return value.is_string();
    case Kind::boolean:
      return value.is_boolean();
    case Kind::object:
      return value.is_object();
    case Kind::array:
      return value.is_array();
  }
  // Reached only by a Kind value that is none of the enumerators.
  return false;
}

}  // namespace

bool RequestSchema::matches(const Json& body) const {
  for (const Field& field : fields) {
    // On a body that is not a JSON object find gives end(), so such a body matches and its fields
    // read as their fallbacks.
    auto found = body.find(field.name);
    // A field left out passes, but an explicit null does not, being none of the kinds. Fields the
    // schema does not name are not looked at.
    if (found != body.end() && !hasKind(*found, field.kind)) {
      return false;
    }
  }
  return true;
}

const RequestSchema RequestSchema::kNoFields = {};
const RequestSchema RequestSchema::kLoginModel = {
    {{"username", Kind::text}, {"password", Kind::text}, {"confirmPassword", Kind::text}}};
// For example, {"level": 7} matches and {"level": "7"} does not: numbers in quotes are not
// converted.
const RequestSchema RequestSchema::kUpload = {{{"userId", Kind::integer},
                                               {"level", Kind::integer},
                                               {"levelName", Kind::text},
                                               {"hasExp", Kind::integer}}};
const RequestSchema RequestSchema::kRank = {{{"total", Kind::boolean}, {"level", Kind::integer}}};
const RequestSchema RequestSchema::kPerson = {
    {{"loginDate", Kind::text},       {"userId", Kind::integer},    {"updateTime", Kind::text},
     {"createTime", Kind::text},      {"nickName", Kind::text},     {"userName", Kind::text},
     {"levelName", Kind::text},       {"absorbExp", Kind::integer}, {"level", Kind::integer},
     {"exp", Kind::integer},          {"hasExp", Kind::integer},    {"hp", Kind::integer},
     {"mp", Kind::integer},           {"dc1", Kind::integer},       {"dc2", Kind::integer},
     {"mc1", Kind::integer},          {"mc2", Kind::integer},       {"ac", Kind::integer},
     {"mac", Kind::integer},          {"jlg", Kind::integer},       {"mlg", Kind::integer},
     {"slg", Kind::integer},          {"hlg", Kind::integer},       {"tlg", Kind::integer},
     {"df", Kind::integer},           {"xf", Kind::integer},        {"jf", Kind::integer},
     {"qf", Kind::integer},           {"zf", Kind::integer},        {"ld", Kind::integer},
     {"lq", Kind::integer},           {"tz", Kind::text},           {"registerFinish", Kind::text},
     {"allowPoint", Kind::integer},   {"adCount", Kind::integer},   {"adTimes", Kind::integer},
     {"randomMin", Kind::integer},    {"adCheck", Kind::boolean},   {"md", Kind::object},
     {"Inventoryitems", Kind::array}, {"startTime", Kind::real},    {"stopTime", Kind::real},
     {"currentHp", Kind::real},       {"hangUpTime", Kind::text},   {"getExp", Kind::integer}}};
const RequestSchema RequestSchema::kItem = {
    {{"id", Kind::integer},         {"itemId", Kind::text},   {"userId", Kind::integer},
     {"name", Kind::text},          {"photo", Kind::text},    {"lv", Kind::integer},
     {"lucky", Kind::integer},      {"spd", Kind::integer},   {"hp", Kind::integer},
     {"ac", Kind::integer},         {"mac", Kind::integer},   {"dc1", Kind::integer},
     {"dc2", Kind::integer},        {"mc1", Kind::integer},   {"mc2", Kind::integer},
     {"sc1", Kind::integer},        {"sc2", Kind::integer},   {"need", Kind::integer},
     {"needLv", Kind::integer},     {"price", Kind::integer}, {"type", Kind::text},
     {"ImageResource", Kind::text}, {"adj", Kind::text},      {"selfId", Kind::integer},
     {"equip", Kind::text}}};

int intOf(const Json& body, const char* key, int fallback) {
  auto found = body.find(key);
  // The range test in isInt32 is what keeps this conversion from cutting off high bits; on a
  // string get throws.
  return found == body.end() ? fallback : found->get<int>();
}

std::string textOf(const Json& body, const char* key, const std::string& fallback) {
  auto found = body.find(key);
  return found == body.end() ? fallback : found->get<std::string>();
}
