#include "game/GameRoutes.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <utility>
#include <vector>

#include "game/Credentials.h"
#include "game/RequestSchema.h"
#include "game/RouteRequest.h"
#include "game/TimeText.h"
#include "game/rules/AccountRules.h"
#include "game/rules/AdRules.h"
#include "game/rules/CharacterRules.h"
#include "game/rules/ItemRules.h"
#include "game/rules/RankingRules.h"
#include "game/store/GameStore.h"
#include "rules/CreationDraw.h"
#include "rules/clampToInt.h"

namespace {

using Json = nlohmann::json;

// Client addresses whose recent acts are remembered, per limit; about 100 bytes each.
constexpr std::size_t kTrackedClients = 100'000;
// Requests of one player (or one name at the login) that may wait behind the one running: far
// more than the game ever has in flight, and few enough that a flood of them stays small.
constexpr std::size_t kWaitingPerPlayer = 32;
const char* const kTooMany = "请求过于频繁，请稍后再试";
// The key of a player's line: the hash of the token, after this.
const std::string kTokenKey = "token ";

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

// Appends what value.dump() gives, writing whole numbers, booleans and printable ASCII texts
// itself: the library's dump builds a writer each time.
void appendJson(std::string& text, const Json& value) {
  if (value.is_number_integer()) {
    text += std::to_string(value.get<std::int64_t>());
    return;
  }
  if (value.is_boolean()) {
    text += value.get<bool>() ? "true" : "false";
    return;
  }
  if (value.is_string()) {
    const std::string& plain = value.get_ref<const std::string&>();
    if (std::all_of(plain.begin(), plain.end(),
                    [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; })) {
      text += '"';
      text += plain;
      text += '"';
      return;
    }
  }
  text += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::function<RouteReply()> fixed(RouteReply reply) {
  return [reply = std::move(reply)] { return reply; };
}

// The fields of a body that are there, read as whole numbers.
template <class Names>
std::map<std::string, int> sentNumbers(const Json& body, const Names& names) {
  std::map<std::string, int> sent;
  for (const auto& name : names) {
    const std::string key(name);
    if (body.contains(key)) {
      sent[key] = intOf(body, key.c_str());
    }
  }
  return sent;
}

}  // namespace

struct GameRoutes::Route {
  const char* path;
  const char* method;
  bool needsToken;
  bool batched;
  const RequestSchema* schema;
  Handler handler;
};

GameRoutes::GameRoutes(ServerSettings settings, MetricRegistry& metrics)
    : settings_(std::move(settings)),
      store_(GameStore::of(settings_.databasePath, metrics)),
      hashing_(settings_.hashThreads, static_cast<std::size_t>(settings_.hashQueue)),
      registrations_(settings_.registrationsPerAddress, kTrackedClients),
      loginFailures_(settings_.loginFailuresPerAddress, kTrackedClients),
      order_(kWaitingPerPlayer) {}

bool GameRoutes::open(std::string& error) {
  if (!Credentials::init()) {
    error = "libsodium failed to start";
    return false;
  }
  if (!rules_.load(settings_.gameDataFolder, error) || !store_->open(error)) {
    return false;
  }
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
    // The lambda takes the place after the line has been looked up with it.
    RequestOrder::Place lookup = *place;
    order.ready(lookup, [&order, place = std::move(*place)] { order.leave(place); });
  }
}

const RequestOrder::Place* GameRoutes::Turn::place() const {
  return place_ ? &*place_ : nullptr;
}

std::optional<RequestOrder::Place> GameRoutes::Turn::take() {
  return std::exchange(place_, std::nullopt);
}

GameRoutes::Turn GameRoutes::arrive(const std::string& authorization) {
  auto token = tokenOf(authorization);
  if (!token) {
    return {};
  }
  auto place = order_.take(kTokenKey + Credentials::tokenHash(*token));
  return place ? Turn(*this, std::move(*place)) : Turn();
}

void GameRoutes::handleAsync(const RouteRequest& request, std::function<void(Rendering)> done) {
  handleAsync(request, std::move(done), Turn());
}

void GameRoutes::handleAsync(const RouteRequest& request, std::function<void(Rendering)> done,
                             Turn turn) {
  // The connection hashed the token for the turn; the request's token is the same.
  std::string_view tokenHash;
  if (const RequestOrder::Place* held = turn.place(); held && held->key.rfind(kTokenKey, 0) == 0) {
    tokenHash = std::string_view(held->key).substr(kTokenKey.size());
  }
  auto prepared = std::make_shared<Prepared>(prepare(request, tokenHash));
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
    const RequestOrder::Place lookup = *place;
    order_.ready(lookup,
                 [this, prepared, client, done = leaving(std::move(*place), std::move(done))] {
                   dispatch(prepared, client, done);
                 });
    return;
  }
  // A player's request waits for the player's requests received before it, reads included, so
  // that each sees what those did. Its place is taken before its body is parsed, by the
  // connection as soon as the header is in.
  auto place = turn.take();
  if (!place) {
    place = order_.take(kTokenKey + prepared->tokenHash);
  }
  if (!place) {
    done(fixed(httpError(429, kTooMany)));
    return;
  }
  readBody(*prepared, request.body);
  const RequestOrder::Place lookup = *place;
  order_.ready(lookup,
               [this, prepared, client, done = leaving(std::move(*place), std::move(done))] {
                 dispatch(prepared, client, done);
               });
}

std::function<void(GameRoutes::Rendering)> GameRoutes::leaving(
    RequestOrder::Place place, std::function<void(Rendering)> done) {
  // The line moves on when the reply has been rendered and let go, which is on the connection's
  // thread: the commit thread, which answers most requests, is left to the storage.
  struct Leave {
    RequestOrder& order;
    RequestOrder::Place place;
    ~Leave() { order.leave(place); }
  };
  return [this, place = std::move(place), done = std::move(done)](Rendering reply) {
    auto leave = std::make_shared<Leave>(order_, place);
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
  store_->submit([this, prepared, reply] { *reply = execute(*prepared); },
                 [reply, done](bool committed) {
                   done(committed ? std::move(*reply) : fixed(httpError(500, "服务器内部错误")));
                 });
}

void GameRoutes::drain() {
  hashing_.stop();
  store_->stop();
  // Requests still waiting would start on a stopped commit thread, and they hold their
  // connections, which must go with the server's I/O.
  order_.dropAll();
}

std::size_t GameRoutes::cachedTokens() {
  return store_->cachedTokens();
}

const std::vector<GameRoutes::Route>& GameRoutes::routes() {
  static const std::vector<Route> routes = {
      // No handler: these two run on the hashing pool through executeAccount.
      {"/register", "POST", false, false, &RequestSchema::kLoginModel, nullptr},
      {"/login", "POST", false, false, &RequestSchema::kLoginModel, nullptr},
      {"/health", "GET", false, false, &RequestSchema::kNoFields, &GameRoutes::health},
      {"/getGameInfo", "GET", true, true, &RequestSchema::kNoFields, &GameRoutes::gameInfo},
      {"/system/user/editGame", "POST", true, true, &RequestSchema::kPerson, &GameRoutes::editGame},
      {"/system/user/sumExp", "POST", true, true, &RequestSchema::kUpload, &GameRoutes::sumExp},
      {"/system/user/addPoint", "POST", true, true, &RequestSchema::kPerson, &GameRoutes::addPoint},
      {"/system/user/offUpLine", "POST", true, true, &RequestSchema::kPerson,
       &GameRoutes::offUpLine},
      {"/system/user/rank", "POST", true, true, &RequestSchema::kRank, &GameRoutes::rank},
      {"/system/user/rankSeed", "POST", true, true, &RequestSchema::kNoFields,
       &GameRoutes::rankSeed},
      {"/system/user/adRecord", "POST", true, true, &RequestSchema::kPerson, &GameRoutes::adRecord},
      {"/system/user/removeByUser", "POST", true, true, &RequestSchema::kPerson,
       &GameRoutes::removeByUser},
      {"/system/my/insertItem", "POST", true, true, &RequestSchema::kItem, &GameRoutes::insertItem},
      {"/system/my/searchItemById", "POST", true, true, &RequestSchema::kPerson,
       &GameRoutes::searchItemById},
      {"/system/my/updateItem", "POST", true, true, &RequestSchema::kItem, &GameRoutes::updateItem},
      {"/system/my/deleteItem", "POST", true, true, &RequestSchema::kItem,
       &GameRoutes::deleteItem}};
  return routes;
}

std::vector<std::string> GameRoutes::paths() {
  std::vector<std::string> paths;
  for (const Route& route : routes()) {
    paths.emplace_back(route.path);
  }
  return paths;
}

const GameRoutes::Route* GameRoutes::findRoute(const std::string& path) {
  for (const Route& route : routes()) {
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
GameRoutes::Prepared GameRoutes::prepare(const RouteRequest& request,
                                         std::string_view tokenHash) const {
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
    prepared.tokenHash =
        tokenHash.empty() ? Credentials::tokenHash(*token) : std::string(tokenHash);
  }
  return prepared;
}

void GameRoutes::readBody(Prepared& prepared, const std::string& body) {
  if (prepared.route && std::string(prepared.route->method) == "POST") {
    prepared.body = Json::parse(body, nullptr, false);
    if (!prepared.body.is_object() || !prepared.route->schema->matches(prepared.body)) {
      prepared.early = httpError(400, "请求格式错误");
    }
  }
}

GameRoutes::Rendering GameRoutes::execute(const Prepared& prepared) {
  std::int64_t account = 0;
  if (prepared.needsToken) {
    auto found = store_->accountOf(prepared.tokenHash, now());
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
  if (!answer.shown) {
    std::string text = answer.body.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (answer.data) {
      text.insert(text.size() - 1, ",\"data\":" + *answer.data);
    }
    return {200, std::move(text)};
  }
  // The record goes in as text where a null stands for it, which keeps the keys in their order.
  // In JSON text a quote inside a string always follows a backslash, so the first `"data":null`
  // is the key itself: the keys before "data" are those of a verdict, none of them an object.
  answer.body["data"] = nullptr;
  std::string text = answer.body.dump(-1, ' ', false, Json::error_handler_t::replace);
  const std::string placeholder = "\"data\":null";
  const std::size_t at = text.find(placeholder) + placeholder.size() - 4;
  text.replace(at, 4, personText(*answer.shown));
  return {200, std::move(text)};
}

double GameRoutes::now() const {
  if (settings_.clock) {
    return settings_.clock();
  }
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::vector<GameRoutes::Field> GameRoutes::personFields(const Character& c) const {
  const RuleBook::Level* row = rules_.level(c.level);
  std::vector<Field> fields = {{"loginDate", c.loginDate},
                               {"userId", clampToInt(c.userId)},
                               {"updateTime", c.updateTime},
                               {"createTime", c.createTime},
                               {"nickName", c.nickName},
                               {"userName", c.userName},
                               {"levelName", c.levelName},
                               {"absorbExp", c.absorbExp},
                               {"level", c.level},
                               {"exp", row ? row->exp : 0},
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
  for (std::size_t i = 0; i < Attributes::kNames.size(); ++i) {
    fields.emplace_back(Attributes::kNames[i], c.attributes.at(i));
  }
  return fields;
}

GameRoutes::Json GameRoutes::personJson(const Character& c) const {
  Json person = Json::object();
  for (auto& [name, value] : personFields(c)) {
    person[name] = std::move(value);
  }
  return person;
}

std::string GameRoutes::personText(const Character& c) const {
  // What personJson(c).dump() gives, without building the object: its keys in order, a later
  // field of a name replacing an earlier one. The names are plain ASCII and need no escaping.
  std::vector<Field> fields = personFields(c);
  std::stable_sort(fields.begin(), fields.end(),
                   [](const Field& a, const Field& b) { return a.first < b.first; });
  std::string text = "{";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i + 1 < fields.size() && fields[i + 1].first == fields[i].first) {
      continue;
    }
    if (text.size() > 1) {
      text += ',';
    }
    text += '"';
    text += fields[i].first;
    text += "\":";
    appendJson(text, fields[i].second);
  }
  text += '}';
  return text;
}

GameRoutes::Json GameRoutes::replyOf(const Verdict& verdict) {
  return answer(verdict.code, verdict.msg);
}

GameRoutes::Reply GameRoutes::answered(const std::optional<Verdict>& verdict) {
  return verdict ? Reply(replyOf(*verdict)) : std::nullopt;
}

GameRoutes::Reply GameRoutes::withCharacter(std::int64_t account,
                                            const std::function<Verdict(Character&)>& change) {
  double at = now();
  return answered(store_->changeCharacter(account, [&](Character& c) {
    AdRules::renew(c, dayText(at));
    return CharacterRules::ofCreated(c, at, change);
  }));
}

GameRoutes::Reply GameRoutes::registerAccount(const Json& body) {
  std::string username = textOf(body, "username");
  std::string password = textOf(body, "password");
  Verdict verdict = AccountRules::registration(username, password, textOf(body, "confirmPassword"));
  if (!verdict.accepted()) {
    return replyOf(verdict);
  }
  // Hashing takes a while, so it happens outside the transaction.
  auto hash = Credentials::hashPassword(password);
  if (!hash) {
    return std::nullopt;
  }
  double at = now();
  std::optional<bool> added;
  if (!inBatch([&] {
        added = store_->addAccount(username, *hash, at);
        return added.has_value();
      })) {
    return std::nullopt;
  }
  if (!*added) {
    return replyOf(AccountRules::kNameTaken);
  }
  Json reply = replyOf(verdict);
  reply["token"] = "";
  return reply;
}

bool GameRoutes::inBatch(const std::function<bool()>& work) {
  std::promise<bool> kept;
  bool worked = false;
  store_->submit(
      [&] {
        try {
          worked = work();
        } catch (const std::exception&) {
          worked = false;
        }
      },
      [&](bool committed) { kept.set_value(committed); });
  return kept.get_future().get() && worked;
}

GameRoutes::Reply GameRoutes::login(const std::string& client, const Json& body) {
  std::string username = textOf(body, "username");
  std::string password = textOf(body, "password");
  double at = now();
  // Each attempt is counted before its password is checked, in one atomic step; the name,
  // known or not, is then locked for this client until a window has passed since the last
  // attempt counted.
  std::optional<GameStore::LoginAttempt> attempt;
  if (!inBatch([&] {
        attempt = store_->countLoginAttempt(username, client, at, AccountRules::kLoginGuard);
        return attempt.has_value();
      })) {
    return std::nullopt;
  }
  bool good = false;
  if (attempt->admitted) {
    if (attempt->account == 0) {
      Credentials::verifyNothing(password);
    } else {
      good = Credentials::verifyPassword(attempt->passwordHash, password);
    }
  }
  Verdict verdict = AccountRules::login(attempt->admitted, good);
  if (!attempt->admitted) {
    // Nothing was checked, so the client's bucket of failures keeps its token.
    loginFailures_.giveBack(client, at);
  }
  if (!verdict.accepted()) {
    return accountRefusal(verdict.code, verdict.msg);
  }
  loginFailures_.giveBack(client, at);
  std::string token = Credentials::newToken();
  if (!inBatch([&] {
        return store_->openSession(username, client, attempt->account,
                                   Credentials::tokenHash(token),
                                   AccountRules::tokenExpiry(at, settings_.tokenDays), at);
      })) {
    return std::nullopt;
  }
  Json reply = replyOf(verdict);
  reply["token"] = token;
  return reply;
}

GameRoutes::Reply GameRoutes::gameInfo(std::int64_t account, const Json&) {
  auto character = store_->character(account);
  if (!character) {
    return std::nullopt;
  }
  AdRules::renew(*character, dayText(now()));
  Json reply = answer(200, "成功");
  reply["user"] = personJson(*character);
  return reply;
}

GameRoutes::Reply GameRoutes::editGame(std::int64_t account, const Json& body) {
  CharacterRules::Creation creation;
  for (const CreationDraw& range : kCreationDraws) {
    if (range.field != kPhysiqueField) {
      const std::string field(range.field);
      creation.values[field] = intOf(body, field.c_str());
    }
  }
  creation.tz = textOf(body, "tz");
  creation.nickName = textOf(body, "nickName");
  double at = now();
  return answered(store_->changeCharacter(account, [&](Character& c) {
    AdRules::renew(c, dayText(at));
    return CharacterRules::create(c, creation, rules_, at);
  }));
}

GameRoutes::Reply GameRoutes::sumExp(std::int64_t account, const Json& body) {
  CharacterRules::Upload upload{intOf(body, "level", -1), textOf(body, "levelName")};
  std::optional<Character> shown;
  Reply stored = withCharacter(account, [&](Character& c) {
    Verdict verdict = CharacterRules::tick(
        c, upload, now(), {settings_.tickSeconds, settings_.tickTolerance}, rules_);
    if (verdict.accepted()) {
      shown = c;
    }
    return verdict;
  });
  if (stored && shown) {
    stored->shown = std::move(shown);
  }
  return stored;
}

GameRoutes::Reply GameRoutes::addPoint(std::int64_t account, const Json& body) {
  CharacterRules::Points points{sentNumbers(body, CharacterRules::kAttributes),
                                intOf(body, "allowPoint")};
  return withCharacter(account, [&](Character& c) { return CharacterRules::addPoints(c, points); });
}

GameRoutes::Reply GameRoutes::offUpLine(std::int64_t account, const Json&) {
  Json data;
  Reply stored = withCharacter(account, [&](Character& c) {
    CharacterRules::Payout payout =
        CharacterRules::payOffline(c, now(), settings_.tickSeconds, settings_.offlineCapHours);
    data = personJson(c);
    data["hangUpTime"] = durationText(payout.away);
    data["getExp"] = payout.earned;
    return Verdict{200, "成功"};
  });
  if (stored && stored->body["code"] == 200) {
    stored->body["data"] = std::move(data);
  }
  return stored;
}

GameRoutes::Reply GameRoutes::rank(std::int64_t, const Json& body) {
  auto list =
      store_->ranking(RankingRules::ofRequest(body.value("total", false), intOf(body, "level")));
  if (!list) {
    return std::nullopt;
  }
  Json rows = Json::array();
  for (const RankingRules::Entry& entry : *list) {
    rows.push_back({{"nickName", entry.nickName},
                    {"levelName", entry.levelName},
                    {"level", entry.level},
                    {"hasExp", clampToInt(entry.hasExp)},
                    {"adCount", entry.adCount},
                    {"adTimes", entry.adTimes}});
  }
  Json reply = answer(200, "成功");
  reply["data"] = rows;
  return reply;
}

GameRoutes::Reply GameRoutes::rankSeed(std::int64_t, const Json&) {
  std::string today = dayText(now());
  auto list = store_->ranking({RankingRules::Query::Order::ads});
  if (!list) {
    return std::nullopt;
  }
  Json rows = Json::array();
  for (const RankingRules::Entry& entry : *list) {
    rows.push_back(
        {{"nickName", entry.nickName},
         {"levelName", entry.levelName},
         {"level", entry.level},
         {"hasExp", clampToInt(entry.hasExp)},
         {"adCount", entry.adCount},
         {"adTimes", AdRules::timesLeft(entry.adDay, clampToInt(entry.adTimes), today)}});
  }
  Json reply = answer(200, "成功");
  reply["data"] = rows;
  return reply;
}

GameRoutes::Reply GameRoutes::adRecord(std::int64_t account, const Json&) {
  Json data;
  Reply stored = withCharacter(account, [&](Character& c) {
    Verdict verdict = AdRules::watch(c, 1 + Credentials::randomBelow(10));
    data = personJson(c);
    return verdict;
  });
  if (stored && stored->body["code"] == 200) {
    stored->body["data"] = std::move(data);
  }
  return stored;
}

GameRoutes::Reply GameRoutes::removeByUser(std::int64_t account, const Json& body) {
  std::string registerFinish = textOf(body, "registerFinish");
  return withCharacter(
      account, [&](Character& c) { return CharacterRules::setRegisterFinish(c, registerFinish); });
}

GameRoutes::Reply GameRoutes::insertItem(std::int64_t account, const Json& body) {
  ItemRules::Loot loot{textOf(body, "itemId"), intOf(body, "lucky"), sentNumbers(body, kItemStats),
                       std::nullopt};
  if (body.contains("name")) {
    loot.name = textOf(body, "name");
  }
  ItemRules::Found item = ItemRules::found(loot, rules_);
  if (!item.verdict.accepted()) {
    return replyOf(item.verdict);
  }
  double at = now();
  return answered(
      store_->addItem(account, item.fields.dump(), [&](Character& c, std::int64_t held) {
        AdRules::renew(c, dayText(at));
        return CharacterRules::ofCreated(c, at, [&](Character& c) {
          return ItemRules::admit(c, item, held, rules_, settings_.lootPace, at);
        });
      }));
}

GameRoutes::Reply GameRoutes::searchItemById(std::int64_t account, const Json&) {
  auto items = store_->items(account);
  if (!items) {
    return std::nullopt;
  }
  // The stored fields are JSON that this server wrote, an object without the four fields added
  // here: the list is put together as text, with no parsing, so that a full bag stays quick.
  std::string list = "[";
  for (const StoredItem& item : *items) {
    const std::string& fields = item.fields;
    if (fields.size() < 2 || fields.front() != '{' || fields.back() != '}') {
      continue;
    }
    if (list.size() > 1) {
      list += ',';
    }
    list += "{\"id\":" + std::to_string(clampToInt(item.id)) +
            ",\"userId\":" + std::to_string(clampToInt(account)) +
            ",\"equip\":" + Json(item.equip).dump() + ",\"selfId\":0";
    list += fields.size() > 2 ? "," + fields.substr(1) : "}";
  }
  Answer reply = answer(200, "成功");
  reply.data = list + "]";
  return reply;
}

GameRoutes::Reply GameRoutes::updateItem(std::int64_t account, const Json& body) {
  std::string equip = textOf(body, "equip");
  return answered(store_->changeItem(intOf(body, "id"), [&](const std::optional<StoredItem>& item) {
    return ItemRules::wearing(item, account, equip);
  }));
}

GameRoutes::Reply GameRoutes::deleteItem(std::int64_t account, const Json& body) {
  return answered(store_->changeItem(intOf(body, "id"), [&](const std::optional<StoredItem>& item) {
    return ItemRules::removal(item, account);
  }));
}

GameRoutes::Reply GameRoutes::health(std::int64_t, const Json&) {
  return answer(200, "ok");
}
