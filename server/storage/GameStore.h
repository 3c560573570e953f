// server/storage: where the reference server keeps the players' state. GameStore is the one
// interface the game rules (server/api/GameRules) talk to; SqliteGameStore keeps everything in
// the server's page-encrypted SQLite file. A backend shared by several server machines only has
// to implement this interface: the rules never see how or where an account is kept.
//
// Every change goes through update(): the account is read, the rules change a copy, and either
// all of the changes (the account and any new receipts) are kept together or none is. Updates of
// one account never interleave, so a grant checked and made in one update is made once.
#pragma once

#include "server/storage/Account.h"

#include <cstdint>
#include <functional>
#include <string>

namespace server {

class GameStore {
public:
    // What an update sees: the account (a copy the rules may change) and the global receipt
    // ledger. Valid only during the update's function.
    class Transaction {
    public:
        virtual ~Transaction() = default;
        virtual Account& account() = 0;
        // True when the account did not exist before this update.
        virtual bool isNewAccount() const = 0;
        // Looks up a granted receipt by key; false when none has that key.
        virtual bool findReceipt(const std::string& key, Receipt& receipt) = 0;
        // Records a receipt, kept with the account's changes. A key that is already recorded
        // makes the whole update fail: a receipt is never kept twice.
        virtual void addReceipt(const Receipt& receipt) = 0;
    };

    enum class Outcome {
        Committed,  // the function returned true and every change was kept
        Discarded,  // the function returned false: nothing was kept
        Failed,     // the storage refused (nothing was kept); one line went to the log
    };

    virtual ~GameStore() = default;

    // Runs `change` on the account `accountId` (made from `welcome`, with its id set, when it
    // does not exist yet) and keeps its changes when it returns true. Thread-safe; updates of
    // the same account run one after the other.
    virtual Outcome update(const std::string& accountId, const Account& welcome,
                           const std::function<bool(Transaction&)>& change) = 0;

    // A copy of a stored account; false when it does not exist (or the storage failed).
    virtual bool read(const std::string& accountId, Account& account) = 0;

    // Numbers of stored accounts and receipts (the control endpoint's state answer).
    virtual int64_t accountCount() = 0;
    virtual int64_t receiptCount() = 0;
};

}  // namespace server
