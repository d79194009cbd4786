/*
 * Wraps the SQLite calls of one connection: statements are compiled once into owning handles, then
 * run again and again. A write goes through `beginTransaction`, `writeRow` for each key and
 * `commitTransaction`; after a failure `abandon` ends a transaction still open. Failures come back
 * as false, a null handle or a result code, which `faultText` puts into words.
 */
#include "platform/store_sqlite.h"

#include <cstring>

namespace citybus::store_sqlite {

using Type = KeyValueStore::Type;

Statement prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  return Statement(statement);
}

bool run(sqlite3_stmt* statement) {
  int rc = sqlite3_step(statement);
  // Reset even after a failure, so that the statement can be bound again. A statement that yields
  // a row counts as failed, since only SQLITE_DONE passes.
  sqlite3_reset(statement);
  return rc == SQLITE_DONE;
}

std::string single(sqlite3* db, const char* sql, int& rc) {
  Statement statement = prepare(db, sql);
  if (!statement) {
    rc = sqlite3_errcode(db);
    return {};
  }
  rc = sqlite3_step(statement.get());
  std::string text;
  if (rc == SQLITE_ROW) {
    // The text belongs to the statement, so it is copied before the statement is finalized; an SQL
    // NULL leaves it empty.
    if (const unsigned char* t = sqlite3_column_text(statement.get(), 0)) text = (const char*)t;
    rc = SQLITE_OK;
  } else if (rc == SQLITE_DONE) {
    rc = SQLITE_OK;
  }
  return text;
}

bool isCorrupt(int rc) {
  // The low byte is the primary code: SQLITE_CORRUPT_VTAB is 267, and 267 & 0xff gives 11,
  // SQLITE_CORRUPT.
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return true;
    default:
      return false;
  }
}

std::string faultText(sqlite3* db, int rc) {
  // SQLite's message covers the latest call on the connection, so this must run before another
  // one.
  std::string what = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int primary = rc & 0xff;
  int err = db && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR)
                ? sqlite3_system_errno(db)
                : 0;
  if (err != 0) what = std::string(std::strerror(err)) + ": " + what;
  return what;
}

std::string inQuotes(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '"').append(text).append(1, '"');
  return quoted;
}

bool Statements::prepareOn(sqlite3* db) {
  level_ = Sync::Normal;
  begin = prepare(db, "BEGIN IMMEDIATE");
  upsert = prepare(db, "INSERT OR REPLACE INTO kv (key, value) VALUES (?1, ?2)");
  erase = prepare(db, "DELETE FROM kv WHERE key = ?1");
  eraseAll = prepare(db, "DELETE FROM kv");
  commitTx = prepare(db, "COMMIT");
  rollback = prepare(db, "ROLLBACK");
  noteSaved = prepare(db, "REPLACE INTO meta (key, value) VALUES ('saved', datetime('now'))");
  noteFolded = prepare(db, "REPLACE INTO meta (key, value) VALUES ('folded', ?1)");
  return begin && upsert && erase && eraseAll && commitTx && rollback && noteSaved && noteFolded;
}

// Finalizes the statements; this has to come before the connection closes, as `sqlite3_close`
// refuses while any are left.
void Statements::reset() {
  for (Statement* s : {&begin, &upsert, &erase, &eraseAll, &commitTx, &rollback, &noteSaved,
                       &noteFolded})
    s->reset();
}

bool Statements::writeRow(std::string_view key, bool present, Type type, int i, float f,
                          std::string_view text) {
  sqlite3_stmt* statement = present ? upsert.get() : erase.get();
  // SQLITE_STATIC makes no copy; the caller's text has to last until `run` returns.
  sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (present) {
    switch (type) {
      case Type::Int: sqlite3_bind_int(statement, 2, i); break;
      case Type::Float: sqlite3_bind_double(statement, 2, f); break;
      case Type::String:
        sqlite3_bind_text(statement, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        break;
    }
  }
  return run(statement);
}

bool Statements::beginTransaction(sqlite3* db, Sync level) {
  return setLevel(db, level) && run(begin.get());
}

bool Statements::setLevel(sqlite3* db, Sync level) {
  // The level cannot change inside a transaction, and a pragma acts when it is compiled, so it
  // cannot be a prepared statement.
  if (level == level_) return true;
  static constexpr const char* kPragma[] = {"PRAGMA synchronous=OFF", "PRAGMA synchronous=NORMAL",
                                            "PRAGMA synchronous=FULL"};
  if (sqlite3_exec(db, kPragma[static_cast<int>(level)], nullptr, nullptr, nullptr) != SQLITE_OK)
    return false;
  level_ = level;
  return true;
}

bool Statements::commitTransaction() { return run(commitTx.get()); }

void Statements::abandon(sqlite3* db) {
  // SQLite rolls back by itself on some errors, such as a full disk; autocommit is then on again
  // and ROLLBACK would fail.
  if (!sqlite3_get_autocommit(db)) run(rollback.get());
}

}  // namespace citybus::store_sqlite
