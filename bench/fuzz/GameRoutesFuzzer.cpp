// The game server's request handling: the input is the byte stream of one connection, parsed
// into requests with the connection's own limits and handed to the routes in-process the way a
// connection hands them. Two accounts are prepared once, one with a character and one
// without; "@created" and "@uncreated" in an Authorization header stand for their tokens, so
// that the token routes are reached past the authentication. A reply must be a JSON answer
// with a status the routes give; a 500 means a handler threw or the storage failed, neither of
// which bad input may cause.
#include <spdlog/spdlog.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <future>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzFailure.h"
#include "FuzzFolder.h"
#include "LowestRoll.h"
#include "game/AsioBeast.h"
#include "game/Credentials.h"
#include "game/Database.h"
#include "game/GameRoutes.h"
#include "game/RouteReply.h"
#include "game/RouteRequest.h"
#include "game/ServerSettings.h"

namespace {

constexpr double kStart = 1'800'000'000;

namespace beast = boost::beast;
namespace http = beast::http;

// The connection's limits.
constexpr std::size_t kBodyLimit = 64 * 1024;
constexpr std::size_t kHeaderLimit = 16 * 1024;
// Requests after these many on one connection are left unread.
constexpr int kMaxRequests = 4;

[[noreturn]] void fail(const RouteRequest& request, const RouteReply& reply, const char* why) {
  fuzzFailure(std::string(why) + ": " + request.method + " " + request.path + " -> " +
              std::to_string(reply.status) + " " + reply.body);
}

struct Fixture {
  std::atomic<double> offset{0};
  GameRoutes* routes = nullptr;
  // A second connection to the database, for what the routes offer no way to do.
  Database side;
  std::string created;
  std::string uncreated;
  std::int64_t uncreatedAccount = 0;
  int renewals = 0;

  Fixture() {
    spdlog::set_level(spdlog::level::off);
    ServerSettings settings;
    settings.databasePath = (fuzzFolder("routes") / "game.db").string();
    settings.clock = [this] { return kStart + offset.load(); };
    // Every input comes from one client: its limits would soon keep the inputs from the routes.
    settings.registrationsPerAddress = {1e6, 1e6};
    settings.loginFailuresPerAddress = {1e6, 1e6};
    routes = new GameRoutes(settings);
    std::string error;
    if (!routes->open(error) || !side.open(settings.databasePath, error)) {
      fuzzFailure("cannot start the routes: " + error);
    }
    created = account("fuzz-created");
    uncreated = account("fuzz-uncreated");
    side.run("SELECT id FROM accounts WHERE username = 'fuzz-uncreated'", {},
             [this](const Database::Row& row) { uncreatedAccount = row.integer(0); });
    const nlohmann::json character = lowestRoll("试炼者");
    call({"POST", "/system/user/editGame", "Bearer " + created, character.dump()});
  }

  std::string account(const std::string& name) {
    const std::string body =
        nlohmann::json{{"username", name}, {"password", "secret1"}, {"confirmPassword", "secret1"}}
            .dump();
    call({"POST", "/register", "", body});
    RouteReply reply = call({"POST", "/login", "", body});
    return nlohmann::json::parse(reply.body).value("token", "");
  }

  // One request through the routes, rendered as the connection renders it.
  RouteReply call(const RouteRequest& request) {
    std::promise<GameRoutes::Rendering> done;
    std::future<GameRoutes::Rendering> rendering = done.get_future();
    routes->handleAsync(request,
                        [&done](GameRoutes::Rendering reply) { done.set_value(std::move(reply)); });
    RouteReply reply = rendering.get()();
    const nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("code")) {
      fail(request, reply, "reply is not a JSON answer");
    }
    if (reply.status == 500) {
      fail(request, reply, "internal error");
    }
    if (reply.status != 200 && reply.status != 400 && reply.status != 404 && reply.status != 405) {
      fail(request, reply, "unexpected status");
    }
    return reply;
  }

  // Once an input has created the character of the account without one, a new account without
  // one takes its place, so that later inputs reach the creation's checks too. Made directly
  // in the database: hashing a password for it would cost more than thousands of inputs.
  void renewUncreated() {
    bool taken = false;
    side.run("SELECT 1 FROM characters WHERE account_id = ? AND nick_name IS NOT NULL",
             {uncreatedAccount}, [&taken](const Database::Row&) { taken = true; });
    if (!taken) {
      return;
    }
    const std::string name = "fuzz-uncreated-" + std::to_string(++renewals);
    uncreated = Credentials::newToken();
    bool made =
        side.run("INSERT INTO accounts (username, password_hash, created_at) VALUES (?, '', ?)",
                 {name, kStart});
    uncreatedAccount = side.lastInsertId();
    made =
        made && side.run("INSERT INTO characters (account_id) VALUES (?)", {uncreatedAccount}) &&
        side.run("INSERT INTO tokens (hash, account_id, expires_at) VALUES (?, ?, ?)",
                 {Credentials::tokenHash(uncreated), uncreatedAccount, kStart + 7 * 24 * 3600.0});
    if (!made) {
      fuzzFailure("cannot make a new account without a character");
    }
  }

  // The header with the placeholders for the prepared tokens filled in.
  std::string authorization(std::string header) const {
    for (const auto& [placeholder, token] : {std::pair{std::string("@uncreated"), uncreated},
                                             std::pair{std::string("@created"), created}}) {
      for (std::size_t at = header.find(placeholder); at != std::string::npos;
           at = header.find(placeholder, at + token.size())) {
        header.replace(at, placeholder.size(), token);
      }
    }
    return header;
  }
};

Fixture& fixture() {
  static Fixture* const instance = new Fixture;
  return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixture& f = fixture();
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (int count = 0; count < kMaxRequests && !rest.empty(); ++count) {
    http::request_parser<http::string_body> parser;
    parser.eager(true);
    parser.body_limit(kBodyLimit);
    parser.header_limit(kHeaderLimit);
    beast::error_code error;
    const std::size_t used = parser.put(boost::asio::buffer(rest.data(), rest.size()), error);
    if (error == http::error::need_more) {
      break;
    }
    if (!error && !parser.is_done()) {
      parser.put_eof(error);
    }
    if (error || !parser.is_done()) {
      // The connection answers 400 or 413 and closes without reaching the routes.
      break;
    }
    rest.remove_prefix(used);
    auto& request = parser.get();
    const std::string target(request.target());
    // Time moves on by a tick per request, within the tokens' lifetime.
    f.offset = std::fmod(f.offset + 5, 6 * 24 * 3600.0);
    f.call({std::string(request.method_string()), target.substr(0, target.find('?')),
            f.authorization(std::string(request[http::field::authorization])),
            std::move(request.body())});
    if (!request.keep_alive()) {
      break;
    }
  }
  // Items are the only rows that grow without bound; each input starts without any.
  f.side.run("DELETE FROM items");
  f.renewUncreated();
  return 0;
}
