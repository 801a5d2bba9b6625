#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/Character.h"
#include "game/rules/Verdict.h"
#include "rules/RuleBook.h"

// A character's life: its creation, the tick that credits spirit energy, the breakthrough, the
// attribute points, the offline payout. Each rule takes the stored character and the request,
// changes the character to what it becomes and answers a verdict; the change is stored only when
// the verdict accepts it.
struct CharacterRules {
  static constexpr int kPointsPerBreakthrough = 5;
  // Aptitudes and combat values: the fields that creation rolls and attribute points raise.
  static const std::vector<const char*> kAttributes;

  // One character per account, and its name unique among all: the answers when either is broken.
  static inline const Verdict kAlreadyCreated{409, "角色已经创建"};
  static inline const Verdict kNameTaken{409, "道号已被占用"};

  // Stored spirit energy with more added: it stops at the largest number a client can read, so
  // that what is shown is what is held and a breakthrough spends from that.
  static std::int64_t withEnergy(std::int64_t stored, std::int64_t more);

  // The character a new player rolled: the roll's values by field (0 for a field not sent), the
  // physique's name and the name as typed.
  struct Creation {
    std::map<std::string, int> values;
    std::string tz;
    std::string nickName;
  };
  static Verdict create(Character& character, const Creation& request, const RuleBook& rules,
                        double at);

  // Changes of a created character: refused when there is none yet, stamped with the time when
  // the change is accepted.
  static Verdict ofCreated(Character& character, double at,
                           const std::function<Verdict(Character&)>& change);

  // How often ticks are credited: one per `seconds`, `tolerance` early at most.
  struct TickPace {
    double seconds = 5;
    double tolerance = 0.5;
  };
  // The spirit-energy upload: one tick at most since the last credited one, whatever the client
  // claims, then the breakthrough to `level` (-1: none) when the stored energy pays for it.
  struct Upload {
    int level = -1;
    std::string levelName;
  };
  static Verdict tick(Character& character, const Upload& request, double at, const TickPace& pace,
                      const RuleBook& rules);

  // Attribute points spent: the raised values by field (those sent) and the points left.
  struct Points {
    std::map<std::string, int> values;
    int allowPoint = 0;
  };
  static Verdict addPoints(Character& character, const Points& request);

  // The energy earned while away: whole ticks of the time since the last credited one, at most
  // capHours of it.
  struct Payout {
    double away = 0;  // seconds
    std::int64_t earned = 0;
  };
  static Payout payOffline(Character& character, double at, double tickSeconds, double capHours);

  // The creation flag the client keeps: "0" or "1".
  static Verdict setRegisterFinish(Character& character, const std::string& registerFinish);
};
