/*
 * Turns a rank request into a query; an overall list drops the level given.
 */
#include "game/rules/RankingRules.h"

RankingRules::Query RankingRules::ofRequest(bool total, int level) {
  return total ? Query{Query::Order::overall, 0} : Query{Query::Order::level, level};
}
