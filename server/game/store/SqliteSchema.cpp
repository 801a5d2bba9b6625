#include "game/store/SqliteSchema.h"

#include "text/NickName.h"

namespace {

const std::string kSchema = R"sql(
CREATE TABLE accounts (
  id INTEGER PRIMARY KEY,
  username TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  created_at REAL NOT NULL);
CREATE TABLE tokens (
  hash TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  expires_at REAL NOT NULL);
CREATE INDEX tokens_account ON tokens(account_id);
CREATE TABLE login_guard (
  username TEXT PRIMARY KEY,
  failures INTEGER NOT NULL,
  window_start REAL NOT NULL,
  locked_until REAL NOT NULL);
CREATE TABLE characters (
  account_id INTEGER PRIMARY KEY REFERENCES accounts(id),
  nick_name TEXT UNIQUE,
  level_name TEXT NOT NULL DEFAULT '',
  tz TEXT NOT NULL DEFAULT '',
  register_finish TEXT NOT NULL DEFAULT '0',
  level INTEGER NOT NULL DEFAULT 0,
  absorb_exp INTEGER NOT NULL DEFAULT 0,
  has_exp INTEGER NOT NULL DEFAULT 0,
  allow_point INTEGER NOT NULL DEFAULT 0,
  ad_count INTEGER NOT NULL DEFAULT 0,
  ad_times INTEGER NOT NULL DEFAULT 0,
  ad_day TEXT NOT NULL DEFAULT '',
  random_min INTEGER NOT NULL DEFAULT 0,
  attributes TEXT NOT NULL DEFAULT '{}',
  last_seen REAL NOT NULL DEFAULT 0,
  create_time TEXT NOT NULL DEFAULT '',
  update_time TEXT NOT NULL DEFAULT '',
  login_date TEXT NOT NULL DEFAULT '');
CREATE INDEX characters_level ON characters(level, has_exp);
CREATE INDEX characters_ads ON characters(ad_count);
CREATE TABLE items (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  equip TEXT NOT NULL DEFAULT '0',
  fields TEXT NOT NULL);
CREATE INDEX items_account ON items(account_id);
)sql";

// Names are unique by their key. A stored name keeps its key unless an older name has the same
// one: that name already holds it.
const std::string kNickKeys = R"sql(
ALTER TABLE characters ADD COLUMN nick_key TEXT;
UPDATE characters SET nick_key = nick_key(nick_name) WHERE account_id IN (
  SELECT MIN(account_id) FROM characters WHERE nick_name IS NOT NULL GROUP BY nick_key(nick_name));
CREATE UNIQUE INDEX characters_nick_key ON characters(nick_key);
)sql";

// The bucket of found items per character, with the character, so that it outlives a restart
// and several servers could share it: tokens below zero mean full.
const std::string kLootPace = R"sql(
ALTER TABLE characters ADD COLUMN loot_tokens REAL NOT NULL DEFAULT -1;
ALTER TABLE characters ADD COLUMN loot_at REAL NOT NULL DEFAULT 0;
)sql";

// Login attempts count per name and client address, so that a stranger who guesses a name locks
// it only for himself; a row lives until a window has passed since its last counted attempt.
const std::string kGuardPerClient = R"sql(
DROP TABLE login_guard;
CREATE TABLE login_guard (
  username TEXT NOT NULL,
  address TEXT NOT NULL,
  attempts INTEGER NOT NULL,
  last_at REAL NOT NULL,
  PRIMARY KEY (username, address));
CREATE INDEX login_guard_last ON login_guard(last_at);
)sql";

}  // namespace

const std::vector<std::string>& sqliteMigrations() {
  static const std::vector<std::string> steps = {kSchema, kNickKeys, kLootPace, kGuardPerClient};
  return steps;
}

std::string nickKeyOf(const std::string& stored) {
  auto name = NickName::from(stored);
  return name ? name->key : stored;
}
