// One player's state as the reference server keeps it: balances, the ticket clock, names and
// tutorial flags, page records, one save per episode, bought premium choices, and the ledgers
// that make every grant happen once (first completions, the login bonus of a day, the daily
// reward counters). Plain values: the rules (server/api/GameRules) change them, a GameStore
// backend keeps them.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace server {

// The player's record for one page (story id, page id): a chosen answer, an asset spent on the
// page, the clear flag of a completed story.
struct PageRecord {
    int storyId = 0;
    int pageId = 0;
    int choicedPageId = 0;
    int assetId = 0;
    int assetNum = 0;
    int clearFlg = 0;
};

// Where the player stands in one episode.
struct SaveRecord {
    int episodeId = 0;
    int chapterId = 0;
    int pageId = 0;
    int point = 0;
    std::vector<int> pageList;
};

// A premium choice or paid ending bought with rubies.
struct BoughtChoice {
    int episodeId = 0;
    int chapterId = 0;
    std::string billingId;

    bool operator<(const BoughtChoice& other) const {
        return std::tie(episodeId, chapterId, billingId) <
               std::tie(other.episodeId, other.chapterId, other.billingId);
    }
};

struct Account {
    std::string id;  // the device's X-uuid: one account per device
    int64_t createdAt = 0;

    int64_t rubies = 0;
    int64_t points = 0;  // offer-wall and video points
    int64_t tickets = 0;
    int64_t endingTickets = 0;
    // While the player holds one story ticket or none, the next one is due 9000 s after this.
    int64_t ticketTimestamp = 0;

    std::string firstName;
    std::string lastName;
    int64_t tutorialFlags = 0;

    std::map<std::pair<int, int>, PageRecord> pages;  // by (story id, page id)
    std::map<int, SaveRecord> saves;                  // by episode id
    std::set<BoughtChoice> choices;
    std::set<int> completedStories;     // completed at least once (the first completion pays)
    std::set<int> endingTicketStories;  // chapter-12 stories opened with an ending ticket

    // The daily login bonus: the calendar day (days since 1970 in the server's time zone) of
    // the last one granted, its amount, and whether the video doubled it.
    int64_t bonusDay = -1;
    int64_t bonusAmount = 0;
    bool bonusDoubled = false;

    // Reward counters of one calendar day.
    int64_t rewardDay = -1;
    int64_t videosToday = 0;
    int64_t offerWallPointsToday = 0;

    // The offer-wall claims (060002) answered lately, oldest first: the game's claim id and the
    // points that claim credited. A claim sent again under its id (its answer was lost) gets the
    // same answer and credits nothing more.
    std::vector<std::pair<std::string, int64_t>> offerWallClaims;
};

// A store purchase that has been granted, kept for every account together: a purchase token or
// receipt is granted once, to one account.
struct Receipt {
    std::string key;  // "android:" + purchase token, "amazon:" + receipt id
    std::string accountId;
    std::string productId;
    int64_t grantedAt = 0;
};

}  // namespace server
