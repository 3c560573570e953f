// src/data: the game's data and persistence: the encrypted SQLite access layer, master data in
// memory, the player's own data, the save records and the local settings. Builds on the engine's
// storage (Json, FileUtils, KeyValueStore) and base, the SQLite3 Multiple Ciphers library, the
// story records of src/story (master data is read into them), src/framework's scene manager
// (the per-frame update listener) and src/shop's purchase manager (the store describes the
// products); knows nothing of screens. Everything here runs on the engine's main thread.
#pragma once

#include "engine/storage/Json.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

using engine::Json;

// The single, static access layer to the game's database files. One file is current at a time;
// callers switch files by closing it (`destroy`) and opening another (`init`). Files are opened
// from the writable directory, optionally with the page-encryption key (the pass phrase of the
// setting KESTRO_DB_PASSPHRASE).
//
// Column names may come from server answers, so they are always written as quoted identifiers;
// table names, conditions and column lists of `select` come from the game's own code.
//
// Failures: statements that fail in drop, create and the transaction calls are ignored; an
// insert row that cannot be written is skipped; `select` gives nullptr when its statement does
// not prepare (missing table, bad condition, wrong key, a file that is not a database). No
// operation crashes on a damaged file. Main thread only.
class KRSQLiteUtil {
public:
    using Row = std::map<std::string, std::string>;

    // What opening a file that is not there does: the player's own files are made on first
    // write; the shipped ones must exist, and an empty file in their place would later pass for
    // a real, empty database.
    enum class OpenMode { CreateIfMissing, ExistingOnly };

    // Opens `name` in the writable directory as the current connection, creating an empty file
    // when none exists (unless `mode` is ExistingOnly), and applies the key when `useKey` is
    // true. Returns false when the open fails (there is then no current connection). A
    // connection still open is closed first.
    static bool init(const std::string& name, bool useKey, OpenMode mode = OpenMode::CreateIfMissing);
    // Closes the current connection (nothing happens without one).
    static void destroy();
    static bool isOpen() { return database != nullptr; }
    // Makes "main.db" with the key the current database, reopening it only when another file
    // (or none) is current; a missing "main.db" is not created. Returns false when it cannot be
    // opened.
    static bool useMainDatabase();

    static void beginTransaction();
    static void commitTransaction();

    // Creates the table (if it does not exist) with one text column per name.
    static void createTable(const std::string& table, const std::vector<std::string>& columns);
    // The same with the member names of the first element of `list`, in their order; an empty or
    // missing list creates nothing.
    static void createTable(const std::string& table, const Json* list);
    static void dropTable(const std::string& table);

    // Writes the rows inside one transaction: its own, or the caller's when one is open (begun
    // with beginTransaction). The column set is the key set of the first row; a row lacking a
    // column writes empty text for it, keys the first row lacks are ignored. An empty list
    // starts no transaction.
    static void insert(const std::string& table, const std::vector<Row>& rows);
    // The same with every child of `list` as one row: false "0", true "1", null "", numbers
    // their integer part in decimal, strings themselves, lists and objects "".
    static void insert(const std::string& table, const Json* list);

    // Runs "SELECT <columns> FROM <table> <condition>;" and returns every row as an object whose
    // members are the result columns: integers as JSON numbers, reals as strings in six
    // significant digits, text as strings, NULL and blobs as null. Returns a list (empty when
    // no row matched), owned by the caller, or nullptr when the statement does not prepare. A
    // step that fails ends the rows; those read so far are returned.
    static Json* select(const std::string& table, const std::string& condition, const std::string& columns);

    // Runs `work` with `name` as the current database (opened with the key when `useKey`, as
    // `mode` says), then makes "main.db" (with the key, never created) current again, whether
    // `work` found anything or not; when `name` cannot be opened, `work` runs without a
    // connection. The current connection is closed first.
    static void useDatabase(const std::string& name, bool useKey, OpenMode mode,
                            const std::function<void()>& work);
    static void useDatabase(const std::string& name, bool useKey, const std::function<void()>& work) {
        useDatabase(name, useKey, OpenMode::CreateIfMissing, work);
    }

    // Diagnostics: `observer` (when set) receives the text of every statement before it runs on
    // the current connection. Pass an empty function to stop.
    static void setStatementObserver(std::function<void(const std::string&)> observer);

private:
    static void execute(const std::string& sql);
    static bool prepare(const std::string& sql);

    static sqlite3* database;
    // The file and key of the current connection (empty when none is open).
    static std::string currentName;
    static bool currentKeyed;
    static sqlite3_stmt* statement;
};

// The writable directory followed directly by `name`.
std::string staticGetPath(const std::string& name);

// Escapes text for a JSON string: backspace, tab, line feed, form feed, carriage return, double
// quote, slash and backslash become two-character escapes; every other byte passes unchanged.
std::string escapeJsonString(const std::string& text);
