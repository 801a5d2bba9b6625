/*
 * Checks requests against a character and edits that character in place. Several rules write
 * before their last check, so after a refusal the object may hold half a change and the caller has
 * to drop it. ofCreated wraps a change passed to it: it refuses an account without a character and
 * stamps updateTime on success. Ticks and offline pay both go through withEnergy and move
 * lastSeen, so the same stretch of time is not paid twice.
 */
#include "game/rules/CharacterRules.h"

#include <algorithm>
#include <climits>

#include "game/TimeText.h"
#include "rules/CreationDraw.h"
#include "text/NickName.h"

const std::vector<const char*> CharacterRules::kAttributes = [] {
  std::vector<const char*> names;
  for (std::string_view name : Attributes::kNames) {
    names.push_back(name.data());  // literals, so each ends in a nul
  }
  return names;
}();

// The sum is formed in 64 bits before it is cut, so callers keep both parts small enough not to
// overflow there.
std::int64_t CharacterRules::withEnergy(std::int64_t stored, std::int64_t more) {
  return std::min<std::int64_t>(stored + more, INT_MAX);
}

Verdict CharacterRules::create(Character& c, const Creation& request, const RuleBook& rules,
                               double at) {
  if (c.created()) {
    return kAlreadyCreated;
  }
  for (const CreationDraw& range : kCreationDraws) {
    if (range.field == kPhysiqueField) {
      continue;  // a name, checked below
    }
    const std::string field(range.field);
    auto sent = request.values.find(field);
    // A field that was not sent counts as 0, so it is refused unless its range includes 0.
    int value = sent == request.values.end() ? 0 : sent->second;
    if (value < range.low || value > range.high) {
      return {400, "角色属性不合法"};
    }
    c.attributes[field] = value;
  }
  if (!isRolledPhysique(request.tz)) {
    return {400, "先天资质不合法"};
  }
  auto nickName = NickName::from(request.nickName);
  if (!nickName) {
    return {400, "道号须为1到12个字符，不含逗号与控制字符"};
  }
  const RuleBook::Level* first = rules.level(1);
  c.nickName = nickName->shown;
  c.nickKey = nickName->key;
  c.tz = request.tz;
  c.level = 1;
  c.levelName = first ? first->levelName : "炼气一阶";
  c.absorbExp = 10;
  c.hasExp = 0;
  c.allowPoint = 0;
  c.registerFinish = std::string("1");
  c.lastSeen = at;
  c.updateTime = timeText(at);
  return {200, "创建成功"};
}

Verdict CharacterRules::ofCreated(Character& c, double at,
                                  const std::function<Verdict(Character&)>& change) {
  if (!c.created()) {
    return {400, "尚未创建角色"};
  }
  Verdict verdict = change(c);
  if (verdict.accepted()) {
    c.updateTime = timeText(at);
  }
  return verdict;
}

Verdict CharacterRules::tick(Character& c, const Upload& request, double at, const TickPace& pace,
                             const RuleBook& rules) {
  // With the default pace an upload 4.5 seconds after the last credit earns a tick, and so does
  // one after a minute: still one tick, because lastSeen jumps to now instead of advancing by one
  // interval.
  if (at - c.lastSeen >= pace.seconds - pace.tolerance) {
    c.hasExp = withEnergy(c.hasExp, c.absorbExp);
    c.lastSeen = at;
  }
  if (request.level != -1) {
    const RuleBook::Level* current = rules.level(c.level);
    const RuleBook::Level* next = rules.level(c.level + 1);
    if (request.level != c.level + 1 || !current || !next || request.levelName != next->levelName) {
      return {400, "境界不符，无法突破"};
    }
    // The tick above is credited first, so its energy can help pay for this breakthrough. What
    // exceeds the price is kept: 130 held at a price of 100 leaves 30.
    if (c.hasExp < current->exp) {
      return {400, "灵气不足，无法突破"};
    }
    c.hasExp -= current->exp;
    c.level = request.level;
    c.levelName = next->levelName;
    c.allowPoint += kPointsPerBreakthrough;
  }
  return {200, "成功"};
}

Verdict CharacterRules::addPoints(Character& c, const Points& request) {
  // In 64 bits: twenty raises of up to 2^32 each cannot wrap.
  std::int64_t raised = 0;
  for (const char* name : kAttributes) {
    int& stored = c.attributes[name];
    auto sent = request.values.find(name);
    int value = sent == request.values.end() ? stored : sent->second;
    if (value < stored) {
      return {400, "加点不合法"};
    }
    raised += std::int64_t{value} - stored;
    stored = value;
  }
  // Points spent must equal points raised. With 5 in hand, raising one attribute by 3 and another
  // by 2 passes only with allowPoint 0 in the request.
  if (request.allowPoint < 0 || std::int64_t{c.allowPoint} - request.allowPoint != raised) {
    return {400, "加点不合法"};
  }
  c.allowPoint = request.allowPoint;
  return {200, "加点成功"};
}

CharacterRules::Payout CharacterRules::payOffline(Character& c, double at, double tickSeconds,
                                                  double capHours) {
  Payout payout;
  payout.away = std::max(0.0, at - c.lastSeen);
  // Only whole ticks are paid: 62 seconds at 5 per tick give 12 ticks, and the 2 left over are
  // dropped because lastSeen moves to now.
  double paid = std::min(payout.away, capHours * 3600);
  std::int64_t ticks = tickSeconds > 0 ? static_cast<std::int64_t>(paid / tickSeconds) : 0;
  std::int64_t before = c.hasExp;
  c.hasExp = withEnergy(c.hasExp, std::min<std::int64_t>(ticks * c.absorbExp, INT_MAX));
  // Measured after the cap, so the payout reports what was really added. It stays at 0 if the cap
  // lowered a stored value that was already above it.
  payout.earned = std::max<std::int64_t>(0, c.hasExp - before);
  c.lastSeen = at;
  return payout;
}

Verdict CharacterRules::setRegisterFinish(Character& c, const std::string& registerFinish) {
  if (registerFinish != "0" && registerFinish != "1") {
    return {400, "状态不合法"};
  }
  c.registerFinish = registerFinish;
  return {200, "成功"};
}
