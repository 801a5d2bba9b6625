#include "game/rules/RankingRules.h"

namespace RankingRules {

Query ofRequest(bool total, int level) {
  return total ? Query{Query::Order::overall, 0} : Query{Query::Order::level, level};
}

}  // namespace RankingRules
