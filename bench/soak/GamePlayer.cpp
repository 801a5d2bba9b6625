/*
 * Plays one simulated player against the game server over HTTP, as two coroutines that run side by
 * side. setUp must succeed first, since it fills token_ and person_, which later calls send.
 * cultivate uploads energy over ticks_ and breaks through levels, while adventure fights, sorts
 * the bag and logs in again over pages_. Both halves read and replace person_ and draw from
 * random_ without a lock, so they must not run on two threads at once. Replies pass through
 * succeeded or take, and a failed call leaves person_ as it was.
 */
#include "soak/GamePlayer.h"

#include <iterator>
#include <map>
#include <vector>

#include "soak/RouteTally.h"
#include "soak/SoakData.h"
#include "soak/SoakOptions.h"
#include "soak/Wait.h"

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

namespace {

// setUp registers with this and logIn sends it again, so both must use the same value.
const std::string kPassword = "soak-pass";
// Game seconds between logins (the client logs in again after a restart).
constexpr double kLoginEvery = 30 * 60;
// The bag keeps this many unequipped items; the rest are sold.
constexpr std::size_t kBagSize = 6;
// Attributes that the points go to.
const char* const kRaised[] = {"hp", "mp", "dc2", "mc2", "ac", "mac"};

// The stat a loot roll raises by the equipment slot (itemId "3" + slot code), as the battle
// page's roll does for the slot's first stat.
const char* raisedStat(const std::string& itemId) {
  // The length is checked first so that substr has two characters to take. An id starting "301"
  // gives slot "01" and so "dc2", while one starting with another digit gives null.
  if (itemId.size() < 3 || itemId[0] != '3') {
    return nullptr;
  }
  const std::string slot = itemId.substr(1, 2);
  if (slot == "01" || slot == "10") {
    return "dc2";
  }
  if (slot == "02" || slot == "03" || slot == "12") {
    return "hp";
  }
  if (slot == "04" || slot == "09") {
    return "ac";
  }
  if (slot == "05") {
    return "mac";
  }
  if (slot == "06" || slot == "07") {
    return "mc1";
  }
  // Null also means that the item cannot be worn: sortBag passes over it and rollLoot leaves its
  // stats alone.
  return nullptr;
}

// HttpSession returns null for a call without a usable reply, and value() throws on anything but
// an object, so the type is tested first.
bool succeeded(const Json& reply) {
  return reply.is_object() && reply.value("code", 0) == 200;
}

}  // namespace

// The two sessions let a tick's upload go out while a page call still waits, as one session
// carries one call at a time. The seed follows from the index, so index 0 draws from seed 1 and
// each player has its own sequence.
GamePlayer::GamePlayer(int index, const asio::any_io_executor& executor,
                       asio::ip::tcp::endpoint endpoint, const SoakData& data,
                       const SoakOptions& options, RouteTally& tally)
    : name_("soak" + std::to_string(index)),
      nickName_("道友" + std::to_string(index)),
      data_(data),
      options_(options),
      endpoint_(endpoint),
      ticks_(executor, endpoint, tally),
      pages_(executor, endpoint, tally),
      random_(static_cast<unsigned>(index) + 1) {}

// Uses a session of its own, so these calls count in setupTally and not in the tally of play. Each
// step needs the one before: the login runs only after the registration succeeded, and its token
// goes with the calls that follow.
asio::awaitable<bool> GamePlayer::setUp(RouteTally& setupTally) {
  HttpSession session(co_await asio::this_coro::executor, endpoint_, setupTally);
  // The register page sends the password twice; the login page an empty confirmation.
  const Json account = {
      {"username", name_}, {"password", kPassword}, {"confirmPassword", kPassword}};
  if (!succeeded(co_await session.post("/register", "", account)) || !co_await logIn(session)) {
    co_return false;
  }
  std::uniform_int_distribution<int> aptitude(0, 10);
  Json role = {{"nickName", nickName_},
               {"tz", "凡体"},
               {"hp", 30 + aptitude(random_)},
               {"mp", 30 + aptitude(random_)},
               {"dc1", 1},
               {"dc2", 5},
               {"mc1", 1},
               {"mc2", 5},
               {"ac", 1},
               {"mac", 2}};
  for (const char* field :
       {"jlg", "mlg", "slg", "hlg", "tlg", "df", "xf", "jf", "qf", "zf", "ld", "lq"}) {
    role[field] = aptitude(random_);
  }
  if (!succeeded(co_await session.post("/system/user/editGame", token_, role))) {
    co_return false;
  }
  // Reads the character back, so that person_ holds the server's record, with fields such as
  // userId that the posted role lacks.
  co_return take(co_await session.get("/getGameInfo", token_), "user");
}

asio::awaitable<bool> GamePlayer::logIn(HttpSession& session) {
  const Json body = {{"username", name_}, {"password", kPassword}, {"confirmPassword", ""}};
  const Json reply = co_await session.post("/login", "", body);
  if (!succeeded(reply) || !reply.contains("token") || !reply["token"].is_string()) {
    co_return false;
  }
  // The other session uses the new token too from its next call on, since both read token_ when
  // they post.
  token_ = reply["token"].get<std::string>();
  ++figures_.logins;
  // The login page reads the character before it opens the main page.
  co_return take(co_await session.get("/getGameInfo", token_), "user");
}

// Checks everything before it assigns, so a refused or malformed reply keeps the last good
// character. A success replaces the whole record, not single fields.
bool GamePlayer::take(const Json& reply, const char* field) {
  if (!succeeded(reply) || !reply.contains(field) || !reply[field].is_object()) {
    return false;
  }
  person_ = reply[field];
  figures_.level = person_.value("level", 0);
  return true;
}

// The span is drawn in game seconds and realSpan turns it into real time by the options. The low
// bound must not exceed the high one.
Clock::time_point GamePlayer::after(double lowSeconds, double highSeconds) {
  std::uniform_real_distribution<double> span(lowSeconds, highSeconds);
  return Clock::now() + realSpan(options_, span(random_));
}

bool GamePlayer::chance(double share) {
  return std::bernoulli_distribution(share)(random_);
}

asio::awaitable<void> GamePlayer::cultivate(Clock::time_point end) {
  const auto tick = realSpan(options_, 5);
  // Players started together would tick together; each starts somewhere within one tick.
  Clock::time_point next = after(0, 5);
  // The next tick is counted from the planned time and not from the reply, so slow replies do not
  // shift the schedule. A failed upload also moves on to the next tick.
  for (; next < end; next += tick) {
    co_await waitUntil(next);
    // The main page adds a tick's energy itself and uploads its total; the server keeps its own.
    const Json upload = {{"userId", person_.value("userId", 0)},
                         {"level", -1},
                         {"levelName", ""},
                         {"hasExp", person_.value("hasExp", 0) + person_.value("absorbExp", 0)}};
    const Json reply = co_await ticks_.post("/system/user/sumExp", token_, upload);
    // Read after the reply and before take replaces the record. Adventure may have changed person_
    // during the wait, so a value from before the post could be out of date.
    const int before = person_.value("hasExp", 0);
    if (!take(reply, "data")) {
      continue;
    }
    ++figures_.uploads;
    // With 100 stored and 5 absorbed per tick, a reply of 105 is a full tick and one of 103 is a
    // missed one.
    if (person_.value("hasExp", 0) - before < person_.value("absorbExp", 0)) {
      ++figures_.missedTicks;
    }
    co_await breakThrough();
  }
}

asio::awaitable<void> GamePlayer::breakThrough() {
  const int level = person_.value("level", 0);
  const RuleBook::Level* current = data_.level(level);
  const RuleBook::Level* next = data_.level(level + 1);
  const int hasExp = person_.value("hasExp", 0);
  // The current level's exp is the price of leaving it. The last level has no next one, so energy
  // just goes on growing there.
  if (!current || !next || hasExp < current->exp) {
    co_return;
  }
  // Only the price is taken off: with an exp of 100 and 130 stored, the upload carries 30 into the
  // new level.
  const Json upload = {{"userId", person_.value("userId", 0)},
                       {"level", level + 1},
                       {"levelName", next->levelName},
                       {"hasExp", hasExp - current->exp}};
  if (!take(co_await ticks_.post("/system/user/sumExp", token_, upload), "data")) {
    co_return;
  }
  ++figures_.breakthroughs;
  // The character page spends the new points one by one, then saves the whole record.
  Json raised = person_;
  const int points = raised.value("allowPoint", 0);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kRaised) - 1);
  // Each point goes to a random attribute, so 3 points may raise hp twice and ac once. The work is
  // done on a copy, which becomes person_ only when the server accepts it.
  for (int i = 0; i < points; ++i) {
    const char* field = kRaised[pick(random_)];
    raised[field] = raised.value(field, 0) + 1;
  }
  raised["allowPoint"] = 0;
  if (succeeded(co_await ticks_.post("/system/user/addPoint", token_, raised))) {
    person_ = raised;
  }
}

asio::awaitable<void> GamePlayer::adventure(Clock::time_point end) {
  // Between 15 and 45 game minutes, so that players started together do not log in together.
  Clock::time_point nextLogin = after(kLoginEvery * 0.5, kLoginEvery * 1.5);
  co_await waitUntil(after(0, 120));
  while (Clock::now() < end) {
    co_await fight(end);
    // Looked at only between fights, so a login never cuts into one and may come somewhat late.
    if (Clock::now() >= nextLogin) {
      // A restarted client: login, then the offline panel asks for its payout.
      if (co_await logIn(pages_)) {
        take(co_await pages_.post("/system/user/offUpLine", token_, person_), "data");
      }
      nextLogin = after(kLoginEvery * 0.5, kLoginEvery * 1.5);
    }
    if (chance(0.25)) {
      const Json ask = {{"total", chance(0.5)}, {"level", person_.value("level", 1)}};
      co_await pages_.post("/system/user/rank", token_, ask);
    }
    co_await waitUntil(std::min(end, after(60, 180)));
  }
}

// One round is three to six battles of 8 to 15 game seconds, about half of them with loot. A
// battle that would last past the end is not begun, and the round then stops without sorting the
// bag.
asio::awaitable<void> GamePlayer::fight(Clock::time_point end) {
  // Opening the battle page reads the bag for the equipment's bonuses.
  co_await pages_.post("/system/my/searchItemById", token_, person_);
  std::uniform_int_distribution<int> battles(3, 6);
  for (int i = battles(random_); i > 0; --i) {
    const Clock::time_point over = after(8, 15);
    if (over >= end) {
      co_return;
    }
    co_await waitUntil(over);
    if (chance(0.5)) {
      if (succeeded(co_await pages_.post("/system/my/insertItem", token_, rollLoot()))) {
        ++figures_.loot;
      }
    }
    if (chance(0.01)) {
      co_await dieAndRevive();
      // A death ends the round early, but the bag is still sorted.
      break;
    }
  }
  co_await sortBag();
}

asio::awaitable<void> GamePlayer::dieAndRevive() {
  ++figures_.deaths;
  // The flag is changed on a copy, so person_ stays as it was until the server answers the grant.
  Json record = person_;
  record["registerFinish"] = "0";
  co_await pages_.post("/system/user/removeByUser", token_, record);
  // The revival: an ad watched to the end restores the body and pays its grant.
  co_await waitUntil(after(20, 40));
  record["registerFinish"] = "1";
  co_await pages_.post("/system/user/removeByUser", token_, record);
  take(co_await pages_.post("/system/user/adRecord", token_, record), "data");
}

asio::awaitable<void> GamePlayer::sortBag() {
  const Json bag = co_await pages_.post("/system/my/searchItemById", token_, person_);
  if (!succeeded(bag) || !bag.contains("data") || !bag["data"].is_array()) {
    co_return;
  }
  // Keeps the server's order, which the code below reads as oldest first.
  std::vector<Json> loose;
  std::map<std::string, Json> worn;
  for (const Json& item : bag["data"]) {
    if (item.value("equip", "0") == "1") {
      worn[item.value("type", "")] = item;
    } else {
      loose.push_back(item);
    }
  }
  // The newest piece of equipment goes on, in place of what the slot held.
  for (auto it = loose.rbegin(); it != loose.rend(); ++it) {
    if (!raisedStat(it->value("itemId", ""))) {
      continue;
    }
    Json item = *it;
    auto held = worn.find(item.value("type", ""));
    if (held != worn.end()) {
      // The old piece comes off before the new one goes on. It is not added to loose, so this pass
      // cannot sell it.
      Json off = held->second;
      off["equip"] = "0";
      co_await pages_.post("/system/my/updateItem", token_, off);
    }
    item["equip"] = "1";
    if (succeeded(co_await pages_.post("/system/my/updateItem", token_, item))) {
      ++figures_.equipped;
      // A reverse iterator's base is one element further on, so the step by next makes base()
      // point at this very item. The erase invalidates the iterator, so the loop must end here.
      loose.erase(std::next(it).base());
    }
    break;
  }
  // Sells from the oldest end: of 10 loose items the first 4 go, and of 4 none. Adding on the left
  // avoids a subtraction that would wrap below zero when the bag is small.
  for (std::size_t i = 0; i + kBagSize < loose.size(); ++i) {
    if (succeeded(co_await pages_.post("/system/my/deleteItem", token_, loose[i]))) {
      ++figures_.sold;
    }
  }
}

Json GamePlayer::rollLoot() {
  const auto& pool = data_.loot();
  // The pool must not be empty, or size() - 1 would wrap around.
  Json item = pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random_)];
  const int floor = std::uniform_int_distribution<int>(0, 4)(random_);
  item["userId"] = person_.value("userId", 0);
  item["lucky"] = std::uniform_int_distribution<int>(-100, 100)(random_);
  item["name"] = "新手试练第" + std::to_string(floor + 1) + "层\n" + item.value("name", "");
  if (const char* stat = raisedStat(item.value("itemId", ""))) {
    // A deeper floor allows a larger bonus: floor 3 is named the fourth and adds 0 to 3, while
    // floor 0 adds nothing.
    item[stat] = item.value(stat, 0) + std::uniform_int_distribution<int>(0, floor)(random_);
  }
  return item;
}
