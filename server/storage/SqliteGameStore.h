// The SQLite backend of GameStore: the accounts and the receipt ledger in a page-encrypted
// database file of their own (beside the one ServerStore keeps devices and nonces in, so that the
// two never wait for each other's writes). An account is one row holding its state as a JSON document, so an
// update is one read and one write inside one transaction; receipts are rows of their own with
// the key as primary key, so a purchase token can never be recorded twice.
#pragma once

#include "server/storage/GameStore.h"

#include <mutex>
#include <string>

struct sqlite3;

namespace server {

class SqliteGameStore : public GameStore {
public:
    SqliteGameStore() = default;
    ~SqliteGameStore() override;
    SqliteGameStore(const SqliteGameStore&) = delete;
    SqliteGameStore& operator=(const SqliteGameStore&) = delete;

    // Opens (creating when missing) the database at `path` with `passphrase` and creates the
    // tables. Returns false, with one line in the log, when the file cannot be opened, is not a
    // database or was written with another pass phrase.
    bool open(const std::string& path, const std::string& passphrase);
    void close();

    Outcome update(const std::string& accountId, const Account& welcome,
                   const std::function<bool(Transaction&)>& change) override;
    bool read(const std::string& accountId, Account& account) override;
    int64_t accountCount() override;
    int64_t receiptCount() override;

private:
    class SqliteTransaction;

    bool execute(const char* sql);
    bool readLocked(const std::string& accountId, Account& account, bool& found);
    int64_t count(const char* sql);

    sqlite3* m_db = nullptr;
    // One connection, one update at a time: this is what keeps updates of an account apart.
    std::mutex m_mutex;
};

}  // namespace server
