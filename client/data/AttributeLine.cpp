/*
 * Keeps the fixed table of sheet lines and renders one as text for a character. A line found by
 * child name is formatted through PersonData's lookup of integer fields by name, so the table's
 * field names have to match PersonData's field table.
 */
#include "data/AttributeLine.h"

#include <utility>

#include "data/PersonData.h"

namespace {

// The sheet's lines by the name of the child that shows them.
const std::pair<std::string_view, AttributeLine> kLines[] = {
    {"jlg", {"金灵根: ", "jlg"}},
    {"mlg", {"木灵根: ", "mlg"}},
    {"slg", {"水灵根: ", "slg"}},
    {"hlg", {"火灵根: ", "hlg"}},
    {"tlg", {"土灵根: ", "tlg"}},
    {"df", {"刀法: ", "df"}},
    {"xf", {"枪法: ", "xf"}},
    {"jf", {"剑法: ", "jf"}},
    {"qf", {"拳法: ", "qf"}},
    {"zf", {"掌法: ", "zf"}},
    {"ld", {"炼丹: ", "ld"}},
    {"lq", {"炼器: ", "lq"}},
    {"hp", {"气血: ", "hp"}},
    {"mp", {"灵气: ", "mp"}},
    {"dc", {"物攻: ", "dc1", " - ", "dc2"}},
    {"mc", {"法攻: ", "mc1", " -", "mc2"}},
    {"ac", {"物防: ", "ac"}},
    {"mac", {"法防: ", "mac"}},
};

}  // namespace

std::string AttributeLine::format(const PersonData& person) const {
  const auto number = [&person](std::string_view field) {
    // A name that is not an integer field shows as 0 instead of failing.
    return std::to_string(person.intField(field).value_or(0));
  };
  std::string line = std::string(label) + number(first);
  if (!second.empty()) {
    line += std::string(separator) + number(second);
  }
  return line;
}

const AttributeLine* AttributeLine::named(std::string_view name) {
  for (const auto& [lineName, line] : kLines) {
    if (lineName == name) {
      // Points into the static table, so it stays valid and callers must not free it.
      return &line;
    }
  }
  return nullptr;
}
