#pragma once

#include <string>
#include <string_view>

#include "game/rules/RankingRules.h"

// The SELECT of a ranking list, the same order in every store: the level list takes the level
// as its one parameter, spelled as the store's driver wants it ("?" or "$1").
inline std::string rankingSql(const RankingRules::Query& query, std::string_view levelParameter) {
  using Order = RankingRules::Query::Order;
  std::string sql =
      "SELECT nick_name, level_name, level, has_exp, ad_count, ad_times, ad_day FROM characters "
      "WHERE nick_name IS NOT NULL ";
  switch (query.order) {
    case Order::overall:
      sql += "ORDER BY level DESC, has_exp DESC, account_id";
      break;
    case Order::level:
      sql += "AND level = " + std::string(levelParameter) + " ORDER BY has_exp DESC, account_id";
      break;
    case Order::ads:
      sql += "ORDER BY ad_count DESC, account_id";
      break;
  }
  return sql + " LIMIT " + std::to_string(RankingRules::kLength);
}
