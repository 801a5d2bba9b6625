#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "game/store/CommitQueue.h"
#include "game/store/Database.h"
#include "game/store/GameStore.h"
#include "game/store/StoreMetrics.h"

// The game's store in one SQLite file: each step is a transaction, which inside the commit
// thread's batch is a savepoint of the batch's one transaction, so a batch costs one flush.
class SqliteStore : public GameStore {
 public:
  SqliteStore(std::string path, MetricRegistry& metrics)
      : path_(std::move(path)), metrics_(metrics, "sqlite") {}

  bool open(std::string& error) override;
  void submit(std::function<void()> work, std::function<void(bool kept)> done) override;
  void stop() override;
  std::size_t cachedTokens() override;

  std::optional<std::int64_t> accountOf(const std::string& tokenHash, double at) override;
  std::optional<bool> addAccount(const std::string& username, const std::string& passwordHash,
                                 double at) override;
  std::optional<LoginAttempt> countLoginAttempt(const std::string& username,
                                                const std::string& client, double at,
                                                const AccountRules::LoginGuard& guard) override;
  bool openSession(const std::string& username, const std::string& client, std::int64_t account,
                   const std::string& tokenHash, double expiresAt, double at) override;

  std::optional<Character> character(std::int64_t account) override;
  std::optional<Verdict> changeCharacter(std::int64_t account, const CharacterRule& rule) override;
  std::optional<Verdict> addItem(std::int64_t account, const std::string& fields,
                                 const LootRule& rule) override;
  std::optional<Verdict> changeItem(std::int64_t id, const ItemRule& rule) override;
  std::optional<std::vector<StoredItem>> items(std::int64_t account) override;
  std::optional<std::vector<RankingRules::Entry>> ranking(
      const RankingRules::Query& query) override;

 private:
  // Runs work in one transaction, kept when work returns true; whether it was kept. The copies
  // in memory are dropped when work threw or its changes could not be kept. lastWriteOnly as
  // for Database::transaction.
  bool transact(const std::function<bool()>& work, bool lastWriteOnly = false);
  // A rule's verdict, set by a step's work: nothing when it accepted and was not kept.
  static std::optional<Verdict> keptOrNothing(std::optional<Verdict> verdict, bool kept);
  // Inside a transaction: the character, from memory when it has been read before.
  std::optional<Character> loadCharacter(std::int64_t account);
  std::optional<Character> readCharacter(std::int64_t account);
  // Stores the character and keeps it in memory.
  bool saveCharacter(Character character);
  // Drops the in-memory copies, which may then be ahead of what the database kept.
  void forgetCached();

  std::string path_;
  Database db_;
  StoreMetrics metrics_;
  CommitQueue commits_{db_, metrics_};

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
};
