#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One SQLite connection in WAL mode, shared by the server's threads: work runs inside
// transaction(), which holds the connection and an immediate write lock until it commits, so a
// read followed by a write never races another request. Between beginBatch() and endBatch()
// the transactions of the calling thread become savepoints of one transaction, so that a single
// flush to disk commits them all.
//
// After deferFlush(), a COMMIT only writes the batch's frames to the write-ahead log and flush()
// makes them durable: the caller runs flush() before anyone hears that the batch was kept, and
// may run the next batch meanwhile. A transaction outside a batch flushes before it returns.
class Database {
 public:
  struct Value {
    enum class Kind { null, integer, real, text } kind = Kind::null;
    std::int64_t integer = 0;
    double real = 0;
    std::string text;

    Value(std::nullptr_t) {}
    Value(int v) : kind(Kind::integer), integer(v) {}
    Value(std::int64_t v) : kind(Kind::integer), integer(v) {}
    Value(double v) : kind(Kind::real), real(v) {}
    Value(std::string v) : kind(Kind::text), text(std::move(v)) {}
    Value(const char* v) : kind(Kind::text), text(v) {}
  };

  // A result row; valid only inside the row callback.
  class Row {
   public:
    explicit Row(sqlite3_stmt* statement) : statement_(statement) {}
    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;

   private:
    sqlite3_stmt* statement_;
  };

  Database() = default;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  bool open(const std::string& path, std::string& error);
  // A deterministic SQL function of one text argument, for use in migration steps and queries;
  // a null argument gives null.
  using TextFunction = std::function<std::string(const std::string&)>;
  bool defineFunction(const std::string& name, TextFunction function, std::string& error);
  // Brings the schema up to steps.size(): step i moves version i to i + 1, each in a transaction.
  bool migrate(const std::vector<std::string>& steps, std::string& error);

  // Commits no longer wait for the disk: synchronous=NORMAL, with flush() syncing the log.
  bool deferFlush(std::string& error);
  // Syncs the write-ahead log: every batch whose endBatch() returned before this call is on disk
  // once it returns true. Thread-safe; true at once unless the flush was deferred.
  bool flush();

  // Runs work in an immediate transaction; commits when it returns true, rolls back otherwise.
  // Work that changes nothing, or whose one change is its last statement and which returns
  // whether that statement succeeded, may say so with lastWriteOnly: a failed statement undoes
  // itself, so inside a batch such work needs no savepoint.
  bool transaction(const std::function<bool()>& work, bool lastWriteOnly = false);

  bool beginBatch();
  // Commits the batch; false when it could not, and then none of its work was kept.
  bool endBatch();

  // Inside a transaction: one statement with its parameters, each row to onRow.
  bool run(const std::string& sql, const std::vector<Value>& params = {},
           const std::function<void(const Row&)>& onRow = {});
  std::int64_t lastInsertId() const;
  int changes() const;
  const std::string& lastError() const { return lastError_; }

 private:
  bool exec(const std::string& sql);
  sqlite3_stmt* prepared(const std::string& sql);

  sqlite3* db_ = nullptr;
  std::recursive_mutex mutex_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  std::string lastError_;
  bool batchOpen_ = false;
  int walFile_ = -1;  // the write-ahead log, opened by deferFlush for flush()
};
