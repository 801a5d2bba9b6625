/*
 * Tests the database wrapper on real files in temporary folders: migration by numbered steps,
 * rollback of failed work, and batches that survive a failed piece. Work is passed to transaction
 * as a callback whose result decides between keeping and undoing it. Results are read back through
 * the count helper, which runs a transaction of its own.
 */
#include "game/store/Database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

// A database file in a fresh temporary folder, removed on scope exit.
struct TempFile {
  // The random suffix keeps test runs apart. The folder must stay declared before the path, whose
  // initializer uses it. Tests declare the TempFile before the Database, so the connection is
  // closed before the folder is removed.
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("lingqi-db-test-" + std::to_string(std::random_device()()));
  std::string path = (folder / "test.db").string();
  TempFile() { std::filesystem::create_directories(folder); }
  ~TempFile() { std::filesystem::remove_all(folder); }
};

// Returns the first column of the last row as an integer, whatever the query selects; -1 means it
// failed or gave no row.
std::int64_t count(Database& db, const std::string& sql) {
  std::int64_t value = -1;
  db.transaction(
      [&] { return db.run(sql, {}, [&](const Database::Row& r) { value = r.integer(0); }); });
  return value;
}

}  // namespace

TEST(Database, MigratesOnceAndKeepsDataAcrossVersions) {
  TempFile file;
  const std::vector<std::string> first = {"CREATE TABLE a (x INTEGER)"};
  {
    // The inner scope closes this connection, so the second one has to find everything in the
    // file.
    Database db;
    std::string error;
    ASSERT_TRUE(db.open(file.path, error)) << error;
    ASSERT_TRUE(db.migrate(first, error)) << error;
    ASSERT_TRUE(db.transaction([&] { return db.run("INSERT INTO a VALUES (?)", {7}); }));
  }
  Database db;
  std::string error;
  ASSERT_TRUE(db.open(file.path, error)) << error;
  // The first step must not run again; the second adds to what is there.
  ASSERT_TRUE(db.migrate({first[0], "ALTER TABLE a ADD COLUMN y TEXT DEFAULT 'new'"}, error))
      << error;
  EXPECT_EQ(count(db, "SELECT version FROM schema_version"), 2);
  // The row written before the second step gets the new column's default, so the query finds x =
  // 7.
  EXPECT_EQ(count(db, "SELECT x FROM a WHERE y = 'new'"), 7);
  EXPECT_EQ(count(db, "SELECT count(*) FROM a"), 1);
  std::string mode;
  db.transaction([&] {
    return db.run("PRAGMA journal_mode", {}, [&](const Database::Row& r) { mode = r.text(0); });
  });
  EXPECT_EQ(mode, "wal");
}

TEST(Database, RefusesASchemaNewerThanItsSteps) {
  TempFile file;
  std::string error;
  {
    Database db;
    ASSERT_TRUE(db.open(file.path, error));
    ASSERT_TRUE(db.migrate({"CREATE TABLE a (x)", "CREATE TABLE b (y)"}, error));
  }
  Database db;
  ASSERT_TRUE(db.open(file.path, error));
  // The file stands at version 2, but only one step is offered, as when an older program opens a
  // newer database.
  EXPECT_FALSE(db.migrate({"CREATE TABLE a (x)"}, error));
  EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

TEST(Database, FailedWorkOrStepRollsBack) {
  TempFile file;
  Database db;
  std::string error;
  ASSERT_TRUE(db.open(file.path, error));
  ASSERT_TRUE(db.migrate({"CREATE TABLE a (x INTEGER UNIQUE)"}, error));
  // The insert itself succeeds; it is the callback's false that has to undo it.
  EXPECT_FALSE(db.transaction([&] { return db.run("INSERT INTO a VALUES (1)") && false; }));
  EXPECT_FALSE(db.transaction(
      [&] { return db.run("INSERT INTO a VALUES (2)") && db.run("INSERT INTO a VALUES (2)"); }));
  EXPECT_FALSE(db.lastError().empty());
  EXPECT_EQ(count(db, "SELECT count(*) FROM a"), 0);
  // A broken step leaves the version where it was.
  EXPECT_FALSE(db.migrate({"CREATE TABLE a (x INTEGER UNIQUE)", "CREATE TABLE"}, error));
  EXPECT_EQ(count(db, "SELECT version FROM schema_version"), 1);
}

TEST(Database, InABatchAFailedLastWriteUndoesOnlyItselfAndTheRestIsCommitted) {
  TempFile file;
  Database db;
  std::string error;
  ASSERT_TRUE(db.open(file.path, error));
  ASSERT_TRUE(db.migrate({"CREATE TABLE a (x INTEGER UNIQUE, y INTEGER)"}, error));
  ASSERT_TRUE(db.transaction([&] { return db.run("INSERT INTO a VALUES (1, 0), (2, 0)"); }));
  ASSERT_TRUE(db.beginBatch());
  EXPECT_TRUE(db.transaction([&] { return db.run("UPDATE a SET y = 5 WHERE x = 1"); }, true));
  // Fails on the unique x after it changed the first row: the statement must take back that
  // change as well, though no savepoint surrounds it.
  EXPECT_FALSE(db.transaction([&] { return db.run("UPDATE a SET x = 2, y = 9"); }, true));
  // The batch has to remain usable after the failed piece before it.
  EXPECT_TRUE(db.transaction([&] { return db.run("INSERT INTO a VALUES (3, 0)"); }, true));
  ASSERT_TRUE(db.endBatch());
  EXPECT_EQ(count(db, "SELECT count(*) FROM a"), 3);
  // Only the first update counts: 5 + 0 + 0. A leftover of the failed statement would show as a 9
  // in the sum.
  EXPECT_EQ(count(db, "SELECT sum(y) FROM a"), 5);
}
