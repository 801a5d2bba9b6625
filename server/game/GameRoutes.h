#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/AddressLimiter.h"
#include "game/Character.h"
#include "game/HashPool.h"
#include "game/RequestOrder.h"
#include "game/RouteReply.h"
#include "game/ServerSettings.h"
#include "game/rules/Verdict.h"
#include "game/store/GameStore.h"
#include "rules/RuleBook.h"

class MetricRegistry;
struct RouteRequest;

// Every route of the game: accounts, the character, rankings, ads and items. The bearer token
// alone decides whose data a call reads or changes; the server keeps the authoritative values
// and answers rule refusals with HTTP 200 and a code other than 200. The routes read requests
// and write replies; the rules (game/rules) decide, and the store (game/store) keeps.
class GameRoutes {
 public:
  // The store counts its commits in metrics.
  GameRoutes(ServerSettings settings, MetricRegistry& metrics);
  // The paths of the route table.
  static std::vector<std::string> paths();

  // Reads the game data and opens the database, bringing its schema up to date.
  bool open(std::string& error);
  // The reply to a request, built when called: the JSON text is made by whoever sends it, so
  // that the commit thread spends its time on storage only.
  using Rendering = std::function<RouteReply()>;

  // A player's place in the line of the player's requests, taken when a request's header is in;
  // a turn given up (the request was refused or never came whole) passes on when it comes.
  class Turn {
   public:
    Turn() = default;
    Turn(GameRoutes& routes, RequestOrder::Place place)
        : routes_(&routes), place_(std::move(place)) {}
    Turn(Turn&& other) noexcept { *this = std::move(other); }
    Turn& operator=(Turn&& other) noexcept;
    ~Turn();
    // The place this turn holds, if any; the turn keeps it.
    const RequestOrder::Place* place() const;
    // The place, which the caller now answers for.
    std::optional<RequestOrder::Place> take();

   private:
    void giveUp();

    GameRoutes* routes_ = nullptr;
    std::optional<RequestOrder::Place> place_;
  };
  // The turn of a request with this Authorization header; none for one without a token.
  Turn arrive(const std::string& authorization);

  // Answers a request through done, from any thread: for routes that use the database on the
  // commit thread once the batch holding the request's changes is on disk, for the accounts
  // (whose password hashing would hold up a batch) on the hashing pool, for the rest on the
  // calling thread. A player's requests, and the logins and registrations of one name, run in
  // the order they are handed in, each after the one before it is answered.
  void handleAsync(const RouteRequest& request, std::function<void(Rendering)> done);
  // The same for a request whose turn its connection took with the header.
  void handleAsync(const RouteRequest& request, std::function<void(Rendering)> done, Turn turn);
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
  static const std::vector<Route>& routes();
  static const Route* findRoute(const std::string& path);
  static std::optional<std::string> tokenOf(const std::string& authorization);
  // tokenHash, when not empty, is the hash of the request's token, already made.
  Prepared prepare(const RouteRequest& request, std::string_view tokenHash) const;
  static void readBody(Prepared& prepared, const std::string& body);
  // done, with a reply after whose rendering the next request of the line may start.
  std::function<void(Rendering)> leaving(RequestOrder::Place place,
                                         std::function<void(Rendering)> done);
  // Runs a prepared request on the hashing pool, the commit thread or at once.
  void dispatch(const std::shared_ptr<Prepared>& prepared, const std::string& address,
                const std::function<void(Rendering)>& done);
  Rendering execute(const Prepared& prepared);
  // Runs a handler; a fault or a failed storage becomes a 500 reply.
  Rendering settle(const std::function<Reply()>& handle);
  // Registration or login for a client whose limits allowed it to reach the hashing.
  Rendering executeAccount(const Prepared& prepared, const std::string& client);
  RouteReply render(Answer answer) const;

  double now() const;
  // A character's public record, field by field, as personJson and personText give it.
  using Field = std::pair<std::string, Json>;
  std::vector<Field> personFields(const Character& character) const;
  Json personJson(const Character& character) const;
  // The text of personJson(character), made without building the object.
  std::string personText(const Character& character) const;
  static Json replyOf(const Verdict& verdict);
  // A store step's verdict as the reply; nothing when the storage failed.
  static Reply answered(const std::optional<Verdict>& verdict);
  // Lets change decide over the caller's created character, as of today's ad allowance.
  Reply withCharacter(std::int64_t account, const std::function<Verdict(Character&)>& change);

  Reply registerAccount(const Json& body);
  Reply login(const std::string& client, const Json& body);
  // From the hashing threads: runs work in the commit thread's next batch and waits until the
  // batch is on disk, so that the small writes of logins share its flush instead of each paying
  // one. False when work failed or the batch was not kept.
  bool inBatch(const std::function<bool()>& work);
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
  std::unique_ptr<GameStore> store_;
  HashPool hashing_;
  AddressLimiter registrations_;
  AddressLimiter loginFailures_;
  RequestOrder order_;
};
