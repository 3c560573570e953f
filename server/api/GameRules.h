// server/api: the game's rules on the reference server. The API endpoint (server/ApiEndpoint)
// checks a request (OAuth signature and nonce, app version) and reads its request list
// (RequestList); GameRules applies the items, checked against the story content (StoryContent),
// the settings (GameSettings) and the store's key (StoreVerifier); GameStore (server/storage)
// keeps the players. Depends on server/storage, the engine's JSON and log, OpenSSL and SQLite.
//
// GameRules is the one place where the game's rules live: what each API code checks, changes
// and answers. A list is applied item by item, in list order, inside one GameStore update: when
// every item succeeds the answer has status 0 and one result per code, and all changes are kept
// together; when one item is refused the answer has status 2 with a title and a message for the
// player, and nothing of the list is kept. The rules read the clock once per list, so every
// item of a list sees the same time. server/README.md lists every rule.
#pragma once

#include "engine/storage/Json.h"
#include "server/api/GameSettings.h"
#include "server/api/RequestList.h"
#include "server/api/StoreVerifier.h"
#include "server/api/StoryContent.h"
#include "server/storage/GameStore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace server {

class GameRules {
public:
    struct Answer {
        int status = 0;  // 0 on success, 2 when an item was refused or the storage failed
        std::string title;
        std::string message;
        engine::JsonPtr responseList;  // one member per code of the list, on success
    };

    // Seconds after the status timestamp at which a free story ticket falls due (the game counts
    // the same 9000 seconds for its notification).
    static const int64_t kTicketSeconds = 9000;
    // Highest balance of each currency; a grant beyond it is refused.
    static const int64_t kMaxBalance = 999999999;

    // All four are kept by reference and must outlive the rules; they are only read, except the
    // store. Thread-safe: every call works on its own update.
    GameRules(const GameSettings& settings, const StoryContent& content, const StoreVerifier& verifier,
              GameStore& store);

    static bool isKnownCode(const std::string& code);

    // Applies a list for the account of a device at the server's time `now`.
    Answer apply(const std::string& accountId, int64_t now, const std::vector<RequestItem>& items);

    // The state of a new account created at `now`.
    Account welcome(int64_t now) const;
    // The calendar day of `now` in the server's time zone (days since 1970).
    int64_t dayOf(int64_t now) const;

private:
    const GameSettings& m_settings;
    const StoryContent& m_content;
    const StoreVerifier& m_verifier;
    GameStore& m_store;
};

}  // namespace server
