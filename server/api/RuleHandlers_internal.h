// Shared by the files that implement GameRules: the state one item's handler works with, the
// parameter readers and the balance helpers.
#pragma once

#include "engine/storage/Json.h"
#include "server/api/GameRules.h"

#include <cstdint>
#include <set>
#include <string>

namespace server::rules {

// One item being applied.
struct Call {
    const GameSettings& settings;
    const StoryContent& content;
    const StoreVerifier& verifier;
    GameStore::Transaction& transaction;
    Account& account;
    const RequestItem& item;
    int64_t now;
    int64_t today;
    // Episodes whose save an item of this list changed: 030014 answers their saves.
    std::set<int>& touchedEpisodes;

    engine::JsonPtr result;  // the item's member of the response list
    std::string title;       // set, with the message, when the item is refused
    std::string message;

    // Refuses the item; returns false so that a handler can end with `return call.refuse(...)`.
    bool refuse(std::string refusalTitle, std::string refusalMessage) {
        title = std::move(refusalTitle);
        message = std::move(refusalMessage);
        return false;
    }
    // The refusal of parameters that do not read as the code's parameters.
    bool malformed() {
        return refuse("Request refused",
                      "The game sent a request the server cannot read (" + item.code + ").");
    }
    void setResult(engine::Json* value) { result.reset(value); }
};

// The member of an object exactly as named (the protocol's names are lower case, and a list
// that spells one otherwise is not read as that member); nullptr when absent or not an object.
const engine::Json* member(const engine::Json* params, const char* name);

// Parameter readers: false when the member is missing or not of its kind. Integers may come as
// JSON numbers (integral) or as decimal text, and must lie within [low, high].
bool readInt(const engine::Json* params, const char* name, int64_t low, int64_t high, int64_t& out);
bool readInt(const engine::Json* params, const char* name, int low, int high, int& out);
// Strings: at most `maxBytes` bytes.
bool readString(const engine::Json* params, const char* name, size_t maxBytes, std::string& out);

// Adds `count` of an asset to the account; false (nothing changed) for an unknown asset or when
// the balance would pass GameRules::kMaxBalance.
bool grantAsset(Account& account, int assetId, int64_t count, int64_t now);
// Takes one story ticket; when the player is left with one or none, the free-ticket clock
// starts now (unless it runs already).
void spendStoryTicket(Account& account, int64_t now);

engine::Json* integer(int64_t value);

// Store handlers (StoreRules.cpp).
bool purchaseIos(Call& call);
bool restoreIos(Call& call);
bool purchaseAndroid(Call& call);
bool redeliverAndroid(Call& call);
bool purchaseAmazon(Call& call);
bool redeliverAmazon(Call& call);

}  // namespace server::rules
