#pragma once
// The store's work on its SQLite files: opening and checking a file, reading
// its rows, moving a damaged file aside. Used by Store.cpp only.
#include <sqlite3.h>

#include <map>
#include <optional>
#include <string>

#include "Store.h"

namespace brunthe::storefile {

// Odd: a sound database that is not a store (empty, or without the prefs table).
enum class OpenResult { Ok, Damaged, Failed, Odd };

bool isDamageCode(int rc);
std::string errText(sqlite3* db, int rc);
// Runs SQL without results; returns the SQLite code.
int exec(sqlite3* db, const char* sql);
void closeDb(sqlite3*& db);

// The full integrity check (indexes against the table too: a store is small);
// Damaged when the file is not a database, a page is bad or an index disagrees.
OpenResult checkIntegrity(sqlite3* db, std::string& why);
// Opens a database file and checks it. Read-only, nothing is changed or created
// (the file is opened as unchangeable when even its log cannot be made).
OpenResult openChecked(const std::string& file, sqlite3*& db, std::string& why, bool wal, bool readOnly = false);
bool setWal(sqlite3* db, std::string& why);
// The number of rows of `sql` (a count query), or -1.
long long countOf(sqlite3* db, const char* sql);
// Ok when the prefs table is there; Odd when the file holds no tables or other
// ones (`why` says which).
OpenResult checkTable(sqlite3* db, std::string& why);
bool createTable(sqlite3* db, std::string& why);
// Reads every row of `file`. A table of another shape counts as damage; a row
// whose value cannot be read is refused (logged), so its key reads as missing.
OpenResult loadRows(sqlite3* db, std::map<std::string, Store::Value>& out, std::string& why, const std::string& file);

// Moves a damaged database and its write-ahead log aside under a name never
// used before (file.damaged-<UTC time>[-n]); returns the new name or "".
std::string moveAside(const std::string& file);

}  // namespace brunthe::storefile
