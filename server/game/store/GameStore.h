#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/Character.h"
#include "game/StoredItem.h"
#include "game/rules/AccountRules.h"
#include "game/rules/ItemRules.h"
#include "game/rules/RankingRules.h"
#include "game/rules/Verdict.h"

class MetricRegistry;

// Where the game keeps accounts, tokens, characters and items. Every step that a limit depends
// on is one atomic step here: it reads the stored state, lets a rule decide and writes what the
// rule produced, with no other request's change in between. Steps that change something run on
// the commit thread (inside submit's work), so that one flush keeps a batch of them; reads may
// run anywhere. A step answers nothing (an empty optional, or false) when the storage failed.
class GameStore {
 public:
  // The store a database setting names: a PostgreSQL server by its postgresql:// (or
  // postgres://) address, else the SQLite file at that path; it counts its commits in metrics.
  static std::unique_ptr<GameStore> of(const std::string& database, MetricRegistry& metrics);
  // The kind and place of that store, for the logs: "sqlite PATH" or "postgresql HOST:PORT/DB",
  // never the user, password or parameters of the address.
  static std::string describe(const std::string& database);

  virtual ~GameStore() = default;

  // Opens the storage, brings its schema up to date and starts the commit thread.
  virtual bool open(std::string& error) = 0;
  // Runs work on the commit thread in the next batch; done(kept) once the batch is durable, or
  // with false when it was not kept, and then the store has forgotten what it held in memory.
  virtual void submit(std::function<void()> work, std::function<void(bool kept)> done) = 0;
  // Finishes the batches queued so far, then stops the commit thread.
  virtual void stop() = 0;
  // How many tokens are held in memory, to watch that the copy stays bounded.
  virtual std::size_t cachedTokens() = 0;

  // The account of a token by its hash: 0 when it is unknown or expired at `at`.
  virtual std::optional<std::int64_t> accountOf(const std::string& tokenHash, double at) = 0;
  // A new account with its empty character; false when the name is taken (one account per name).
  virtual std::optional<bool> addAccount(const std::string& username,
                                         const std::string& passwordHash, double at) = 0;
  // A login attempt at a name from a client: counted unless the client already made
  // guard.attempts within the window (then it is not admitted), and the account it would open
  // (0 for an unknown name) with its password's hash.
  struct LoginAttempt {
    bool admitted = false;
    std::int64_t account = 0;
    std::string passwordHash;
  };
  virtual std::optional<LoginAttempt> countLoginAttempt(const std::string& username,
                                                        const std::string& client, double at,
                                                        const AccountRules::LoginGuard& guard) = 0;
  // A good login: clears the client's attempts at the name, keeps the new token (dropping the
  // account's expired ones) and stamps the login date.
  virtual bool openSession(const std::string& username, const std::string& client,
                           std::int64_t account, const std::string& tokenHash, double expiresAt,
                           double at) = 0;

  // The account's character as stored.
  virtual std::optional<Character> character(std::int64_t account) = 0;
  // Loads the account's character, lets rule decide and stores the changed character when the
  // verdict accepts it. A change that gives the character a name whose key another character
  // holds is not stored and answers CharacterRules::kNameTaken.
  using CharacterRule = std::function<Verdict(Character&)>;
  virtual std::optional<Verdict> changeCharacter(std::int64_t account,
                                                 const CharacterRule& rule) = 0;
  // The same with the number of items the account holds; when the verdict accepts, the item of
  // these fields (a JSON object) is added to the bag beside the changed character.
  using LootRule = std::function<Verdict(Character&, std::int64_t held)>;
  virtual std::optional<Verdict> addItem(std::int64_t account, const std::string& fields,
                                         const LootRule& rule) = 0;
  // Loads the item of this id (none when there is no such item), lets rule decide and does what
  // it says.
  using ItemRule = std::function<ItemRules::Change(const std::optional<StoredItem>&)>;
  virtual std::optional<Verdict> changeItem(std::int64_t id, const ItemRule& rule) = 0;
  // The account's bag, oldest first.
  virtual std::optional<std::vector<StoredItem>> items(std::int64_t account) = 0;
  // A ranking list, at most RankingRules::kLength long.
  virtual std::optional<std::vector<RankingRules::Entry>> ranking(
      const RankingRules::Query& query) = 0;
};
