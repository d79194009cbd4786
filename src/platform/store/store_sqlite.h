#pragma once
// The save store's way with SQLite: owned connections and statements, running a statement,
// the statements a connection writes the store with, and the words for what went wrong.

#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/store.h"

namespace citybus::store_sqlite {

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

Statement prepare(sqlite3* db, const char* sql);

// Runs a statement to its end and makes it ready for the next run.
bool run(sqlite3_stmt* statement);

// The first column of the first row of `sql`, or empty when it gives none.
std::string single(sqlite3* db, const char* sql, int& rc);

// Whether SQLite found the file itself damaged. Every other fault (no permission, a lock, a
// full disk, an I/O error) says nothing about the profile in it.
bool isCorrupt(int rc);

// What went wrong, with the system's own reason where SQLite keeps one ("Permission denied").
std::string faultText(sqlite3* db, int rc);

std::string inQuotes(std::string_view text);

// The tables of every store file, made if they are missing.
constexpr const char* kTables =
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";

// How far a transaction's commit waits for the disk: `Normal` syncs the write-ahead log only
// when it starts it over, `Full` at every commit; `Off` never.
enum class Sync { Off, Normal, Full };

// The statements one connection writes the store with, prepared once.
struct Statements {
  Statement begin, upsert, erase, eraseAll, commitTx, rollback, noteSaved, noteFolded;
  bool prepareOn(sqlite3* db);
  void reset();
  // Writes one key's value, or deletes the key, inside the open transaction.
  bool writeRow(std::string_view key, bool present, KeyValueStore::Type type, int i, float f,
                std::string_view text);
  // Starts a transaction whose commit syncs as `level` says.
  bool beginTransaction(sqlite3* db, Sync level);
  // The connection's level from now on.
  bool setLevel(sqlite3* db, Sync level);
  bool commitTransaction();
  // Rolls back what a failed statement left open.
  void abandon(sqlite3* db);

 private:
  // What the connection is opened with.
  Sync level_ = Sync::Normal;
};

}  // namespace citybus::store_sqlite
