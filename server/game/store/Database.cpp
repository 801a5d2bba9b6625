/*
 * Wraps one SQLite connection with cached statements, transactions and schema migration. mutex_
 * guards the connection and is locked again by nested calls on the same thread, so it has to be
 * recursive. Work normally commits through transaction, one at a time; between beginBatch and
 * endBatch the same call becomes a savepoint inside the batch. Commits sync themselves until
 * deferFlush succeeds; from then on durability comes from flush, which transaction calls itself
 * but endBatch leaves to its caller.
 */
#include "game/store/Database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

std::int64_t Database::Row::integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

double Database::Row::real(int column) const {
  return sqlite3_column_double(statement_, column);
}

std::string Database::Row::text(int column) const {
  // The text is fetched before its byte count, since fetching may convert the value and change its
  // length. NULL reads as an empty string.
  const unsigned char* text = sqlite3_column_text(statement_, column);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
              : std::string();
}

Database::~Database() {
  // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
  // ones.
  for (auto& [sql, statement] : statements_) {
    sqlite3_finalize(statement);
  }
  if (db_) {
    sqlite3_close(db_);
  }
  if (walFile_ >= 0) {
    close(walFile_);
  }
}

bool Database::open(const std::string& path, std::string& error) {
  // SQLite usually sets db_ even when opening fails, so the message can be read here and the
  // destructor still closes the handle.
  if (sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    error = "cannot open database " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    return false;
  }
  sqlite3_busy_timeout(db_, 5000);
  // Full synchronous commits: a reply is sent only after its change is on disk.
  if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL") ||
      !exec("PRAGMA foreign_keys=ON")) {
    error = "cannot set up database " + path + ": " + lastError_;
    return false;
  }
  return true;
}

bool Database::defineFunction(const std::string& name, TextFunction function, std::string& error) {
  auto call = [](sqlite3_context* context, int, sqlite3_value** arguments) {
    const unsigned char* text = sqlite3_value_text(arguments[0]);
    if (!text) {
      sqlite3_result_null(context);
      return;
    }
    auto& work = *static_cast<TextFunction*>(sqlite3_user_data(context));
    // An exception must not unwind through SQLite's C frames, so it becomes an SQL error of the
    // running statement.
    try {
      std::string result =
          work(std::string(reinterpret_cast<const char*>(text),
                           static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]))));
      sqlite3_result_text(context, result.data(), static_cast<int>(result.size()),
                          SQLITE_TRANSIENT);
    } catch (const std::exception& failure) {
      sqlite3_result_error(context, failure.what(), -1);
    }
  };
  auto release = [](void* held) { delete static_cast<TextFunction*>(held); };
  std::lock_guard lock(mutex_);
  // The deterministic flag lets SQLite reuse or skip calls, so the function must give the same
  // result for the same text. SQLite owns the heap copy and calls release for it, also when this
  // registration fails.
  if (sqlite3_create_function_v2(db_, name.c_str(), 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                 new TextFunction(std::move(function)), call, nullptr, nullptr,
                                 release) != SQLITE_OK) {
    error = "cannot define " + name + ": " + sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

// The stored version is the number of steps already applied, so steps may be appended but not
// reordered or removed.
bool Database::migrate(const std::vector<std::string>& steps, std::string& error) {
  std::int64_t version = 0;
  bool ok = transaction([&] {
    if (!run("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")) {
      return false;
    }
    bool found = false;
    if (!run("SELECT version FROM schema_version", {}, [&](const Row& row) {
          version = row.integer(0);
          found = true;
        })) {
      return false;
    }
    return found || run("INSERT INTO schema_version (version) VALUES (0)");
  });
  if (ok && version > static_cast<std::int64_t>(steps.size())) {
    error = "database schema version " + std::to_string(version) + " is newer than this server";
    return false;
  }
  // At version 3 with five steps, steps[3] and steps[4] run. Each commits together with its new
  // version, so a failure keeps the earlier steps and the next start resumes at the failed one.
  // exec is used because a step may hold several statements.
  for (auto step = static_cast<std::size_t>(version); ok && step < steps.size(); ++step) {
    ok = transaction([&] {
      return exec(steps[step]) &&
             run("UPDATE schema_version SET version = ?", {static_cast<std::int64_t>(step + 1)});
    });
  }
  if (!ok) {
    error = "database migration failed: " + lastError_;
  }
  return ok;
}

bool Database::deferFlush(std::string& error) {
  std::lock_guard lock(mutex_);
  // The log exists from the first write of a connection in WAL mode, and stays while the
  // connection is open: SQLite rewinds it after a checkpoint, never replaces it. A checkpoint
  // syncs the log before it copies pages back and syncs the database file after, also under
  // synchronous=NORMAL, so the log's frames are the only writes that flush() must cover.
  const char* file = sqlite3_db_filename(db_, "main");
  const std::string wal = std::string(file ? file : "") + "-wal";
  if (!exec("PRAGMA synchronous=NORMAL")) {
    error = "cannot defer flushes: " + lastError_;
    return false;
  }
  walFile_ = ::open(wal.c_str(), O_RDONLY | O_CLOEXEC);
  if (walFile_ < 0) {
    // Without the log's descriptor flush could sync nothing, so commits go back to syncing
    // themselves.
    exec("PRAGMA synchronous=FULL");
    error = "cannot open the write-ahead log " + wal;
    return false;
  }
  return true;
}

bool Database::flush() {
  // Takes no lock, so it can run while another thread holds a batch open. A negative descriptor
  // means commits already sync themselves, and there is nothing left to do.
  return walFile_ < 0 || fdatasync(walFile_) == 0;
}

bool Database::beginBatch() {
  // Held until endBatch, which must run on this thread and only after a true result. Other
  // threads' transactions and runs wait meanwhile.
  mutex_.lock();
  batchOpen_ = exec("BEGIN IMMEDIATE");
  if (!batchOpen_) {
    mutex_.unlock();
  }
  return batchOpen_;
}

bool Database::endBatch() {
  batchOpen_ = false;
  // Autocommit being on again means SQLite has already rolled the batch back, so there is nothing
  // to commit and the batch counts as lost. A COMMIT that fails with the transaction still open is
  // rolled back, or the next BEGIN would fail.
  bool committed = !sqlite3_get_autocommit(db_) && exec("COMMIT");
  if (!committed && !sqlite3_get_autocommit(db_)) {
    exec("ROLLBACK");
  }
  mutex_.unlock();
  return committed;
}

bool Database::transaction(const std::function<bool()>& work, bool lastWriteOnly) {
  std::lock_guard lock(mutex_);
  // The lock is held for the whole batch, so whoever sees batchOpen_ set here is the thread that
  // opened it.
  if (batchOpen_) {
    // SQLite drops the whole transaction on some errors; work after that would not be atomic.
    if (sqlite3_get_autocommit(db_)) {
      return false;
    }
    // Without a savepoint a false result undoes nothing, so this suits only work that has written
    // nothing by the time it can fail.
    if (lastWriteOnly) {
      return work();
    }
    if (!run("SAVEPOINT work")) {
      return false;
    }
    bool kept = false;
    try {
      kept = work();
    } catch (...) {
      // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE is what removes it.
      run("ROLLBACK TO work");
      run("RELEASE work");
      throw;
    }
    if (!kept) {
      run("ROLLBACK TO work");
    }
    return run("RELEASE work") && kept;
  }
  if (!exec("BEGIN IMMEDIATE")) {
    return false;
  }
  bool kept = false;
  try {
    kept = work();
  } catch (...) {
    exec("ROLLBACK");
    throw;
  }
  // A commit alone is not success once flushes are deferred: the caller hears true only after the
  // log is synced too.
  if (kept && exec("COMMIT")) {
    return flush();
  }
  exec("ROLLBACK");
  return false;
}

// The Row given to onRow reads the live statement, so it is valid only during that call. onRow
// must not run the same SQL text, which would reuse this statement in mid-step.
bool Database::run(const std::string& sql, const std::vector<Value>& params,
                   const std::function<void(const Row&)>& onRow) {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* statement = prepared(sql);
  if (!statement) {
    return false;
  }
  // SQLite numbers parameters from 1, while Row's columns start at 0.
  int index = 1;
  for (const Value& value : params) {
    switch (value.kind) {
      case Value::Kind::null:
        sqlite3_bind_null(statement, index);
        break;
      case Value::Kind::integer:
        sqlite3_bind_int64(statement, index, value.integer);
        break;
      case Value::Kind::real:
        sqlite3_bind_double(statement, index, value.real);
        break;
      case Value::Kind::text:
        sqlite3_bind_text(statement, index, value.text.data(), static_cast<int>(value.text.size()),
                          SQLITE_TRANSIENT);
        break;
    }
    ++index;
  }
  int status = SQLITE_ROW;
  while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
    if (onRow) {
      onRow(Row(statement));
    }
  }
  bool ok = status == SQLITE_DONE;
  if (!ok) {
    lastError_ = sqlite3_errmsg(db_);
  }
  // Reset ends the statement's read and readies it for reuse. It keeps bound values, so they are
  // cleared separately; otherwise a later run with fewer params would see old ones.
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return ok;
}

// Belongs to the connection, not to a statement, so read it before another insert can happen,
// inside the same transaction or batch.
std::int64_t Database::lastInsertId() const {
  return sqlite3_last_insert_rowid(db_);
}

int Database::changes() const {
  return sqlite3_changes(db_);
}

// Runs every statement in the text and caches none, unlike run, whose prepared statement covers
// only the first.
bool Database::exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    lastError_ = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    return false;
  }
  return true;
}

// Keyed by the exact SQL text and kept until the destructor. Values belong in params: writing them
// into the text would add an entry for each new value.
sqlite3_stmt* Database::prepared(const std::string& sql) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) {
    return found->second;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                         &statement, nullptr) != SQLITE_OK) {
    lastError_ = sqlite3_errmsg(db_);
    return nullptr;
  }
  statements_.emplace(sql, statement);
  return statement;
}
