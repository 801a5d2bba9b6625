#pragma once

#include <functional>
#include <string>
#include <vector>

#include <pqxx/pqxx>

// The game database's schema in PostgreSQL, as the same migration steps as SQLite's: step i
// brings version i to i + 1, each inside the transaction it is given.
using PostgresStep = std::function<void(pqxx::work&)>;
const std::vector<PostgresStep>& postgresMigrations();

// Brings the database's schema up to date, one transaction per step; the version is kept in the
// same one-row table as SQLite's. Concurrent servers starting on one database wait for each
// other. False with the reason when the database is newer than these steps or a step failed.
bool migratePostgres(pqxx::connection& connection, std::string& error);
