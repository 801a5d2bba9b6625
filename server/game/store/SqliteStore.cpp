/*
 * Carries out the store's steps as SQL on one SQLite database and keeps copies of the tokens and
 * characters it has met. Steps that change accounts, sessions, characters or items run their work
 * through transact, so what a rule decides on and what is then written belong to one transaction.
 * The copies may be ahead of the database until the commit, so a failed commit, or a failed batch
 * reported through submit, empties both maps. An empty optional reports a step that could not
 * answer or keep its changes, while a rule's refusal comes back as a value. open has to succeed
 * before the other steps are used.
 */
#include "game/store/SqliteStore.h"

#include <bitset>
#include <iterator>

#include "game/TimeText.h"
#include "game/rules/CharacterRules.h"
#include "game/store/AttributeText.h"
#include "game/store/RankingSql.h"
#include "game/store/SqliteSchema.h"

namespace {

// The nick name and its key both sit in unique columns. SQLite accepts many nulls there but only
// one empty text, so storing null lets any number of characters be without a name.
Database::Value orNull(const std::string& text) {
  return text.empty() ? Database::Value(nullptr) : Database::Value(text);
}

// A stored column of a character: whether two characters hold the same value there, and the
// value to store.
struct CharacterColumn {
  const char* name;
  // Compares the fields themselves, so unchanged attributes are recognised without being turned
  // into text first.
  bool (*same)(const Character&, const Character&);
  Database::Value (*value)(const Character&);
};

// With the member pointer as a template argument the lambdas capture nothing, which is what lets
// them convert to the plain function pointers of CharacterColumn.
template <auto field>
constexpr CharacterColumn column(const char* name) {
  return {name, [](const Character& a, const Character& b) { return a.*field == b.*field; },
          [](const Character& c) { return Database::Value(c.*field); }};
}

// A text column where the empty text is stored as null.
template <auto field>
constexpr CharacterColumn nullable(const char* name) {
  return {name, [](const Character& a, const Character& b) { return a.*field == b.*field; },
          [](const Character& c) { return orNull(c.*field); }};
}

// saveCharacter writes only what is listed here, so a new stored field needs an entry in this
// table as well as a place in readCharacter's SELECT. The account id and the user name are absent
// because the first is the row's key and the second belongs to the accounts table.
const CharacterColumn kCharacterColumns[] = {
    nullable<&Character::nickName>("nick_name"),
    column<&Character::levelName>("level_name"),
    column<&Character::tz>("tz"),
    column<&Character::registerFinish>("register_finish"),
    column<&Character::level>("level"),
    column<&Character::absorbExp>("absorb_exp"),
    column<&Character::hasExp>("has_exp"),
    column<&Character::allowPoint>("allow_point"),
    column<&Character::adCount>("ad_count"),
    column<&Character::adTimes>("ad_times"),
    column<&Character::adDay>("ad_day"),
    column<&Character::randomMin>("random_min"),
    {"attributes",
     [](const Character& a, const Character& b) { return a.attributes == b.attributes; },
     [](const Character& c) { return Database::Value(attributesText(c.attributes)); }},
    column<&Character::lastSeen>("last_seen"),
    column<&Character::createTime>("create_time"),
    column<&Character::updateTime>("update_time"),
    column<&Character::loginDate>("login_date"),
    nullable<&Character::nickKey>("nick_key"),
    {"loot_tokens",
     [](const Character& a, const Character& b) { return a.loot.tokens == b.loot.tokens; },
     [](const Character& c) { return Database::Value(c.loot.tokens); }},
    {"loot_at", [](const Character& a, const Character& b) { return a.loot.at == b.loot.at; },
     [](const Character& c) { return Database::Value(c.loot.at); }},
};

}  // namespace

// The order matters: one migration step calls nick_key, so the function must be defined before
// migrate runs, and the commit queue starts last, when the schema is complete. The first failure
// ends the chain and leaves its reason in error.
bool SqliteStore::open(std::string& error) {
  if (!db_.open(path_, error) || !db_.defineFunction("nick_key", nickKeyOf, error) ||
      !db_.migrate(sqliteMigrations(), error) || !db_.deferFlush(error)) {
    return false;
  }
  commits_.start();
  return true;
}

void SqliteStore::submit(std::function<void()> work, std::function<void(bool kept)> done) {
  commits_.submit(std::move(work), [this, done = std::move(done)](bool kept) {
    // Each step of the batch may have committed its own savepoint and updated the copies, yet the
    // batch as a whole was lost. The copies go before done runs, so whatever done reads comes from
    // the database again.
    if (!kept) {
      forgetCached();
    }
    done(kept);
  });
}

void SqliteStore::stop() {
  commits_.stop();
}

// Counts expired tokens too, as those stay in memory until they are looked up, their account logs
// in again or the copies are dropped.
std::size_t SqliteStore::cachedTokens() {
  std::lock_guard lock(cacheMutex_);
  return tokens_.size();
}

// Returns 0 for a token that is unknown or expired and nothing when the database failed, so a
// caller can tell a bad token from an outage. The expiry is exclusive in memory and in the SQL
// alike: a token with expiry 100 still counts at 99.9 but not at 100.
std::optional<std::int64_t> SqliteStore::accountOf(const std::string& tokenHash, double at) {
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
  // The account stays 0 unless a row arrives. The query runs without cacheMutex_, so other lookups
  // do not wait for the database; if one of them stores the same token meanwhile, emplace leaves
  // that copy in place.
  KnownToken found;
  bool ok = db_.transaction(
      [&] {
        return db_.run(
            "SELECT account_id, expires_at FROM tokens WHERE hash = ? AND expires_at > ?",
            {tokenHash, at}, [&](const Database::Row& row) {
              found = {row.integer(0), row.real(1)};
            });
      },
      true);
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

// The result has three states: true for a stored account, false for a taken name, nothing for a
// failure. A taken name also ends the work with false, so kept alone cannot tell it from an error;
// only added does. An added account whose commit failed becomes nothing.
std::optional<bool> SqliteStore::addAccount(const std::string& username,
                                            const std::string& passwordHash, double at) {
  std::optional<bool> added;
  bool kept = transact([&] {
    bool taken = false;
    if (!db_.run("SELECT 1 FROM accounts WHERE username = ?", {username},
                 [&](const Database::Row&) { taken = true; })) {
      return false;
    }
    if (taken) {
      added = false;
      return false;
    }
    // The second insert's arguments are evaluated only after the first has succeeded, so
    // lastInsertId is the id of the new account. Both rows are kept or neither, as readCharacter
    // joins the two tables.
    if (!db_.run("INSERT INTO accounts (username, password_hash, created_at) VALUES (?, ?, ?)",
                 {username, passwordHash, at}) ||
        !db_.run("INSERT INTO characters (account_id, create_time) VALUES (?, ?)",
                 {db_.lastInsertId(), timeText(at)})) {
      return false;
    }
    added = true;
    return true;
  });
  return added == true && !kept ? std::nullopt : added;
}

std::optional<GameStore::LoginAttempt> SqliteStore::countLoginAttempt(
    const std::string& username, const std::string& client, double at,
    const AccountRules::LoginGuard& guard) {
  // The count and its check are one statement, so that parallel guesses cannot all pass a check
  // made before any of them failed.
  LoginAttempt attempt;
  // When the conflict clause's WHERE fails, the upsert changes nothing and RETURNING gives no row,
  // so admitted is not set. With a limit of 5, the fifth attempt finds 4 and raises it to 5; the
  // sixth finds 5 and is refused. A refused attempt leaves last_at alone, so trying on does not
  // prolong the wait. The DELETE comes first so that a count whose window has passed starts again
  // at 1.
  bool ok = db_.transaction([&] {
    return db_.run("DELETE FROM login_guard WHERE last_at <= ?", {at - guard.windowSeconds}) &&
           db_.run(
               "INSERT INTO login_guard (username, address, attempts, last_at) "
               "VALUES (?, ?, 1, ?) ON CONFLICT (username, address) DO UPDATE SET "
               "attempts = attempts + 1, last_at = excluded.last_at WHERE attempts < ? "
               "RETURNING attempts",
               {username, client, at, guard.attempts},
               [&](const Database::Row&) { attempt.admitted = true; }) &&
           db_.run("SELECT id, password_hash FROM accounts WHERE username = ?", {username},
                   [&](const Database::Row& row) {
                     attempt.account = row.integer(0);
                     attempt.passwordHash = row.text(1);
                   });
  });
  return ok ? std::optional(attempt) : std::nullopt;
}

bool SqliteStore::openSession(const std::string& username, const std::string& client,
                              std::int64_t account, const std::string& tokenHash, double expiresAt,
                              double at) {
  return transact([&] {
    // Collected before the expired rows are deleted, so that the copies of those are dropped as
    // well.
    std::vector<std::string> oldHashes;
    if (!db_.run("DELETE FROM login_guard WHERE username = ? AND address = ?",
                 {username, client}) ||
        !db_.run("SELECT hash FROM tokens WHERE account_id = ?", {account},
                 [&](const Database::Row& row) { oldHashes.push_back(row.text(0)); }) ||
        !db_.run("DELETE FROM tokens WHERE account_id = ? AND expires_at <= ?", {account, at}) ||
        !db_.run("INSERT INTO tokens (hash, account_id, expires_at) VALUES (?, ?, ?)",
                 {tokenHash, account, expiresAt}) ||
        !db_.run("UPDATE characters SET login_date = ? WHERE account_id = ?",
                 {timeText(at), account})) {
      return false;
    }
    // A player who logs in again never presents the old token, so its copy would stay for the
    // life of the process; an older token still in use is read again once.
    std::lock_guard lock(cacheMutex_);
    // The UPDATE above wrote login_date past the cached character, so the copy is out of date and
    // the next loadCharacter has to read the row.
    characters_.erase(account);
    for (const std::string& hash : oldHashes) {
      tokens_.erase(hash);
    }
    return true;
  });
}

std::optional<Character> SqliteStore::character(std::int64_t account) {
  std::optional<Character> character;
  transact(
      [&] {
        character = loadCharacter(account);
        // Nothing was written, so there is nothing to keep; transact does not take this false for
        // a failed commit, and the copy just loaded stays in memory. A missing account and a
        // failed read both give an empty result.
        return false;
      },
      true);
  return character;
}

std::optional<Verdict> SqliteStore::changeCharacter(std::int64_t account,
                                                    const CharacterRule& rule) {
  std::optional<Verdict> verdict;
  bool kept = transact(
      [&] {
        auto character = loadCharacter(account);
        if (!character) {
          return false;
        }
        // The rule works on its own copy of the character, so a refusal leaves the one in memory
        // as it was. The old key is noted first because the rule may replace it, and a name whose
        // key stays the same must not be refused for colliding with the player's own row.
        const std::string key = character->nickKey;
        Verdict decided = rule(*character);
        if (decided.accepted() && character->nickKey != key && !character->nickKey.empty()) {
          bool taken = false;
          if (!db_.run("SELECT 1 FROM characters WHERE nick_key = ?", {character->nickKey},
                       [&](const Database::Row&) { taken = true; })) {
            return false;
          }
          if (taken) {
            // Replaces the rule's acceptance, so the changed character is discarded below and the
            // caller gets an ordinary refusal instead of a failed UPDATE on the unique index.
            decided = CharacterRules::kNameTaken;
          }
        }
        if (!decided.accepted()) {
          verdict = decided;
          return false;
        }
        // Set before the save is known to have worked; keptOrNothing withdraws it if the save or
        // the commit fails.
        verdict = decided;
        return saveCharacter(std::move(*character));
      },
      true);
  return keptOrNothing(verdict, kept);
}

std::optional<Verdict> SqliteStore::addItem(std::int64_t account, const std::string& fields,
                                            const LootRule& rule) {
  std::optional<Verdict> verdict;
  bool kept = transact([&] {
    auto character = loadCharacter(account);
    std::int64_t held = 0;
    if (!character || !db_.run("SELECT COUNT(*) FROM items WHERE account_id = ?", {account},
                               [&](const Database::Row& row) { held = row.integer(0); })) {
      return false;
    }
    // The rule sees the number of items held before this one, counted in the same transaction as
    // the insert. It may also change the character, which is why the character is saved along with
    // the item.
    Verdict decided = rule(*character, held);
    if (!decided.accepted()) {
      verdict = decided;
      return false;
    }
    if (!db_.run("INSERT INTO items (account_id, equip, fields) VALUES (?, '0', ?)",
                 {account, fields}) ||
        !saveCharacter(std::move(*character))) {
      return false;
    }
    verdict = decided;
    return true;
  });
  return keptOrNothing(verdict, kept);
}

std::optional<Verdict> SqliteStore::changeItem(std::int64_t id, const ItemRule& rule) {
  std::optional<Verdict> verdict;
  bool kept = transact(
      [&] {
        // Stays empty when no row has this id, and the rule is asked even then, so the verdict on
        // a missing item is the rule's. The full fields text is not loaded here, only the itemId
        // taken from it.
        std::optional<StoredItem> item;
        if (!db_.run("SELECT account_id, equip, json_extract(fields, '$.itemId') FROM items "
                     "WHERE id = ?",
                     {id}, [&](const Database::Row& row) {
                       item = StoredItem{id, row.integer(0), row.text(1), row.text(2), {}};
                     })) {
          return false;
        }
        ItemRules::Change change = rule(item);
        if (!change.verdict.accepted()) {
          verdict = change.verdict;
          return false;
        }
        verdict = change.verdict;
        // An accepted change that neither removes nor wears the item writes nothing and still
        // counts as kept.
        return change.act == ItemRules::Change::Act::remove
                   ? db_.run("DELETE FROM items WHERE id = ?", {id})
               : change.act == ItemRules::Change::Act::wear
                   ? db_.run("UPDATE items SET equip = ? WHERE id = ?", {change.equip, id})
                   : true;
      },
      true);
  return keptOrNothing(verdict, kept);
}

std::optional<std::vector<StoredItem>> SqliteStore::items(std::int64_t account) {
  std::vector<StoredItem> items;
  bool ok = db_.transaction([&] {
    return db_.run("SELECT id, equip, fields FROM items WHERE account_id = ? ORDER BY id",
                   {account}, [&](const Database::Row& row) {
                     // The fourth member, which changeItem fills with the itemId, is left empty
                     // here; callers get the whole fields text instead.
                     items.push_back({row.integer(0), account, row.text(1), {}, row.text(2)});
                   });
  });
  return ok ? std::optional(std::move(items)) : std::nullopt;
}

std::optional<std::vector<RankingRules::Entry>> SqliteStore::ranking(
    const RankingRules::Query& query) {
  std::vector<RankingRules::Entry> list;
  auto add = [&](const Database::Row& row) {
    list.push_back({row.text(0), row.text(1), row.integer(2), row.integer(3), row.integer(4),
                    row.integer(5), row.text(6)});
  };
  // Only the order by level binds a value, so this choice has to agree with the placeholders that
  // rankingSql puts into the statement.
  const bool byLevel = query.order == RankingRules::Query::Order::level;
  bool ok = db_.transaction([&] {
    return db_.run(
        rankingSql(query, "?"),
        byLevel ? std::vector<Database::Value>{query.level} : std::vector<Database::Value>{}, add);
  });
  return ok ? std::optional(std::move(list)) : std::nullopt;
}

bool SqliteStore::transact(const std::function<bool()>& work, bool lastWriteOnly) {
  // Remembers what work wanted, as a false from the transaction may mean either a refusal or a
  // failed commit. After a refusal the copies are still right, because the steps change them only
  // as their last act before returning true; after a failed commit they may hold values the
  // database lost.
  bool keep = false;
  bool committed = false;
  try {
    committed = db_.transaction(
        [&] {
          keep = work();
          return keep;
        },
        lastWriteOnly);
  } catch (...) {
    forgetCached();
    throw;
  }
  if (keep && !committed) {
    forgetCached();
  }
  return committed;
}

std::optional<Verdict> SqliteStore::keptOrNothing(std::optional<Verdict> verdict, bool kept) {
  // A refusal passes through although its transaction was not kept, since it promised no change.
  // Only an acceptance depends on the commit.
  return verdict && verdict->accepted() && !kept ? std::nullopt : verdict;
}

std::optional<Character> SqliteStore::loadCharacter(std::int64_t account) {
  {
    std::lock_guard lock(cacheMutex_);
    auto known = characters_.find(account);
    if (known != characters_.end()) {
      // Hands out a copy, so callers may alter it freely; the one in memory changes through
      // saveCharacter.
      return known->second;
    }
  }
  auto character = readCharacter(account);
  if (character) {
    std::lock_guard lock(cacheMutex_);
    characters_.emplace(account, *character);
  }
  return character;
}

std::optional<Character> SqliteStore::readCharacter(std::int64_t account) {
  std::optional<Character> character;
  bool ok = db_.run(
      "SELECT c.nick_name, c.level_name, c.tz, c.register_finish, c.level, c.absorb_exp, "
      "c.has_exp, c.allow_point, c.ad_count, c.ad_times, c.ad_day, c.random_min, c.attributes, "
      "c.last_seen, c.create_time, c.update_time, c.login_date, a.username, c.nick_key, "
      "c.loot_tokens, c.loot_at "
      "FROM characters c JOIN accounts a ON a.id = c.account_id WHERE c.account_id = ?",
      {account}, [&](const Database::Row& row) {
        // Columns are read by position, so these numbers must follow the order of the SELECT list;
        // a column added in the middle shifts all those after it.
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
        c.attributes = attributesOf(row.text(12));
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

bool SqliteStore::saveCharacter(Character c) {
  // Only the columns whose values differ from the copy in memory, which is what the database
  // holds: a tick changes three of twenty, and the rest would cost the commit thread their
  // binding and the attributes their text. Without a copy, every column.
  constexpr std::size_t kColumns = std::size(kCharacterColumns);
  std::bitset<kColumns> changed;
  {
    std::lock_guard lock(cacheMutex_);
    auto known = characters_.find(c.userId);
    for (std::size_t i = 0; i < kColumns; ++i) {
      // The bits follow the table's order, and so do the SQL and its values below. If only level
      // and has_exp differ, the statement is "UPDATE characters SET level = ?, has_exp = ? WHERE
      // account_id = ?" with three values, the account last.
      changed[i] = known == characters_.end() || !kCharacterColumns[i].same(known->second, c);
    }
  }
  if (changed.any()) {
    std::string sql = "UPDATE characters SET ";
    std::vector<Database::Value> values;
    values.reserve(changed.count() + 1);
    for (std::size_t i = 0; i < kColumns; ++i) {
      if (changed[i]) {
        // values is still empty at the first changed column, so that one gets no comma before it.
        sql += values.empty() ? "" : ", ";
        sql += kCharacterColumns[i].name;
        sql += " = ?";
        values.push_back(kCharacterColumns[i].value(c));
      }
    }
    sql += " WHERE account_id = ?";
    values.emplace_back(c.userId);
    if (!db_.run(sql, values)) {
      return false;
    }
  }
  // Reached only after the UPDATE succeeded or when nothing differed, so a failed statement leaves
  // the old copy, which still matches the row.
  std::lock_guard lock(cacheMutex_);
  characters_.insert_or_assign(c.userId, std::move(c));
  return true;
}

// Clears everything, as nothing records which entries came from the lost changes. Later lookups
// fill the maps again from the database.
void SqliteStore::forgetCached() {
  std::lock_guard lock(cacheMutex_);
  tokens_.clear();
  characters_.clear();
}
