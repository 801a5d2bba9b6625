#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "game/AddressLimiter.h"
#include "game/Character.h"
#include "game/CommitQueue.h"
#include "game/Database.h"
#include "game/HashPool.h"
#include "game/RouteReply.h"
#include "game/RuleBook.h"
#include "game/ServerSettings.h"

struct RouteRequest;

// Every route of the game: accounts, the character, rankings, ads and items. The bearer token
// alone decides whose data a call reads or changes; the server keeps the authoritative values
// and answers rule refusals with HTTP 200 and a code other than 200.
class GameRoutes {
 public:
  explicit GameRoutes(ServerSettings settings);

  // Reads the game data and opens the database, bringing its schema up to date.
  bool open(std::string& error);
  // The reply to a request, built when called: the JSON text is made by whoever sends it, so
  // that the commit thread spends its time on storage only.
  using Rendering = std::function<RouteReply()>;

  // Answers a request through done, from any thread: for routes that use the database on the
  // commit thread once the batch holding the request's changes is on disk, for the accounts
  // (whose password hashing would hold up a batch) on the hashing pool, for the rest on the
  // calling thread.
  void handleAsync(const RouteRequest& request, std::function<void(Rendering)> done);
  // Answers what is queued and stops the commit thread.
  void drain();
  // How many tokens are held in memory, to watch that the copy stays bounded.
  std::size_t cachedTokens();

 private:
  using Json = nlohmann::json;
  // A handler's answer; when `shown` is set, its public record becomes the reply's "data", and
  // when `data` is set, that JSON text does as it is.
  struct Answer {
    Answer(Json body) : body(std::move(body)) {}
    Json body;
    std::optional<Character> shown;
    std::optional<std::string> data;
  };
  using Reply = std::optional<Answer>;  // nothing: the storage failed
  using Handler = Reply (GameRoutes::*)(std::int64_t account, const Json& body);

  struct Route;
  struct Prepared {
    const Route* route = nullptr;
    bool needsToken = false;
    std::string tokenHash;
    Json body = Json::object();
    std::optional<RouteReply> early;  // the answer when the request never reaches a handler
  };
  static const Route* findRoute(const std::string& path);
  Prepared prepare(const RouteRequest& request) const;
  Rendering execute(const Prepared& prepared);
  // Runs a handler; a fault or a failed storage becomes a 500 reply.
  Rendering settle(const std::function<Reply()>& handle);
  // Registration or login for a client whose limits allowed it to reach the hashing.
  Rendering executeAccount(const Prepared& prepared, const std::string& client);
  RouteReply render(Answer answer) const;

  double now() const;
  std::optional<std::int64_t> accountOf(const std::string& tokenHash);
  std::optional<Character> loadCharacter(std::int64_t account);
  std::optional<Character> readCharacter(std::int64_t account);
  bool saveCharacter(const Character& character);
  Json personJson(const Character& character) const;
  // Runs work in one transaction; work fills the reply and says whether to keep its changes.
  Reply atomically(const std::function<bool(Json& reply)>& work);
  // Drops the in-memory copies, which may then be ahead of what the database kept.
  void forgetCached();
  // Loads the caller's created character, lets change decide, stores it when change says so.
  Reply withCharacter(std::int64_t account,
                      const std::function<bool(Character& character, Json& reply)>& change);

  Reply registerAccount(const Json& body);
  Reply login(const std::string& client, const Json& body);
  // From the hashing threads: runs work in the commit thread's next batch and waits until the
  // batch is on disk, so that the small writes of logins share its flush instead of each paying
  // one. False when work failed or the batch was not kept.
  bool inBatch(const std::function<bool()>& work);
  // atomically() in the next batch.
  Reply atomicallyInBatch(const std::function<bool(Json& reply)>& work);
  Reply gameInfo(std::int64_t account, const Json& body);
  Reply editGame(std::int64_t account, const Json& body);
  Reply sumExp(std::int64_t account, const Json& body);
  Reply addPoint(std::int64_t account, const Json& body);
  Reply offUpLine(std::int64_t account, const Json& body);
  Reply rank(std::int64_t account, const Json& body);
  Reply rankSeed(std::int64_t account, const Json& body);
  Reply adRecord(std::int64_t account, const Json& body);
  Reply removeByUser(std::int64_t account, const Json& body);
  Reply insertItem(std::int64_t account, const Json& body);
  Reply searchItemById(std::int64_t account, const Json& body);
  Reply updateItem(std::int64_t account, const Json& body);
  Reply deleteItem(std::int64_t account, const Json& body);
  Reply health(std::int64_t account, const Json& body);

  ServerSettings settings_;
  RuleBook rules_;
  Database db_;
  CommitQueue commits_{db_};

  // Write-through copies of stored tokens and characters, so that a tick costs the commit thread
  // one UPDATE and no SELECT. They change only inside a transaction and are dropped whenever a
  // transaction or a batch fails to commit.
  struct KnownToken {
    std::int64_t account = 0;
    double expiresAt = 0;
  };
  std::mutex cacheMutex_;
  std::unordered_map<std::string, KnownToken> tokens_;
  std::unordered_map<std::int64_t, Character> characters_;

  HashPool hashing_;
  AddressLimiter registrations_;
  AddressLimiter loginFailures_;
};
