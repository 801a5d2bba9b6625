#include "game/GameRoutes.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <future>
#include <set>
#include <utility>
#include <vector>

#include "game/Character.h"
#include "game/Credentials.h"
#include "game/RouteReply.h"
#include "game/RouteRequest.h"
#include "rules/CreationDraw.h"
#include "rules/EquipmentSlot.h"
#include "rules/clampToInt.h"
#include "text/NameRules.h"
#include "text/NickName.h"
#include "text/Utf8.h"

namespace {

using Json = nlohmann::json;

constexpr double kDay = 24 * 3600;
constexpr int kDailyAds = 10;
constexpr int kPointsPerBreakthrough = 5;
constexpr int kLoginFailures = 5;
constexpr double kLoginWindow = 15 * 60;
constexpr std::size_t kMaxItemName = 64;
// Items one character may hold: a bag that stays quick to list, and more than a player keeps.
constexpr std::int64_t kMaxItems = 300;
// Client addresses whose recent acts are remembered, per limit; about 100 bytes each.
constexpr std::size_t kTrackedClients = 100'000;
// Requests of one player (or one name at the login) that may wait behind the one running: far
// more than the game ever has in flight, and few enough that a flood of them stays small.
constexpr std::size_t kWaitingPerPlayer = 32;
const char* const kTooMany = "请求过于频繁，请稍后再试";

// The JSON types a body may carry, by field; a field of another type makes the body malformed.
enum class Kind { integer, real, text, boolean, object, array };
struct FieldKind {
  const char* name;
  Kind kind;
};
using Schema = std::vector<FieldKind>;

const Schema kNoFields = {};
const Schema kLoginModel = {
    {"username", Kind::text}, {"password", Kind::text}, {"confirmPassword", Kind::text}};
const Schema kUpload = {{"userId", Kind::integer},
                        {"level", Kind::integer},
                        {"levelName", Kind::text},
                        {"hasExp", Kind::integer}};
const Schema kRank = {{"total", Kind::boolean}, {"level", Kind::integer}};
const Schema kPerson = {
    {"loginDate", Kind::text},       {"userId", Kind::integer},    {"updateTime", Kind::text},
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
    {"currentHp", Kind::real},       {"hangUpTime", Kind::text},   {"getExp", Kind::integer}};
const Schema kItem = {
    {"id", Kind::integer},         {"itemId", Kind::text},   {"userId", Kind::integer},
    {"name", Kind::text},          {"photo", Kind::text},    {"lv", Kind::integer},
    {"lucky", Kind::integer},      {"spd", Kind::integer},   {"hp", Kind::integer},
    {"ac", Kind::integer},         {"mac", Kind::integer},   {"dc1", Kind::integer},
    {"dc2", Kind::integer},        {"mc1", Kind::integer},   {"mc2", Kind::integer},
    {"sc1", Kind::integer},        {"sc2", Kind::integer},   {"need", Kind::integer},
    {"needLv", Kind::integer},     {"price", Kind::integer}, {"type", Kind::text},
    {"ImageResource", Kind::text}, {"adj", Kind::text},      {"selfId", Kind::integer},
    {"equip", Kind::text}};

bool isInt32(const Json& value) {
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
  return false;
}

bool matches(const Json& body, const Schema& schema) {
  for (const FieldKind& field : schema) {
    auto found = body.find(field.name);
    if (found != body.end() && !hasKind(*found, field.kind)) {
      return false;
    }
  }
  return true;
}

int intOf(const Json& body, const char* key, int fallback = 0) {
  auto found = body.find(key);
  return found == body.end() ? fallback : found->get<int>();
}

std::string textOf(const Json& body, const char* key, const std::string& fallback = {}) {
  auto found = body.find(key);
  return found == body.end() ? fallback : found->get<std::string>();
}

Json answer(int code, const std::string& msg) {
  return Json{{"code", code}, {"msg", msg}};
}

// A refusal of a registration or a login, in the shape of their replies.
Json accountRefusal(int code, const std::string& msg) {
  Json reply = answer(code, msg);
  reply["token"] = "";
  return reply;
}

RouteReply httpError(int status, const std::string& msg) {
  return {status, answer(status, msg).dump()};
}

std::function<RouteReply()> fixed(RouteReply reply) {
  return [reply = std::move(reply)] { return reply; };
}

std::string formatTime(double seconds, const char* format) {
  std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[32];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

std::string timeText(double seconds) {
  return formatTime(seconds, "%Y-%m-%d %H:%M:%S");
}
std::string dayText(double seconds) {
  return formatTime(seconds, "%Y-%m-%d");
}

// "2小时13分钟", only the minutes under an hour, and the seconds under a minute ("51秒"), so
// that a short absence that still earned something is not told as none.
std::string durationText(double seconds) {
  if (seconds < 60) {
    return std::to_string(static_cast<std::int64_t>(seconds)) + "秒";
  }
  auto minutes = static_cast<std::int64_t>(seconds / 60);
  std::int64_t hours = minutes / 60;
  std::string text = hours > 0 ? std::to_string(hours) + "小时" : std::string();
  return text + std::to_string(minutes % 60) + "分钟";
}

Database::Value orNull(const std::string& text) {
  return text.empty() ? Database::Value(nullptr) : Database::Value(text);
}

// Stored spirit energy with more added: it stops at the largest number a client can read, so
// that what is shown is what is held and a breakthrough spends from that.
std::int64_t withEnergy(std::int64_t stored, std::int64_t more) {
  return std::min<std::int64_t>(stored + more, INT_MAX);
}

// Aptitudes and combat values: the fields that creation rolls and attribute points raise.
const std::vector<const char*> kAttributes = {"hp",  "mp",  "dc1", "dc2", "mc1", "mc2", "ac",
                                              "mac", "jlg", "mlg", "slg", "hlg", "tlg", "df",
                                              "xf",  "jf",  "qf",  "zf",  "ld",  "lq"};

const std::string kSchema = R"sql(
CREATE TABLE accounts (
  id INTEGER PRIMARY KEY,
  username TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  created_at REAL NOT NULL);
CREATE TABLE tokens (
  hash TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  expires_at REAL NOT NULL);
CREATE INDEX tokens_account ON tokens(account_id);
CREATE TABLE login_guard (
  username TEXT PRIMARY KEY,
  failures INTEGER NOT NULL,
  window_start REAL NOT NULL,
  locked_until REAL NOT NULL);
CREATE TABLE characters (
  account_id INTEGER PRIMARY KEY REFERENCES accounts(id),
  nick_name TEXT UNIQUE,
  level_name TEXT NOT NULL DEFAULT '',
  tz TEXT NOT NULL DEFAULT '',
  register_finish TEXT NOT NULL DEFAULT '0',
  level INTEGER NOT NULL DEFAULT 0,
  absorb_exp INTEGER NOT NULL DEFAULT 0,
  has_exp INTEGER NOT NULL DEFAULT 0,
  allow_point INTEGER NOT NULL DEFAULT 0,
  ad_count INTEGER NOT NULL DEFAULT 0,
  ad_times INTEGER NOT NULL DEFAULT 0,
  ad_day TEXT NOT NULL DEFAULT '',
  random_min INTEGER NOT NULL DEFAULT 0,
  attributes TEXT NOT NULL DEFAULT '{}',
  last_seen REAL NOT NULL DEFAULT 0,
  create_time TEXT NOT NULL DEFAULT '',
  update_time TEXT NOT NULL DEFAULT '',
  login_date TEXT NOT NULL DEFAULT '');
CREATE INDEX characters_level ON characters(level, has_exp);
CREATE INDEX characters_ads ON characters(ad_count);
CREATE TABLE items (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  equip TEXT NOT NULL DEFAULT '0',
  fields TEXT NOT NULL);
CREATE INDEX items_account ON items(account_id);
)sql";

// Names are unique by their key. A stored name keeps its key unless an older name has the same
// one: that name already holds it.
const std::string kNickKeys = R"sql(
ALTER TABLE characters ADD COLUMN nick_key TEXT;
UPDATE characters SET nick_key = nick_key(nick_name) WHERE account_id IN (
  SELECT MIN(account_id) FROM characters WHERE nick_name IS NOT NULL GROUP BY nick_key(nick_name));
CREATE UNIQUE INDEX characters_nick_key ON characters(nick_key);
)sql";

// The bucket of found items per character, with the character, so that it outlives a restart
// and several servers could share it: tokens below zero mean full.
const std::string kLootPace = R"sql(
ALTER TABLE characters ADD COLUMN loot_tokens REAL NOT NULL DEFAULT -1;
ALTER TABLE characters ADD COLUMN loot_at REAL NOT NULL DEFAULT 0;
)sql";

// The key of a stored name; a name that today's rule refuses is its own key.
std::string nickKeyOf(const std::string& stored) {
  auto name = NickName::from(stored);
  return name ? name->key : stored;
}

// Login attempts count per name and client address, so that a stranger who guesses a name locks
// it only for himself; a row lives until a window has passed since its last counted attempt.
const std::string kGuardPerClient = R"sql(
DROP TABLE login_guard;
CREATE TABLE login_guard (
  username TEXT NOT NULL,
  address TEXT NOT NULL,
  attempts INTEGER NOT NULL,
  last_at REAL NOT NULL,
  PRIMARY KEY (username, address));
CREATE INDEX login_guard_last ON login_guard(last_at);
)sql";

}  // namespace

struct GameRoutes::Route {
  const char* path;
  const char* method;
  bool needsToken;
  bool batched;
  const Schema* schema;
  Handler handler;
};

GameRoutes::GameRoutes(ServerSettings settings)
    : settings_(std::move(settings)),
      hashing_(settings_.hashThreads, static_cast<std::size_t>(settings_.hashQueue)),
      registrations_(settings_.registrationsPerAddress, kTrackedClients),
      loginFailures_(settings_.loginFailuresPerAddress, kTrackedClients),
      order_(kWaitingPerPlayer) {}

bool GameRoutes::open(std::string& error) {
  if (!Credentials::init()) {
    error = "libsodium failed to start";
    return false;
  }
  if (!rules_.load(settings_.gameDataFolder, error) || !db_.open(settings_.databasePath, error) ||
      !db_.defineFunction("nick_key", nickKeyOf, error) ||
      !db_.migrate({kSchema, kNickKeys, kLootPace, kGuardPerClient}, error)) {
    return false;
  }
  commits_.start();
  hashing_.start();
  return true;
}

GameRoutes::Turn& GameRoutes::Turn::operator=(Turn&& other) noexcept {
  if (this != &other) {
    giveUp();
    routes_ = other.routes_;
    place_ = std::exchange(other.place_, std::nullopt);
  }
  return *this;
}

GameRoutes::Turn::~Turn() {
  giveUp();
}

void GameRoutes::Turn::giveUp() {
  if (auto place = take()) {
    RequestOrder& order = routes_->order_;
    order.ready(*place, [&order, place = *place] { order.leave(place); });
  }
}

std::optional<RequestOrder::Place> GameRoutes::Turn::take() {
  return std::exchange(place_, std::nullopt);
}

GameRoutes::Turn GameRoutes::arrive(const std::string& authorization) {
  auto token = tokenOf(authorization);
  if (!token) {
    return {};
  }
  auto place = order_.take("token " + Credentials::tokenHash(*token));
  return place ? Turn(*this, *place) : Turn();
}

void GameRoutes::handleAsync(const RouteRequest& request, std::function<void(Rendering)> done) {
  handleAsync(request, std::move(done), Turn());
}

void GameRoutes::handleAsync(const RouteRequest& request, std::function<void(Rendering)> done,
                             Turn turn) {
  auto prepared = std::make_shared<Prepared>(prepare(request));
  if (prepared->early) {
    done(fixed(std::move(*prepared->early)));
    return;
  }
  const std::string& client = request.address;
  if (!prepared->needsToken) {
    readBody(*prepared, request.body);
    if (prepared->early || (prepared->route && prepared->route->handler)) {
      dispatch(prepared, client, std::move(done));
      return;
    }
    // A registration or a login waits for those of the same name received before it.
    auto place = order_.take("name " + textOf(prepared->body, "username"));
    if (!place) {
      done(fixed({200, accountRefusal(429, kTooMany).dump()}));
      return;
    }
    order_.ready(*place, [this, prepared, client, done = leaving(*place, std::move(done))] {
      dispatch(prepared, client, done);
    });
    return;
  }
  // A player's request waits for the player's requests received before it, reads included, so
  // that each sees what those did. Its place is taken before its body is parsed, by the
  // connection as soon as the header is in.
  auto place = turn.take();
  if (!place) {
    place = order_.take("token " + prepared->tokenHash);
  }
  if (!place) {
    done(fixed(httpError(429, kTooMany)));
    return;
  }
  readBody(*prepared, request.body);
  order_.ready(*place, [this, prepared, client, done = leaving(*place, std::move(done))] {
    dispatch(prepared, client, done);
  });
}

std::function<void(GameRoutes::Rendering)> GameRoutes::leaving(
    const RequestOrder::Place& place, std::function<void(Rendering)> done) {
  // The line moves on when the reply has been rendered and let go, which is on the connection's
  // thread: the commit thread, which answers most requests, is left to the storage.
  struct Leave {
    RequestOrder& order;
    RequestOrder::Place place;
    ~Leave() { order.leave(place); }
  };
  return [this, place, done = std::move(done)](Rendering reply) {
    std::shared_ptr<Leave> leave(new Leave{order_, place});
    done([reply = std::move(reply), leave]() { return reply(); });
  };
}

void GameRoutes::dispatch(const std::shared_ptr<Prepared>& prepared, const std::string& address,
                          const std::function<void(Rendering)>& done) {
  if (prepared->early) {
    done(fixed(std::move(*prepared->early)));
    return;
  }
  // Registrations and logins hash passwords, which takes long: after the client's own limits
  // they go to the hashing pool, so that neither an I/O thread nor a batch waits for a hash, and
  // are refused at once when too many already wait for it.
  if (prepared->route && !prepared->route->handler) {
    std::string client = AddressLimiter::clientOf(address);
    bool registering = prepared->route->path == std::string("/register");
    AddressLimiter& limit = registering ? registrations_ : loginFailures_;
    double at = now();
    if (!limit.take(client, at)) {
      done(fixed({200, accountRefusal(429, registering ? "注册过于频繁，请稍后再试"
                                                       : "登录失败次数过多，请稍后再试")
                           .dump()}));
      return;
    }
    if (!hashing_.tryPost(
            [this, prepared, client, done] { done(executeAccount(*prepared, client)); })) {
      limit.giveBack(client, at);
      done(fixed({200, accountRefusal(503, "服务器繁忙，请稍后再试").dump()}));
    }
    return;
  }
  if (prepared->route && !prepared->route->batched) {
    done(execute(*prepared));
    return;
  }
  auto reply = std::make_shared<Rendering>();
  commits_.submit([this, prepared, reply] { *reply = execute(*prepared); },
                  [this, reply, done](bool committed) {
                    if (!committed) {
                      forgetCached();
                    }
                    done(committed ? std::move(*reply) : fixed(httpError(500, "服务器内部错误")));
                  });
}

void GameRoutes::drain() {
  hashing_.stop();
  commits_.stop();
  // Requests still waiting would start on a stopped commit thread, and they hold their
  // connections, which must go with the server's I/O.
  order_.dropAll();
}

std::size_t GameRoutes::cachedTokens() {
  std::lock_guard lock(cacheMutex_);
  return tokens_.size();
}

const GameRoutes::Route* GameRoutes::findRoute(const std::string& path) {
  static const std::vector<Route> routes = {
      // No handler: these two run on the hashing pool through executeAccount.
      {"/register", "POST", false, false, &kLoginModel, nullptr},
      {"/login", "POST", false, false, &kLoginModel, nullptr},
      {"/health", "GET", false, false, &kNoFields, &GameRoutes::health},
      {"/getGameInfo", "GET", true, true, &kNoFields, &GameRoutes::gameInfo},
      {"/system/user/editGame", "POST", true, true, &kPerson, &GameRoutes::editGame},
      {"/system/user/sumExp", "POST", true, true, &kUpload, &GameRoutes::sumExp},
      {"/system/user/addPoint", "POST", true, true, &kPerson, &GameRoutes::addPoint},
      {"/system/user/offUpLine", "POST", true, true, &kPerson, &GameRoutes::offUpLine},
      {"/system/user/rank", "POST", true, true, &kRank, &GameRoutes::rank},
      {"/system/user/rankSeed", "POST", true, true, &kNoFields, &GameRoutes::rankSeed},
      {"/system/user/adRecord", "POST", true, true, &kPerson, &GameRoutes::adRecord},
      {"/system/user/removeByUser", "POST", true, true, &kPerson, &GameRoutes::removeByUser},
      {"/system/my/insertItem", "POST", true, true, &kItem, &GameRoutes::insertItem},
      {"/system/my/searchItemById", "POST", true, true, &kPerson, &GameRoutes::searchItemById},
      {"/system/my/updateItem", "POST", true, true, &kItem, &GameRoutes::updateItem},
      {"/system/my/deleteItem", "POST", true, true, &kItem, &GameRoutes::deleteItem}};
  for (const Route& route : routes) {
    if (path == route.path) {
      return &route;
    }
  }
  return nullptr;
}

std::optional<std::string> GameRoutes::tokenOf(const std::string& authorization) {
  const std::string scheme = "Bearer ";
  std::string token =
      authorization.rfind(scheme, 0) == 0 ? authorization.substr(scheme.size()) : std::string();
  return Credentials::isTokenShaped(token) ? std::optional(token) : std::nullopt;
}

// What the header alone tells of a request: the route, the method, the shape of the token.
GameRoutes::Prepared GameRoutes::prepare(const RouteRequest& request) const {
  Prepared prepared;
  prepared.route = findRoute(request.path);
  bool underSystem = request.path.rfind("/system/", 0) == 0;
  if (!prepared.route && !underSystem) {
    prepared.early = httpError(404, "接口不存在");
    return prepared;
  }
  if (prepared.route && request.method != prepared.route->method) {
    prepared.early = httpError(405, "请求方法不支持");
    return prepared;
  }
  prepared.needsToken = underSystem || prepared.route->needsToken;
  if (prepared.needsToken) {
    auto token = tokenOf(request.authorization);
    if (!token) {
      prepared.early = RouteReply{200, answer(401, "登录已失效，请重新登录").dump()};
      return prepared;
    }
    prepared.tokenHash = Credentials::tokenHash(*token);
  }
  return prepared;
}

void GameRoutes::readBody(Prepared& prepared, const std::string& body) {
  if (prepared.route && std::string(prepared.route->method) == "POST") {
    prepared.body = Json::parse(body, nullptr, false);
    if (!prepared.body.is_object() || !matches(prepared.body, *prepared.route->schema)) {
      prepared.early = httpError(400, "请求格式错误");
    }
  }
}

GameRoutes::Rendering GameRoutes::execute(const Prepared& prepared) {
  std::int64_t account = 0;
  if (prepared.needsToken) {
    auto found = accountOf(prepared.tokenHash);
    if (!found) {
      return fixed(httpError(500, "服务器内部错误"));
    }
    if (*found == 0) {
      return fixed({200, answer(401, "登录已失效，请重新登录").dump()});
    }
    account = *found;
  }
  if (!prepared.route) {
    return fixed(httpError(404, "接口不存在"));
  }
  return settle([&] { return (this->*prepared.route->handler)(account, prepared.body); });
}

GameRoutes::Rendering GameRoutes::executeAccount(const Prepared& prepared,
                                                 const std::string& client) {
  if (prepared.route->path == std::string("/register")) {
    return settle([&] { return registerAccount(prepared.body); });
  }
  return settle([&] { return login(client, prepared.body); });
}

GameRoutes::Rendering GameRoutes::settle(const std::function<Reply()>& handle) {
  Reply reply;
  try {
    reply = handle();
  } catch (const std::exception&) {
    // A fault in one request must not take the server down; it answers like a storage failure.
    reply.reset();
  }
  if (!reply) {
    return fixed(httpError(500, "服务器内部错误"));
  }
  return [this, answer = std::move(*reply)]() mutable { return render(std::move(answer)); };
}

RouteReply GameRoutes::render(Answer answer) const {
  if (answer.shown) {
    answer.body["data"] = personJson(*answer.shown);
  }
  std::string text = answer.body.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (answer.data) {
    text.insert(text.size() - 1, ",\"data\":" + *answer.data);
  }
  return {200, std::move(text)};
}

double GameRoutes::now() const {
  if (settings_.clock) {
    return settings_.clock();
  }
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The account of a well-formed bearer token by its hash: 0 when it is unknown or expired;
// nothing when the storage failed.
std::optional<std::int64_t> GameRoutes::accountOf(const std::string& tokenHash) {
  double at = now();
  {
    std::lock_guard lock(cacheMutex_);
    auto known = tokens_.find(tokenHash);
    if (known != tokens_.end()) {
      if (known->second.expiresAt > at) {
        return known->second.account;
      }
      tokens_.erase(known);
      return 0;
    }
  }
  KnownToken found;
  bool ok = db_.transaction([&] {
    return db_.run("SELECT account_id, expires_at FROM tokens WHERE hash = ? AND expires_at > ?",
                   {tokenHash, at}, [&](const Database::Row& row) {
                     found = {row.integer(0), row.real(1)};
                   });
  });
  if (!ok) {
    return std::nullopt;
  }
  // Unknown tokens are not kept: anyone can send those, and they would only fill the memory.
  if (found.account != 0) {
    std::lock_guard lock(cacheMutex_);
    tokens_.emplace(tokenHash, found);
  }
  return found.account;
}

// Inside a transaction: the caller's character, from memory when it has been read before.
std::optional<Character> GameRoutes::loadCharacter(std::int64_t account) {
  std::optional<Character> character;
  {
    std::lock_guard lock(cacheMutex_);
    auto known = characters_.find(account);
    if (known != characters_.end()) {
      character = known->second;
    }
  }
  if (!character) {
    character = readCharacter(account);
    if (!character) {
      return std::nullopt;
    }
    std::lock_guard lock(cacheMutex_);
    characters_.emplace(account, *character);
  }
  // The daily allowance of ad views renews with the (UTC) day.
  std::string today = dayText(now());
  if (character->adDay != today) {
    character->adDay = today;
    character->adTimes = kDailyAds;
  }
  return character;
}

std::optional<Character> GameRoutes::readCharacter(std::int64_t account) {
  std::optional<Character> character;
  bool ok = db_.run(
      "SELECT c.nick_name, c.level_name, c.tz, c.register_finish, c.level, c.absorb_exp, "
      "c.has_exp, c.allow_point, c.ad_count, c.ad_times, c.ad_day, c.random_min, c.attributes, "
      "c.last_seen, c.create_time, c.update_time, c.login_date, a.username, c.nick_key, "
      "c.loot_tokens, c.loot_at "
      "FROM characters c JOIN accounts a ON a.id = c.account_id WHERE c.account_id = ?",
      {account}, [&](const Database::Row& row) {
        Character c;
        c.userId = account;
        c.nickName = row.text(0);
        c.levelName = row.text(1);
        c.tz = row.text(2);
        c.registerFinish = row.text(3);
        c.level = static_cast<int>(row.integer(4));
        c.absorbExp = static_cast<int>(row.integer(5));
        c.hasExp = row.integer(6);
        c.allowPoint = static_cast<int>(row.integer(7));
        c.adCount = static_cast<int>(row.integer(8));
        c.adTimes = static_cast<int>(row.integer(9));
        c.adDay = row.text(10);
        c.randomMin = static_cast<int>(row.integer(11));
        Json attributes = Json::parse(row.text(12), nullptr, false);
        for (const char* name : kAttributes) {
          c.attributes[name] = attributes.is_object() && attributes.contains(name) &&
                                       attributes[name].is_number_integer()
                                   ? attributes[name].get<int>()
                                   : 0;
        }
        c.lastSeen = row.real(13);
        c.createTime = row.text(14);
        c.updateTime = row.text(15);
        c.loginDate = row.text(16);
        c.userName = row.text(17);
        c.nickKey = row.text(18);
        c.loot = {row.real(19), row.real(20)};
        character = c;
      });
  return ok ? character : std::nullopt;
}

bool GameRoutes::saveCharacter(const Character& c) {
  // Written by hand: every save does it on the commit thread, and the names are the fixed field
  // names above, which need no escaping.
  std::string attributes = "{";
  for (const auto& [name, value] : c.attributes) {
    if (attributes.size() > 1) {
      attributes += ',';
    }
    attributes += '"' + name + "\":" + std::to_string(value);
  }
  attributes += '}';
  bool saved = db_.run(
      "UPDATE characters SET nick_name = ?, level_name = ?, tz = ?, register_finish = ?, "
      "level = ?, absorb_exp = ?, has_exp = ?, allow_point = ?, ad_count = ?, ad_times = ?, "
      "ad_day = ?, random_min = ?, attributes = ?, last_seen = ?, create_time = ?, "
      "update_time = ?, login_date = ?, nick_key = ?, loot_tokens = ?, loot_at = ? "
      "WHERE account_id = ?",
      {orNull(c.nickName), c.levelName,  c.tz,
       c.registerFinish,   c.level,      c.absorbExp,
       c.hasExp,           c.allowPoint, c.adCount,
       c.adTimes,          c.adDay,      c.randomMin,
       attributes,         c.lastSeen,   c.createTime,
       c.updateTime,       c.loginDate,  orNull(c.nickKey),
       c.loot.tokens,      c.loot.at,    c.userId});
  if (saved) {
    std::lock_guard lock(cacheMutex_);
    characters_.insert_or_assign(c.userId, c);
  }
  return saved;
}

GameRoutes::Json GameRoutes::personJson(const Character& c) const {
  Json person = {{"loginDate", c.loginDate},
                 {"userId", clampToInt(c.userId)},
                 {"updateTime", c.updateTime},
                 {"createTime", c.createTime},
                 {"nickName", c.nickName},
                 {"userName", c.userName},
                 {"levelName", c.levelName},
                 {"absorbExp", c.absorbExp},
                 {"level", c.level},
                 {"exp", 0},
                 {"hasExp", clampToInt(c.hasExp)},
                 {"tz", c.tz},
                 {"registerFinish", c.registerFinish},
                 {"allowPoint", c.allowPoint},
                 {"adCount", c.adCount},
                 {"adTimes", c.adTimes},
                 {"randomMin", c.randomMin},
                 {"adCheck", false},
                 {"Inventoryitems", Json::array()},
                 {"startTime", 0},
                 {"stopTime", 0},
                 {"currentHp", 0},
                 {"hangUpTime", ""},
                 {"getExp", 0}};
  for (const auto& [name, value] : c.attributes) {
    person[name] = value;
  }
  if (const RuleBook::Level* row = rules_.level(c.level)) {
    person["exp"] = row->exp;
  }
  return person;
}

GameRoutes::Reply GameRoutes::atomically(const std::function<bool(Json& reply)>& work) {
  Json reply;
  bool keep = false;
  bool committed = false;
  try {
    committed = db_.transaction([&] {
      keep = work(reply);
      return keep;
    });
  } catch (...) {
    forgetCached();
    throw;
  }
  if (keep && !committed) {
    forgetCached();
  }
  if (reply.is_null() || (keep && !committed)) {
    return std::nullopt;
  }
  return reply;
}

void GameRoutes::forgetCached() {
  std::lock_guard lock(cacheMutex_);
  tokens_.clear();
  characters_.clear();
}

GameRoutes::Reply GameRoutes::withCharacter(
    std::int64_t account, const std::function<bool(Character& character, Json& reply)>& change) {
  return atomically([&](Json& reply) {
    auto character = loadCharacter(account);
    if (!character) {
      return false;
    }
    if (!character->created()) {
      reply = answer(400, "尚未创建角色");
      return false;
    }
    if (!change(*character, reply)) {
      return false;
    }
    character->updateTime = timeText(now());
    if (!saveCharacter(*character)) {
      reply = nullptr;
      return false;
    }
    return true;
  });
}

GameRoutes::Reply GameRoutes::registerAccount(const Json& body) {
  std::string username = textOf(body, "username");
  std::string password = textOf(body, "password");
  if (!NameRules::isVisibleName(username, 32)) {
    return answer(400, "用户名须为1到32个可见字符");
  }
  auto passwordLength = Utf8::decode(password);
  if (!passwordLength || passwordLength->size() < 6) {
    return answer(400, "密码至少需要6个字符");
  }
  if (textOf(body, "confirmPassword") != password) {
    return answer(400, "两次输入的密码不一致");
  }
  // Hashing takes a while, so it happens outside the transaction.
  auto hash = Credentials::hashPassword(password);
  if (!hash) {
    return std::nullopt;
  }
  double at = now();
  return atomicallyInBatch([&](Json& reply) {
    bool taken = false;
    if (!db_.run("SELECT 1 FROM accounts WHERE username = ?", {username},
                 [&](const Database::Row&) { taken = true; })) {
      return false;
    }
    if (taken) {
      reply = answer(409, "用户名已被注册");
      return false;
    }
    if (!db_.run("INSERT INTO accounts (username, password_hash, created_at) VALUES (?, ?, ?)",
                 {username, *hash, at}) ||
        !db_.run("INSERT INTO characters (account_id, create_time) VALUES (?, ?)",
                 {db_.lastInsertId(), timeText(at)})) {
      return false;
    }
    reply = answer(200, "注册成功");
    reply["token"] = "";
    return true;
  });
}

bool GameRoutes::inBatch(const std::function<bool()>& work) {
  std::promise<bool> kept;
  bool worked = false;
  commits_.submit(
      [&] {
        try {
          worked = work();
        } catch (const std::exception&) {
          worked = false;
        }
      },
      [&](bool committed) { kept.set_value(committed); });
  if (!kept.get_future().get()) {
    forgetCached();
    return false;
  }
  return worked;
}

GameRoutes::Reply GameRoutes::atomicallyInBatch(const std::function<bool(Json& reply)>& work) {
  Reply stored;
  bool kept = inBatch([&] {
    stored = atomically(work);
    return stored.has_value();
  });
  return kept ? stored : std::nullopt;
}

GameRoutes::Reply GameRoutes::login(const std::string& client, const Json& body) {
  std::string username = textOf(body, "username");
  std::string password = textOf(body, "password");
  double at = now();
  // Each attempt is counted before its password is checked, in one atomic step, so that
  // parallel guesses cannot all pass a check made before any of them failed; the name, known or
  // not, is then locked for this client until a window has passed since the last attempt counted.
  bool admitted = false;
  std::int64_t account = 0;
  std::string hash;
  bool read = inBatch([&] {
    return db_.transaction([&] {
      return db_.run("DELETE FROM login_guard WHERE last_at <= ?", {at - kLoginWindow}) &&
             db_.run(
                 "INSERT INTO login_guard (username, address, attempts, last_at) "
                 "VALUES (?, ?, 1, ?) ON CONFLICT (username, address) DO UPDATE SET "
                 "attempts = attempts + 1, last_at = excluded.last_at WHERE attempts < ? "
                 "RETURNING attempts",
                 {username, client, at, kLoginFailures},
                 [&](const Database::Row&) { admitted = true; }) &&
             db_.run("SELECT id, password_hash FROM accounts WHERE username = ?", {username},
                     [&](const Database::Row& row) {
                       account = row.integer(0);
                       hash = row.text(1);
                     });
    });
  });
  if (!read) {
    return std::nullopt;
  }
  if (!admitted) {
    // Nothing was checked, so the client's bucket of failures keeps its token.
    loginFailures_.giveBack(client, at);
    return accountRefusal(429, "登录失败次数过多，请15分钟后再试");
  }
  bool good = false;
  if (account == 0) {
    Credentials::verifyNothing(password);
  } else {
    good = Credentials::verifyPassword(hash, password);
  }
  if (!good) {
    return accountRefusal(400, "用户名或密码错误");
  }
  loginFailures_.giveBack(client, at);
  std::string token = Credentials::newToken();
  return atomicallyInBatch([&](Json& reply) {
    std::vector<std::string> oldHashes;
    if (!db_.run("DELETE FROM login_guard WHERE username = ? AND address = ?",
                 {username, client}) ||
        !db_.run("SELECT hash FROM tokens WHERE account_id = ?", {account},
                 [&](const Database::Row& row) { oldHashes.push_back(row.text(0)); }) ||
        !db_.run("DELETE FROM tokens WHERE account_id = ? AND expires_at <= ?", {account, at}) ||
        !db_.run("INSERT INTO tokens (hash, account_id, expires_at) VALUES (?, ?, ?)",
                 {Credentials::tokenHash(token), account, at + settings_.tokenDays * kDay}) ||
        !db_.run("UPDATE characters SET login_date = ? WHERE account_id = ?",
                 {timeText(at), account})) {
      return false;
    }
    {
      // A player who logs in again never presents the old token, so its copy would stay for
      // the life of the process; an older token still in use is read again once.
      std::lock_guard lock(cacheMutex_);
      characters_.erase(account);
      for (const std::string& hash : oldHashes) {
        tokens_.erase(hash);
      }
    }
    reply = answer(200, "登录成功");
    reply["token"] = token;
    return true;
  });
}

GameRoutes::Reply GameRoutes::gameInfo(std::int64_t account, const Json&) {
  return atomically([&](Json& reply) {
    auto character = loadCharacter(account);
    if (!character) {
      return false;
    }
    reply = answer(200, "成功");
    reply["user"] = personJson(*character);
    return false;
  });
}

GameRoutes::Reply GameRoutes::editGame(std::int64_t account, const Json& body) {
  return atomically([&](Json& reply) {
    auto character = loadCharacter(account);
    if (!character) {
      return false;
    }
    if (character->created()) {
      reply = answer(409, "角色已经创建");
      return false;
    }
    for (const CreationDraw& range : kCreationDraws) {
      if (range.field == kPhysiqueField) {
        continue;  // a name, checked below
      }
      const std::string field(range.field);
      int value = intOf(body, field.c_str());
      if (value < range.low || value > range.high) {
        reply = answer(400, "角色属性不合法");
        return false;
      }
      character->attributes[field] = value;
    }
    std::string tz = textOf(body, "tz");
    if (!isRolledPhysique(tz)) {
      reply = answer(400, "先天资质不合法");
      return false;
    }
    auto nickName = NickName::from(textOf(body, "nickName"));
    if (!nickName) {
      reply = answer(400, "道号须为1到12个字符，不含逗号与控制字符");
      return false;
    }
    bool taken = false;
    if (!db_.run("SELECT 1 FROM characters WHERE nick_key = ?", {nickName->key},
                 [&](const Database::Row&) { taken = true; })) {
      return false;
    }
    if (taken) {
      reply = answer(409, "道号已被占用");
      return false;
    }
    const RuleBook::Level* first = rules_.level(1);
    character->nickName = nickName->shown;
    character->nickKey = nickName->key;
    character->tz = tz;
    character->level = 1;
    character->levelName = first ? first->levelName : "炼气一阶";
    character->absorbExp = 10;
    character->hasExp = 0;
    character->allowPoint = 0;
    character->registerFinish = "1";
    character->lastSeen = now();
    character->updateTime = timeText(character->lastSeen);
    if (!saveCharacter(*character)) {
      return false;
    }
    reply = answer(200, "创建成功");
    return true;
  });
}

GameRoutes::Reply GameRoutes::sumExp(std::int64_t account, const Json& body) {
  int level = intOf(body, "level", -1);
  std::string levelName = textOf(body, "levelName");
  std::optional<Character> shown;
  Reply stored = withCharacter(account, [&](Character& c, Json& reply) {
    // One tick at most since the last credited one, whatever total the client claims.
    double at = now();
    if (at - c.lastSeen >= settings_.tickSeconds - settings_.tickTolerance) {
      c.hasExp = withEnergy(c.hasExp, c.absorbExp);
      c.lastSeen = at;
    }
    if (level != -1) {
      const RuleBook::Level* current = rules_.level(c.level);
      const RuleBook::Level* next = rules_.level(c.level + 1);
      if (level != c.level + 1 || !current || !next || levelName != next->levelName) {
        reply = answer(400, "境界不符，无法突破");
        return false;
      }
      if (c.hasExp < current->exp) {
        reply = answer(400, "灵气不足，无法突破");
        return false;
      }
      c.hasExp -= current->exp;
      c.level = level;
      c.levelName = next->levelName;
      c.allowPoint += kPointsPerBreakthrough;
    }
    reply = answer(200, "成功");
    shown = c;
    return true;
  });
  if (stored) {
    stored->shown = std::move(shown);
  }
  return stored;
}

GameRoutes::Reply GameRoutes::addPoint(std::int64_t account, const Json& body) {
  return withCharacter(account, [&](Character& c, Json& reply) {
    // In 64 bits: twenty raises of up to 2^32 each cannot wrap.
    std::int64_t raised = 0;
    for (const char* name : kAttributes) {
      int value = intOf(body, name, c.attributes[name]);
      if (value < c.attributes[name]) {
        reply = answer(400, "加点不合法");
        return false;
      }
      raised += std::int64_t{value} - c.attributes[name];
      c.attributes[name] = value;
    }
    int left = intOf(body, "allowPoint");
    if (left < 0 || std::int64_t{c.allowPoint} - left != raised) {
      reply = answer(400, "加点不合法");
      return false;
    }
    c.allowPoint = left;
    reply = answer(200, "加点成功");
    return true;
  });
}

GameRoutes::Reply GameRoutes::offUpLine(std::int64_t account, const Json&) {
  return withCharacter(account, [&](Character& c, Json& reply) {
    double at = now();
    double away = std::max(0.0, at - c.lastSeen);
    double paid = std::min(away, settings_.offlineCapHours * 3600);
    std::int64_t ticks =
        settings_.tickSeconds > 0 ? static_cast<std::int64_t>(paid / settings_.tickSeconds) : 0;
    std::int64_t before = c.hasExp;
    c.hasExp = withEnergy(c.hasExp, std::min<std::int64_t>(ticks * c.absorbExp, INT_MAX));
    std::int64_t earned = std::max<std::int64_t>(0, c.hasExp - before);
    c.lastSeen = at;
    reply = answer(200, "成功");
    reply["data"] = personJson(c);
    reply["data"]["hangUpTime"] = durationText(away);
    reply["data"]["getExp"] = earned;
    return true;
  });
}

GameRoutes::Reply GameRoutes::rank(std::int64_t, const Json& body) {
  bool total = body.value("total", false);
  int level = intOf(body, "level");
  return atomically([&](Json& reply) {
    Json list = Json::array();
    auto add = [&](const Database::Row& row) {
      list.push_back({{"nickName", row.text(0)},
                      {"levelName", row.text(1)},
                      {"level", row.integer(2)},
                      {"hasExp", clampToInt(row.integer(3))},
                      {"adCount", row.integer(4)},
                      {"adTimes", row.integer(5)}});
    };
    const std::string columns =
        "SELECT nick_name, level_name, level, has_exp, ad_count, ad_times FROM characters "
        "WHERE nick_name IS NOT NULL ";
    bool ok = total ? db_.run(columns + "ORDER BY level DESC, has_exp DESC, account_id LIMIT 100",
                              {}, add)
                    : db_.run(columns + "AND level = ? ORDER BY has_exp DESC, account_id LIMIT 100",
                              {level}, add);
    if (ok) {
      reply = answer(200, "成功");
      reply["data"] = list;
    }
    return false;
  });
}

GameRoutes::Reply GameRoutes::rankSeed(std::int64_t, const Json&) {
  std::string today = dayText(now());
  return atomically([&](Json& reply) {
    Json list = Json::array();
    bool ok = db_.run(
        "SELECT nick_name, level_name, level, has_exp, ad_count, ad_times, ad_day FROM characters "
        "WHERE nick_name IS NOT NULL ORDER BY ad_count DESC, account_id LIMIT 100",
        {}, [&](const Database::Row& row) {
          list.push_back({{"nickName", row.text(0)},
                          {"levelName", row.text(1)},
                          {"level", row.integer(2)},
                          {"hasExp", clampToInt(row.integer(3))},
                          {"adCount", row.integer(4)},
                          {"adTimes", row.text(6) == today ? row.integer(5) : kDailyAds}});
        });
    if (ok) {
      reply = answer(200, "成功");
      reply["data"] = list;
    }
    return false;
  });
}

GameRoutes::Reply GameRoutes::adRecord(std::int64_t account, const Json&) {
  return withCharacter(account, [&](Character& c, Json& reply) {
    if (c.adTimes <= 0) {
      reply = answer(429, "今日观看次数已用完");
      return false;
    }
    c.adTimes -= 1;
    c.adCount += 1;
    c.randomMin = 1 + Credentials::randomBelow(10);
    c.hasExp = withEnergy(c.hasExp, std::int64_t{c.absorbExp} * c.randomMin * 12);
    reply = answer(200, "成功");
    reply["data"] = personJson(c);
    return true;
  });
}

GameRoutes::Reply GameRoutes::removeByUser(std::int64_t account, const Json& body) {
  std::string registerFinish = textOf(body, "registerFinish");
  return withCharacter(account, [&](Character& c, Json& reply) {
    if (registerFinish != "0" && registerFinish != "1") {
      reply = answer(400, "状态不合法");
      return false;
    }
    c.registerFinish = registerFinish;
    reply = answer(200, "成功");
    return true;
  });
}

GameRoutes::Reply GameRoutes::insertItem(std::int64_t account, const Json& body) {
  const Json* pattern = rules_.itemTemplate(textOf(body, "itemId"));
  if (!pattern) {
    return answer(400, "未知的物品");
  }
  Json item = *pattern;
  for (const char* field : {"id", "userId", "selfId", "equip"}) {
    item.erase(field);
  }
  int lucky = intOf(body, "lucky");
  if (lucky < -100 || lucky > 100) {
    return answer(400, "物品属性不合法");
  }
  const std::string itemId = (*pattern)["itemId"].get<std::string>();
  // Only equipment is worn, so only equipment carries the luck its roll gave; pills and
  // materials keep their template's.
  if (isEquipment(itemId)) {
    item["lucky"] = lucky;
  }
  const EquipmentSlot* slot = equipmentSlot(itemId);
  // In 64 bits: seven stats of up to 2^31 each cannot wrap.
  std::int64_t bonus = 0;
  for (std::string_view statName : kItemStats) {
    const std::string stat(statName);
    int base = pattern->value(stat, 0);
    int value = intOf(body, stat.c_str(), base);
    bool mayRise = slot && raises(*slot, stat);
    if (value < base || (value > base && !mayRise)) {
      return answer(400, "物品属性不合法");
    }
    bonus += std::int64_t{value} - base;
    item[stat] = value;
  }
  if (slot) {
    item["type"] = std::string(slot->type);
  }
  // Loot names carry where they were found before the template's name.
  std::string baseName = pattern->value("name", "");
  std::string name = textOf(body, "name", baseName);
  auto points = Utf8::decode(name);
  bool controls = points && std::any_of(points->begin(), points->end(), [](const Utf8::Point& p) {
                    return p.point != '\n' && NameRules::isInvisible(p.point);
                  });
  if (!points || points->size() > kMaxItemName || controls || name.size() < baseName.size() ||
      name.compare(name.size() - baseName.size(), baseName.size(), baseName) != 0) {
    return answer(400, "物品名称不合法");
  }
  item["name"] = name;
  return withCharacter(account, [&](Character& c, Json& reply) {
    // Loot comes from a map the character may enter, at most as rich as its deepest floor.
    auto most = rules_.maxLootBonus(itemId, c.level);
    if (!most) {
      reply = answer(403, "境界不够，无法获得此物品");
      return false;
    }
    if (bonus > *most) {
      reply = answer(400, "物品属性不合法");
      return false;
    }
    std::int64_t held = 0;
    if (!db_.run("SELECT COUNT(*) FROM items WHERE account_id = ?", {account},
                 [&](const Database::Row& row) { held = row.integer(0); })) {
      return false;
    }
    if (held >= kMaxItems) {
      reply = answer(403, "背包已满，请先出售物品");
      return false;
    }
    // No faster than battles can yield loot; a refusal spends nothing.
    if (!c.loot.take(settings_.lootPace, now())) {
      reply = answer(429, "拾取过快，请稍后再试");
      return false;
    }
    if (!db_.run("INSERT INTO items (account_id, equip, fields) VALUES (?, '0', ?)",
                 {account, item.dump()})) {
      return false;
    }
    reply = answer(200, "成功");
    return true;
  });
}

GameRoutes::Reply GameRoutes::searchItemById(std::int64_t account, const Json&) {
  // The stored fields are JSON that this server wrote, an object without the four fields added
  // here: the list is put together as text, with no parsing, so that a full bag stays quick.
  std::string list = "[";
  bool ok = db_.transaction([&] {
    return db_.run("SELECT id, equip, fields FROM items WHERE account_id = ? ORDER BY id",
                   {account}, [&](const Database::Row& row) {
                     std::string fields = row.text(2);
                     if (fields.size() < 2 || fields.front() != '{' || fields.back() != '}') {
                       return;
                     }
                     if (list.size() > 1) {
                       list += ',';
                     }
                     list += "{\"id\":" + std::to_string(clampToInt(row.integer(0))) +
                             ",\"userId\":" + std::to_string(clampToInt(account)) +
                             ",\"equip\":" + Json(row.text(1)).dump() + ",\"selfId\":0";
                     list += fields.size() > 2 ? "," + fields.substr(1) : "}";
                   });
  });
  if (!ok) {
    return std::nullopt;
  }
  Answer reply = answer(200, "成功");
  reply.data = list + "]";
  return reply;
}

GameRoutes::Reply GameRoutes::updateItem(std::int64_t account, const Json& body) {
  int id = intOf(body, "id");
  std::string equip = textOf(body, "equip");
  if (equip != "0" && equip != "1") {
    return answer(400, "装备状态不合法");
  }
  return atomically([&](Json& reply) {
    // Only equipment is put on; anything may be taken off.
    if (!db_.run("UPDATE items SET equip = ? WHERE id = ? AND account_id = ? AND "
                 "(? = '0' OR json_extract(fields, '$.itemId') LIKE '3%')",
                 {equip, id, account, equip})) {
      return false;
    }
    bool found = db_.changes() > 0;
    reply = found ? answer(200, "成功") : answer(404, "物品不存在或不能装备");
    return found;
  });
}

GameRoutes::Reply GameRoutes::deleteItem(std::int64_t account, const Json& body) {
  int id = intOf(body, "id");
  return atomically([&](Json& reply) {
    if (!db_.run("DELETE FROM items WHERE id = ? AND account_id = ?", {id, account})) {
      return false;
    }
    bool found = db_.changes() > 0;
    reply = found ? answer(200, "成功") : answer(404, "物品不存在");
    return found;
  });
}

GameRoutes::Reply GameRoutes::health(std::int64_t, const Json&) {
  return answer(200, "ok");
}
