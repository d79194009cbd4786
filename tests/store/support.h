#pragma once
// For the store's tests: a plain look at a store file; readable store entries in failure
// messages.

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/store.h"
#include "support/temp_dir.h"

// The first column of the first row `sql` gives on the file at `path`, read by a connection of
// its own; "<no row>" when there is none.
inline std::string sqlOne(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string result = "<no row>";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
      result = std::string("<error: ") + sqlite3_errmsg(db) + ">";
    else if (sqlite3_step(statement) == SQLITE_ROW) {
      auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      result = text ? text : "<null>";
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return result;
}

// What `sql` gives once it gives `expected`, or after 10 s what it gives then: for what the
// store's writer thread writes to the file soon, but not at once.
inline std::string sqlSoon(const std::string& path, const std::string& sql,
                           const std::string& expected) {
  std::string got;
  for (int tries = 0; tries < 2000; ++tries) {
    got = sqlOne(path, sql);
    if (got == expected) break;
    usleep(5000);
  }
  return got;
}

namespace citybus {
inline void PrintTo(const KeyValueStore::Entry& e, std::ostream* out) {
  *out << "{" << ::testing::PrintToString(e.key) << ", type " << static_cast<int>(e.type) << ", "
       << ::testing::PrintToString(e.value) << "}";
}
}  // namespace citybus
