#pragma once

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "support/Eventually.h"

// What the game server stored of the characters, read from its database beside it, read-only:
// the server's acknowledged state, whatever a client shows.
class GameDatabase {
 public:
  struct Character {
    int level = 0;
    int hasExp = 0;
    int allowPoint = 0;
  };

  explicit GameDatabase(std::filesystem::path file) : file_(std::move(file)) {}

  // The character with the nickname; nothing when there is none (or no database yet).
  std::optional<Character> character(const std::string& nickName) const {
    sqlite3* db = nullptr;
    std::optional<Character> found;
    if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db, 5000);
      sqlite3_stmt* query = nullptr;
      if (sqlite3_prepare_v2(db,
                             "SELECT level, has_exp, allow_point FROM characters "
                             "WHERE nick_name = ?",
                             -1, &query, nullptr) == SQLITE_OK &&
          sqlite3_bind_text(query, 1, nickName.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
          sqlite3_step(query) == SQLITE_ROW) {
        found = Character{sqlite3_column_int(query, 0), sqlite3_column_int(query, 1),
                          sqlite3_column_int(query, 2)};
      }
      sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return found;
  }

  // Reads the character until it satisfies the condition: the row that did, else the last
  // read when a minute passed (a generous bound: only a server that never stores reaches it).
  std::optional<Character> characterWhen(const std::string& nickName,
                                         const std::function<bool(const Character&)>& done) const {
    std::optional<Character> found;
    eventually(
        [&] {
          found = character(nickName);
          return found && done(*found);
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); },
        std::chrono::minutes(1));
    return found;
  }

 private:
  std::filesystem::path file_;
};
