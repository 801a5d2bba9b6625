// The game server's request handling: the input is the byte stream of one connection, parsed
// into requests by the connection's own reader (start line, headers, chunked framing and
// trailers, with their limits) and handed to the routes in-process the way a connection hands
// them. The stream is parsed twice, as it comes in one read and a few bytes at a time, and
// both must give the same requests. Beast may see a fault of a start line or header only once
// the header's end is in, so where one parse refuses, the other may still wait for more. Two
// accounts are prepared once, one with a character and one without; "@created" and "@uncreated" in
// an Authorization header stand for their tokens, so that the token routes are reached past the
// authentication. A reply must be a JSON answer with a status the routes give; a 500 means a
// handler threw or the storage failed, neither of which bad input may cause.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzFailure.h"
#include "FuzzFolder.h"
#include "common/AsioBeast.h"
#include "common/metrics/MetricRegistry.h"
#include "game/Credentials.h"
#include "game/GameRoutes.h"
#include "game/RequestReader.h"
#include "game/RouteReply.h"
#include "game/RouteRequest.h"
#include "game/ServerSettings.h"
#include "game/store/Database.h"
#include "rules/LowestRoll.h"

namespace {

constexpr double kStart = 1'800'000'000;

namespace beast = boost::beast;
namespace http = beast::http;

// Requests after these many on one connection are left unread.
constexpr std::size_t kMaxRequests = 4;

[[noreturn]] void fail(const RouteRequest& request, const RouteReply& reply, const char* why) {
  fuzzFailure(std::string(why) + ": " + request.method + " " + request.path + " -> " +
              std::to_string(reply.status) + " " + reply.body);
}

struct Fixture {
  std::atomic<double> offset{0};
  MetricRegistry metrics;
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
    routes = new GameRoutes(settings, metrics);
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

// The requests of one connection's bytes, read at most piece bytes at a time, and how they
// ended: with a refusal's status, waiting for the rest of a request, or neither.
struct Parsed {
  std::vector<RouteRequest> requests;
  int refusal = 0;
  bool waiting = false;
};

Parsed parse(std::string_view input, std::size_t piece) {
  RequestReader reader;
  Parsed parsed;
  while (parsed.requests.size() < kMaxRequests) {
    RequestReader::Outcome outcome = reader.parse();
    if (outcome == RequestReader::Outcome::needMore) {
      if (input.empty()) {
        parsed.waiting = true;
        break;
      }
      boost::asio::mutable_buffer space = reader.prepare();
      const std::size_t bytes = std::min({space.size(), piece, input.size()});
      std::memcpy(space.data(), input.data(), bytes);
      reader.commit(bytes);
      input.remove_prefix(bytes);
      continue;
    }
    if (outcome == RequestReader::Outcome::refused) {
      parsed.refusal = reader.refusal();
      break;
    }
    auto& request = reader.request();
    const std::string target(request.target());
    parsed.requests.push_back(
        {std::string(request.method_string()), target.substr(0, target.find('?')),
         std::string(request[http::field::authorization]), std::move(request.body())});
    if (!request.keep_alive()) {
      break;
    }
    reader.next();
  }
  return parsed;
}

bool same(const RouteRequest& a, const RouteRequest& b) {
  return a.method == b.method && a.path == b.path && a.authorization == b.authorization &&
         a.body == b.body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixture& f = fixture();
  const std::string_view stream(reinterpret_cast<const char*>(data), size);
  Parsed whole = parse(stream, stream.size());
  const Parsed dripped = parse(stream, 1 + size % 13);
  const bool wholeStopped = whole.refusal != 0 || whole.waiting;
  const bool drippedStopped = dripped.refusal != 0 || dripped.waiting;
  if (wholeStopped != drippedStopped || whole.requests.size() != dripped.requests.size() ||
      !std::equal(whole.requests.begin(), whole.requests.end(), dripped.requests.begin(), same)) {
    fuzzFailure("the requests depend on how the bytes arrive");
  }
  for (int refusal : {whole.refusal, dripped.refusal}) {
    if (refusal != 0 && refusal != 400 && refusal != 413) {
      fuzzFailure("refused with " + std::to_string(refusal));
    }
  }
  for (RouteRequest& request : whole.requests) {
    // Time moves on by a tick per request, within the tokens' lifetime.
    f.offset = std::fmod(f.offset + 5, 6 * 24 * 3600.0);
    request.authorization = f.authorization(request.authorization);
    f.call(request);
  }
  // Items are the only rows that grow without bound; each input starts without any.
  f.side.run("DELETE FROM items");
  f.renewUncreated();
  return 0;
}
