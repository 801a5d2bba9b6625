/*
 * Turns game steps into PostgreSQL transactions and runs submitted work on a set of threads. Every
 * step is a lambda handed to transact, which leases a connection, opens a transaction, runs the
 * lambda and returns the connection. A step that writes must call commit itself; leaving without
 * it rolls back, which is how refused changes are dropped. Workers take jobs from one queue and
 * learn through a thread-local flag whether a step inside the job failed. open must succeed before
 * queued work runs, and stop drains the queue before joining the threads.
 */
#include "game/store/PostgresStore.h"

#include "game/TimeText.h"
#include "game/rules/CharacterRules.h"
#include "game/store/AttributeText.h"
#include "game/store/PostgresSchema.h"
#include "game/store/RankingSql.h"

namespace {

// Connections per process and threads that run submitted work: the threads leave a few
// connections for the reads made elsewhere. A worker spends most of its time waiting for its
// commit to reach the disk, so with 4 of them one server got through only a fifth of the commits
// PostgreSQL makes (its group commit flushes the waiting ones together); with 16 one server
// reaches PostgreSQL's own ceiling. Four servers at 20 stay inside PostgreSQL's default
// max_connections of 100.
constexpr int kConnections = 20;
constexpr int kWorkers = 16;

// Set while a worker runs submitted work: whether a step in it failed to keep its change.
thread_local bool* workFailed = nullptr;

// Empty text is stored as NULL, and readCharacter's COALESCE turns it back into empty text. The
// ranking query leaves out NULL names, and NULL keys do not collide under a default unique
// constraint, so many characters can be nameless. The pointer borrows from text, which must
// outlive the query call.
const char* orNull(const std::string& text) {
  return text.empty() ? nullptr : text.c_str();
}

// readCharacter picks these columns by position, so a new column goes at the end or shifts its
// indexes. The username comes from the joined account and is not written back by saveCharacter.
const std::string kCharacterColumns =
    "SELECT COALESCE(c.nick_name, ''), c.level_name, c.tz, c.register_finish, c.level, "
    "c.absorb_exp, c.has_exp, c.allow_point, c.ad_count, c.ad_times, c.ad_day, c.random_min, "
    "c.attributes, c.last_seen, c.create_time, c.update_time, c.login_date, a.username, "
    "COALESCE(c.nick_key, ''), c.loot_tokens, c.loot_at "
    "FROM characters c JOIN accounts a ON a.id = c.account_id WHERE c.account_id = $1";

// The account's character, its row locked until the transaction ends when lock is set.
std::optional<Character> readCharacter(pqxx::work& work, std::int64_t account, bool lock) {
  // OF c locks the character's row alone; a plain FOR UPDATE would lock the joined account row
  // too.
  pqxx::result found =
      work.exec_params(kCharacterColumns + (lock ? " FOR UPDATE OF c" : ""), account);
  if (found.empty()) {
    return std::nullopt;
  }
  const pqxx::row& row = found[0];
  Character c;
  c.userId = account;
  c.nickName = row[0].as<std::string>();
  c.levelName = row[1].as<std::string>();
  c.tz = row[2].as<std::string>();
  c.registerFinish = row[3].as<std::string>();
  c.level = row[4].as<int>();
  c.absorbExp = row[5].as<int>();
  c.hasExp = row[6].as<std::int64_t>();
  c.allowPoint = row[7].as<int>();
  c.adCount = row[8].as<int>();
  c.adTimes = row[9].as<int>();
  c.adDay = row[10].as<std::string>();
  c.randomMin = row[11].as<int>();
  c.attributes = attributesOf(row[12].as<std::string>());
  c.lastSeen = row[13].as<double>();
  c.createTime = row[14].as<std::string>();
  c.updateTime = row[15].as<std::string>();
  c.loginDate = row[16].as<std::string>();
  c.userName = row[17].as<std::string>();
  c.nickKey = row[18].as<std::string>();
  c.loot = {row[19].as<double>(), row[20].as<double>()};
  return c;
}

// Writes back the whole row, not just what changed, so the character must come from a locked read
// in the same transaction; otherwise a concurrent change would be overwritten. The row is chosen
// by c.userId, which a rule must therefore leave alone.
void saveCharacter(pqxx::work& work, const Character& c) {
  work.exec_params0(
      "UPDATE characters SET nick_name = $1, level_name = $2, tz = $3, register_finish = $4, "
      "level = $5, absorb_exp = $6, has_exp = $7, allow_point = $8, ad_count = $9, "
      "ad_times = $10, ad_day = $11, random_min = $12, attributes = $13, last_seen = $14, "
      "create_time = $15, update_time = $16, login_date = $17, nick_key = $18, "
      "loot_tokens = $19, loot_at = $20 WHERE account_id = $21",
      orNull(c.nickName), c.levelName, c.tz, c.registerFinish, c.level, c.absorbExp, c.hasExp,
      c.allowPoint, c.adCount, c.adTimes, c.adDay, c.randomMin, attributesText(c.attributes),
      c.lastSeen, c.createTime, c.updateTime, c.loginDate, orNull(c.nickKey), c.loot.tokens,
      c.loot.at, c.userId);
}

}  // namespace

// Joins the workers before the members they use are destroyed. After an explicit stop this finds
// no threads and does nothing more.
PostgresStore::~PostgresStore() {
  stop();
}

bool PostgresStore::open(std::string& error) {
  try {
    // The schema is migrated before any worker starts, so no submitted step meets an older
    // version.
    auto connection = connect();
    if (!migratePostgres(*connection, error)) {
      return false;
    }
    giveBack(std::move(connection));
  } catch (const std::exception& failure) {
    error = std::string("database: ") + failure.what();
    return false;
  }
  std::lock_guard lock(jobsMutex_);
  // Cleared before the threads start, or a store opened again after stop would have workers that
  // leave as soon as the queue is empty.
  stopping_ = false;
  for (int i = 0; i < kWorkers; ++i) {
    workers_.emplace_back([this] { serve(); });
  }
  return true;
}

// Jobs start in the order queued but run side by side, so they may finish in another order. Work
// queued before open waits for the workers.
void PostgresStore::submit(std::function<void()> work, std::function<void(bool kept)> done) {
  {
    std::lock_guard lock(jobsMutex_);
    jobs_.push_back({std::move(work), std::move(done)});
  }
  jobsReady_.notify_one();
}

// Must not be called from submitted work or its done callback: the worker would be joining itself.
void PostgresStore::stop() {
  {
    std::lock_guard lock(jobsMutex_);
    stopping_ = true;
  }
  jobsReady_.notify_all();
  for (std::thread& worker : workers_) {
    worker.join();
  }
  workers_.clear();
}

void PostgresStore::serve() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(jobsMutex_);
      jobsReady_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      // The wait ends with an empty queue only when stopping, so jobs still queued at stop are run
      // first.
      if (jobs_.empty()) {
        return;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // One failed step in the job is enough to set this, and a later step that succeeds does not
    // clear it.
    bool failed = false;
    workFailed = &failed;
    job.work();
    // Cleared before done runs, so that a step made from the callback cannot mark this finished
    // job as failed.
    workFailed = nullptr;
    // Each request's work commits on its own: PostgreSQL itself batches the flushes of
    // concurrent commits.
    metrics_.committed(1, !failed);
    job.done(!failed);
  }
}

// The setting belongs to the session, so it stays with the connection through its time in the
// pool. It is made outside a transaction block, where no later rollback can undo it.
std::unique_ptr<pqxx::connection> PostgresStore::connect() {
  auto connection = std::make_unique<pqxx::connection>(address_);
  // A reply that reports a change leaves only once the change is on the server's disk.
  pqxx::nontransaction(*connection).exec0("SET synchronous_commit = on");
  return connection;
}

std::unique_ptr<pqxx::connection> PostgresStore::lease() {
  {
    std::unique_lock lock(poolMutex_);
    poolFree_.wait(lock, [&] { return !idle_.empty() || opened_ < kConnections; });
    if (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      return connection;
    }
    // The place is counted under the lock but the connection is made after releasing it, so a slow
    // connect does not hold up threads returning or taking others.
    ++opened_;
  }
  try {
    return connect();
  } catch (...) {
    // Gives up the place counted above: if opened_ went from 5 to 6, it returns to 5 and a waiting
    // thread may try.
    giveBack(nullptr);
    throw;
  }
}

void PostgresStore::giveBack(std::unique_ptr<pqxx::connection> connection) {
  {
    std::lock_guard lock(poolMutex_);
    // A null or closed connection only lowers the count. Either way one waiter can go on, with the
    // idle connection or with the freed place.
    if (connection && connection->is_open()) {
      idle_.push_back(std::move(connection));
    } else {
      --opened_;
    }
  }
  poolFree_.notify_one();
}

// The result has two layers when the step itself returns an optional: the outer one is empty when
// the database failed, the inner one when the step found nothing. Exceptions from a rule run
// inside the step count as failures too.
template <typename Step>
auto PostgresStore::transact(const Step& step)
    -> std::optional<decltype(step(std::declval<pqxx::work&>()))> {
  std::unique_ptr<pqxx::connection> connection;
  try {
    connection = lease();
    std::optional<decltype(step(std::declval<pqxx::work&>()))> result;
    {
      // The inner scope ends the transaction, rolling back if the step did not commit, before the
      // connection goes back to the pool for another thread.
      pqxx::work work(*connection);
      result = step(work);
    }
    giveBack(std::move(connection));
    metrics_.transaction(true);
    return result;
  } catch (const std::exception&) {
    metrics_.transaction(false);
    // Null when lease itself threw; it has then already corrected the count, and lowering it again
    // would count one place twice.
    if (connection) {
      // A connection in an unknown state is not used again.
      std::lock_guard lock(poolMutex_);
      --opened_;
      poolFree_.notify_one();
    }
    // Null on threads that are not running submitted work, such as those making reads.
    if (workFailed) {
      *workFailed = true;
    }
    return std::nullopt;
  }
}

std::optional<std::int64_t> PostgresStore::accountOf(const std::string& tokenHash, double at) {
  return transact([&](pqxx::work& work) -> std::int64_t {
    // A token expiring at 100 is already refused at 100, matching the <= with which openSession
    // deletes expired ones. An unknown token gives 0, while an empty optional means the query
    // failed.
    pqxx::result found = work.exec_params(
        "SELECT account_id FROM tokens WHERE hash = $1 AND expires_at > $2", tokenHash, at);
    return found.empty() ? 0 : found[0][0].as<std::int64_t>();
  });
}

std::optional<bool> PostgresStore::addAccount(const std::string& username,
                                              const std::string& passwordHash, double at) {
  return transact([&](pqxx::work& work) {
    // A taken name yields no row instead of an error, so it can be answered with false; a unique
    // violation would have ended in transact as a storage failure.
    pqxx::result added = work.exec_params(
        "INSERT INTO accounts (username, password_hash, created_at) VALUES ($1, $2, $3) "
        "ON CONFLICT (username) DO NOTHING RETURNING id",
        username, passwordHash, at);
    if (added.empty()) {
      return false;
    }
    // In the same transaction as the account, so this step cannot leave an account without its
    // character.
    work.exec_params0("INSERT INTO characters (account_id, create_time) VALUES ($1, $2)",
                      added[0][0].as<std::int64_t>(), timeText(at));
    work.commit();
    return true;
  });
}

std::optional<GameStore::LoginAttempt> PostgresStore::countLoginAttempt(
    const std::string& username, const std::string& client, double at,
    const AccountRules::LoginGuard& guard) {
  const double windowStart = at - guard.windowSeconds;
  return transact([&](pqxx::work& work) {
    // Old rows go by whoever passes; rows another login holds are left for the next one.
    work.exec_params0(
        "DELETE FROM login_guard WHERE (username, address) IN (SELECT username, address "
        "FROM login_guard WHERE last_at <= $1 FOR UPDATE SKIP LOCKED)",
        windowStart);
    // The count and its check are one statement, so that parallel guesses cannot all pass a
    // check made before any of them failed; a row older than the window counts afresh.
    LoginAttempt attempt;
    // No returned row means refused. With 5 attempts per 60 seconds, the fifth is admitted and a
    // sixth within the window fails the WHERE. A refusal leaves last_at alone, so it does not
    // prolong the wait: if the last counted attempt was at 1000, one at 1060 has windowStart 1000
    // and starts again at 1. The CASE matters when the delete above skipped a locked old row.
    attempt.admitted = !work.exec_params(
                                "INSERT INTO login_guard (username, address, attempts, last_at) "
                                "VALUES ($1, $2, 1, $3) ON CONFLICT (username, address) DO UPDATE "
                                "SET attempts = CASE WHEN login_guard.last_at <= $4 THEN 1 "
                                "ELSE login_guard.attempts + 1 END, last_at = excluded.last_at "
                                "WHERE login_guard.attempts < $5 OR login_guard.last_at <= $4 "
                                "RETURNING attempts",
                                username, client, at, windowStart, guard.attempts)
                            .empty();
    pqxx::result account =
        work.exec_params("SELECT id, password_hash FROM accounts WHERE username = $1", username);
    // An unknown name keeps account 0 and an empty hash, yet its attempt was counted like any
    // other.
    if (!account.empty()) {
      attempt.account = account[0][0].as<std::int64_t>();
      attempt.passwordHash = account[0][1].as<std::string>();
    }
    // Commits on refusal as well, and before the password is checked by the caller, so the count
    // stands whatever follows.
    work.commit();
    return attempt;
  });
}

bool PostgresStore::openSession(const std::string& username, const std::string& client,
                                std::int64_t account, const std::string& tokenHash,
                                double expiresAt, double at) {
  return transact([&](pqxx::work& work) {
           // Logins of one account take turns on its character's row.
           work.exec_params("SELECT 1 FROM characters WHERE account_id = $1 FOR UPDATE", account);
           work.exec_params0("DELETE FROM login_guard WHERE username = $1 AND address = $2",
                             username, client);
           // Only expired tokens go, so the account's other live sessions stay logged in.
           work.exec_params0("DELETE FROM tokens WHERE account_id = $1 AND expires_at <= $2",
                             account, at);
           work.exec_params0(
               "INSERT INTO tokens (hash, account_id, expires_at) VALUES ($1, $2, $3)", tokenHash,
               account, expiresAt);
           work.exec_params0("UPDATE characters SET login_date = $1 WHERE account_id = $2",
                             timeText(at), account);
           work.commit();
           return true;
         })
      .value_or(false);
}

std::optional<Character> PostgresStore::character(std::int64_t account) {
  auto found = transact([&](pqxx::work& work) { return readCharacter(work, account, false); });
  // An account without a character and a failed database both come out as nothing here.
  return found ? *found : std::nullopt;
}

std::optional<Verdict> PostgresStore::changeCharacter(std::int64_t account,
                                                      const CharacterRule& rule) {
  auto verdict = transact([&](pqxx::work& work) -> std::optional<Verdict> {
    // The lock makes a concurrent change to this character wait, then read what this one
    // committed.
    auto character = readCharacter(work, account, true);
    if (!character) {
      return std::nullopt;
    }
    // The rule runs while the row is locked and a connection is held. It must not start another
    // changing step on the same account, which would use a second connection and wait for this
    // one's lock.
    Verdict decided = rule(*character);
    if (!decided.accepted()) {
      return decided;
    }
    // Caught here, inside the step, so a taken name is a normal verdict: the connection returns to
    // the pool and the submitted work is not marked failed. PostgreSQL has aborted the transaction
    // by then, so nothing more may be run in it.
    try {
      saveCharacter(work, *character);
    } catch (const pqxx::unique_violation&) {
      // Another character holds the name's key: nothing of this change is kept.
      return CharacterRules::kNameTaken;
    }
    work.commit();
    return decided;
  });
  return verdict ? *verdict : std::nullopt;
}

std::optional<Verdict> PostgresStore::addItem(std::int64_t account, const std::string& fields,
                                              const LootRule& rule) {
  auto verdict = transact([&](pqxx::work& work) -> std::optional<Verdict> {
    auto character = readCharacter(work, account, true);
    if (!character) {
      return std::nullopt;
    }
    // Counted after the character's row is locked, so two additions cannot both see the same
    // number. With 99 items held, the second waits for the first and then counts 100.
    std::int64_t held =
        work.exec_params1("SELECT COUNT(*) FROM items WHERE account_id = $1", account)[0]
            .as<std::int64_t>();
    Verdict decided = rule(*character, held);
    if (!decided.accepted()) {
      return decided;
    }
    work.exec_params0("INSERT INTO items (account_id, equip, fields) VALUES ($1, '0', $2)", account,
                      fields);
    saveCharacter(work, *character);
    work.commit();
    return decided;
  });
  return verdict ? *verdict : std::nullopt;
}

std::optional<Verdict> PostgresStore::changeItem(std::int64_t id, const ItemRule& rule) {
  return transact([&](pqxx::work& work) {
    // The query does not filter by account, so checking the owner is left to the rule, which gets
    // the account in the item or an empty optional for an unknown id.
    pqxx::result found = work.exec_params(
        "SELECT account_id, equip, COALESCE(fields::json ->> 'itemId', '') FROM items "
        "WHERE id = $1 FOR UPDATE",
        id);
    std::optional<StoredItem> item;
    if (!found.empty()) {
      // Only the itemId is taken out of the JSON; the last member, the full fields text, stays
      // empty.
      item = StoredItem{id,
                        found[0][0].as<std::int64_t>(),
                        found[0][1].as<std::string>(),
                        found[0][2].as<std::string>(),
                        {}};
    }
    ItemRules::Change change = rule(item);
    if (!change.verdict.accepted()) {
      return change.verdict;
    }
    // An accepted change with another act writes nothing to the item.
    if (change.act == ItemRules::Change::Act::remove) {
      work.exec_params0("DELETE FROM items WHERE id = $1", id);
    } else if (change.act == ItemRules::Change::Act::wear) {
      work.exec_params0("UPDATE items SET equip = $1 WHERE id = $2", change.equip, id);
    }
    work.commit();
    return change.verdict;
  });
}

std::optional<std::vector<StoredItem>> PostgresStore::items(std::int64_t account) {
  return transact([&](pqxx::work& work) {
    std::vector<StoredItem> items;
    for (const pqxx::row& row : work.exec_params(
             "SELECT id, equip, fields FROM items WHERE account_id = $1 ORDER BY id", account)) {
      // The reverse of changeItem: the full fields text is filled and the separate itemId is left
      // empty.
      items.push_back({row[0].as<std::int64_t>(),
                       account,
                       row[1].as<std::string>(),
                       {},
                       row[2].as<std::string>()});
    }
    return items;
  });
}

std::optional<std::vector<RankingRules::Entry>> PostgresStore::ranking(
    const RankingRules::Query& query) {
  return transact([&](pqxx::work& work) {
    // Only the level list contains $1; PostgreSQL rejects a parameter the statement has no place
    // for, so the other orders run without one.
    const pqxx::result found = query.order == RankingRules::Query::Order::level
                                   ? work.exec_params(rankingSql(query, "$1"), query.level)
                                   : work.exec(rankingSql(query, "$1"));
    std::vector<RankingRules::Entry> list;
    for (const pqxx::row& row : found) {
      // Positions follow the column list in rankingSql. The name can be read as a plain string
      // because that query leaves out NULL names.
      list.push_back({row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<std::int64_t>(),
                      row[3].as<std::int64_t>(), row[4].as<std::int64_t>(),
                      row[5].as<std::int64_t>(), row[6].as<std::string>()});
    }
    return list;
  });
}
