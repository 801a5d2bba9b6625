#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <pqxx/pqxx>

#include "game/store/GameStore.h"
#include "game/store/StoreMetrics.h"

// The game's store on a PostgreSQL server that many server processes may share: each step is
// one transaction that locks the rows its rule reads, so the rule holds across processes, and
// nothing that may change in the database is kept in memory. Connections come from a small
// pool, each used by one thread at a time; submitted work runs on threads of the store's
// own, and each commit waits for the server's flush (PostgreSQL batches concurrent flushes).
class PostgresStore : public GameStore {
 public:
  PostgresStore(std::string address, MetricRegistry& metrics)
      : address_(std::move(address)), metrics_(metrics, "postgresql") {}
  ~PostgresStore() override;

  bool open(std::string& error) override;
  void submit(std::function<void()> work, std::function<void(bool kept)> done) override;
  void stop() override;
  std::size_t cachedTokens() override { return 0; }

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
  // Runs step in a transaction on a pooled connection; whatever it returns, or nothing when the
  // database failed (a lost connection is opened again for the next step). A step that was to
  // commit and failed marks the submitted work it runs in as not kept.
  template <typename Step>
  auto transact(const Step& step) -> std::optional<decltype(step(std::declval<pqxx::work&>()))>;
  std::unique_ptr<pqxx::connection> connect();
  std::unique_ptr<pqxx::connection> lease();
  void giveBack(std::unique_ptr<pqxx::connection> connection);
  void serve();

  std::string address_;
  StoreMetrics metrics_;

  std::mutex poolMutex_;
  std::condition_variable poolFree_;
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
  int opened_ = 0;

  struct Job {
    std::function<void()> work;
    std::function<void(bool kept)> done;
  };
  std::mutex jobsMutex_;
  std::condition_variable jobsReady_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};
