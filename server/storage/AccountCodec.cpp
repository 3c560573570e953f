/*
 * Turns an Account into one JSON object and back. Most of the state is stored as arrays whose
 * items are known only by position, so encodeAccount and decodeAccount must change together, and a
 * new order would misread accounts already stored. Decoding goes member by member through the
 * small read helpers and stops at the first item of the wrong shape or range. It adds to the
 * account's containers without emptying them, so the caller has to pass a fresh Account. The
 * account's id is not part of the text; the caller sets it.
 */
#include "server/storage/AccountCodec.h"

#include "engine/storage/Json.h"

#include <cmath>
#include <vector>

namespace server {

namespace {

using engine::Json;
using engine::JsonPtr;

// JSON numbers are held as doubles, which are exact for integers up to 2^53, the same bound
// readInteger accepts on the way back.
Json* number(int64_t value) {
    return Json::createNumber(static_cast<double>(value));
}

Json* numbers(std::initializer_list<int64_t> values) {
    Json* array = Json::createArray();
    for (int64_t value : values) {
        array->append(number(value));
    }
    return array;
}

// Stored numbers are ours, but the file could be damaged: anything that is not an integral
// number within 2^53 fails the decode rather than turning into a wrong balance.
bool readInteger(const Json* item, int64_t& out) {
    if (!item || !item->isNumber()) {
        return false;
    }
    double value = item->getDouble();
    // 12.5 fails because trunc gives 12, while 2^53 itself still passes. The bound also keeps the
    // cast below defined, since a double outside the range of int64_t must not be cast to it.
    if (!std::isfinite(value) || std::trunc(value) != value || std::fabs(value) > 9007199254740992.0) {
        return false;
    }
    out = static_cast<int64_t>(value);
    return true;
}

bool readInt(const Json* item, int& out) {
    int64_t value = 0;
    // The range is checked before narrowing, so 3000000000, a valid int64_t, fails here instead of
    // becoming some other int.
    if (!readInteger(item, value) || value < INT32_MIN || value > INT32_MAX) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

bool readMember(const Json* object, const char* name, int64_t& out) {
    return readInteger(object->getMember(name), out);
}

// The integers of an array item, exactly `count` of them when count >= 0.
bool readInts(const Json* array, int count, std::vector<int64_t>& out) {
    // Clearing first lets decodeAccount use one vector for all its calls. After a failure the
    // vector may hold the items read so far.
    out.clear();
    if (!array || !array->isArray() || (count >= 0 && array->getSize() != count)) {
        return false;
    }
    for (const Json* item = array->getChild(); item; item = item->getNext()) {
        int64_t value = 0;
        if (!readInteger(item, value)) {
            return false;
        }
        out.push_back(value);
    }
    return true;
}

}  // namespace

std::string encodeAccount(const Account& account) {
    JsonPtr root(Json::createObject());
    root->append("created", number(account.createdAt));
    // decodeAccount takes these five by index: 0 rubies, 1 points, 2 tickets, 3 ending tickets, 4
    // the ticket clock.
    root->append("balances", numbers({account.rubies, account.points, account.tickets, account.endingTickets,
                                      account.ticketTimestamp}));
    root->append("first_name", Json::createString(account.firstName));
    root->append("last_name", Json::createString(account.lastName));
    root->append("tutorial_flags", number(account.tutorialFlags));
    Json* pages = root->append("pages", Json::createArray());
    // The map key is not written, because the record's first two items repeat it and decoding
    // rebuilds the key from them.
    for (const auto& [key, page] : account.pages) {
        pages->append(numbers(
            {page.storyId, page.pageId, page.choicedPageId, page.assetId, page.assetNum, page.clearFlg}));
    }
    Json* saves = root->append("saves", Json::createArray());
    for (const auto& [episode, save] : account.saves) {
        // The page list becomes a fifth item, nested after the four numbers: episode 3, chapter 2,
        // page 140, point 5 and pages 139 and 140 give [3,2,140,5,[139,140]].
        Json* entry = saves->append(numbers({save.episodeId, save.chapterId, save.pageId, save.point}));
        Json* list = entry->append(Json::createArray());
        for (int page : save.pageList) {
            list->append(number(page));
        }
    }
    Json* choices = root->append("choices", Json::createArray());
    for (const BoughtChoice& choice : account.choices) {
        Json* entry = choices->append(numbers({choice.episodeId, choice.chapterId}));
        entry->append(Json::createString(choice.billingId));
    }
    // The completed stories are stored under the name "rewarded", which decodeAccount looks up, so
    // renaming it on both sides would make stored accounts fail to decode.
    Json* rewarded = root->append("rewarded", Json::createArray());
    for (int story : account.completedStories) {
        rewarded->append(number(story));
    }
    Json* opened = root->append("ending_ticket_stories", Json::createArray());
    for (int story : account.endingTicketStories) {
        opened->append(number(story));
    }
    root->append("bonus", numbers({account.bonusDay, account.bonusAmount, account.bonusDoubled ? 1 : 0}));
    root->append("rewards", numbers({account.rewardDay, account.videosToday, account.offerWallPointsToday}));
    // An array of [id, points] pairs, not an object keyed by id, so that the oldest-first order is
    // part of the stored form.
    Json* claims = root->append("offerwall_claims", Json::createArray());
    for (const auto& [id, points] : account.offerWallClaims) {
        Json* entry = claims->append(Json::createArray());
        entry->append(Json::createString(id));
        entry->append(number(points));
    }
    return root->toString();
}

bool decodeAccount(const std::string& text, Account& account) {
    JsonPtr root(Json::parse(text));
    if (!root || !root->isObject()) {
        return false;
    }
    std::vector<int64_t> values;
    if (!readMember(root.get(), "created", account.createdAt) ||
        !readInts(root->getMember("balances"), 5, values)) {
        return false;
    }
    account.rubies = values[0];
    account.points = values[1];
    account.tickets = values[2];
    account.endingTickets = values[3];
    account.ticketTimestamp = values[4];
    const Json* firstName = root->getMember("first_name");
    const Json* lastName = root->getMember("last_name");
    if (!firstName || !firstName->isString() || !lastName || !lastName->isString() ||
        !readMember(root.get(), "tutorial_flags", account.tutorialFlags)) {
        return false;
    }
    account.firstName = firstName->getString();
    account.lastName = lastName->getString();

    const Json* pages = root->getMember("pages");
    if (!pages || !pages->isArray()) {
        return false;
    }
    for (const Json* entry = pages->getChild(); entry; entry = entry->getNext()) {
        PageRecord page;
        // This call only proves the shape, exactly six integers. The loop below reads the same
        // items again through readInt, which adds the int range check.
        if (!readInts(entry, 6, values)) {
            return false;
        }
        // The order must match the one encodeAccount writes: item 0 goes to storyId, item 5 to
        // clearFlg.
        int* fields[] = {&page.storyId, &page.pageId,   &page.choicedPageId,
                         &page.assetId, &page.assetNum, &page.clearFlg};
        for (size_t i = 0; i < 6; ++i) {
            if (!readInt(entry->getItem(static_cast<int>(i)), *fields[i])) {
                return false;
            }
        }
        // Should two entries name the same story and page, the later one wins.
        account.pages[{page.storyId, page.pageId}] = page;
    }
    const Json* saves = root->getMember("saves");
    if (!saves || !saves->isArray()) {
        return false;
    }
    for (const Json* entry = saves->getChild(); entry; entry = entry->getNext()) {
        SaveRecord save;
        // The size is tested before any item is fetched, so the items 0 to 4 used here and below
        // exist.
        if (!entry->isArray() || entry->getSize() != 5 || !readInt(entry->getItem(0), save.episodeId) ||
            !readInt(entry->getItem(1), save.chapterId) || !readInt(entry->getItem(2), save.pageId) ||
            !readInt(entry->getItem(3), save.point)) {
            return false;
        }
        const Json* list = entry->getItem(4);
        if (!list->isArray()) {
            return false;
        }
        for (const Json* page = list->getChild(); page; page = page->getNext()) {
            int value = 0;
            if (!readInt(page, value)) {
                return false;
            }
            save.pageList.push_back(value);
        }
        account.saves[save.episodeId] = save;
    }
    const Json* choices = root->getMember("choices");
    if (!choices || !choices->isArray()) {
        return false;
    }
    for (const Json* entry = choices->getChild(); entry; entry = entry->getNext()) {
        BoughtChoice choice;
        // Three items of mixed type, [episode, chapter, "billing id"], so readInts, which takes
        // integers only, cannot be used.
        if (!entry->isArray() || entry->getSize() != 3 || !readInt(entry->getItem(0), choice.episodeId) ||
            !readInt(entry->getItem(1), choice.chapterId) || !entry->getItem(2)->isString()) {
            return false;
        }
        choice.billingId = entry->getItem(2)->getString();
        account.choices.insert(choice);
    }
    // Both members are plain lists of story ids, so one loop body fills either set; a repeated id
    // is simply absorbed by the set.
    for (auto [name, set] : {std::pair<const char*, std::set<int>*>{"rewarded", &account.completedStories},
                             {"ending_ticket_stories", &account.endingTicketStories}}) {
        const Json* list = root->getMember(name);
        if (!list || !list->isArray()) {
            return false;
        }
        for (const Json* item = list->getChild(); item; item = item->getNext()) {
            int value = 0;
            if (!readInt(item, value)) {
                return false;
            }
            set->insert(value);
        }
    }
    // Three items again in the order written: the day, the amount, then the doubled flag, where 1
    // is written for true and any nonzero value reads as true.
    if (!readInts(root->getMember("bonus"), 3, values)) {
        return false;
    }
    account.bonusDay = values[0];
    account.bonusAmount = values[1];
    account.bonusDoubled = values[2] != 0;
    if (!readInts(root->getMember("rewards"), 3, values)) {
        return false;
    }
    account.rewardDay = values[0];
    account.videosToday = values[1];
    account.offerWallPointsToday = values[2];
    // Accounts stored before claims had ids have no list.
    const Json* claims = root->getMember("offerwall_claims");
    // This early success must stay the last step: a member decoded after it would be skipped for
    // accounts without the list. A list that is present but not an array still counts as damage.
    if (!claims) {
        return true;
    }
    if (!claims->isArray()) {
        return false;
    }
    for (const Json* entry = claims->getChild(); entry; entry = entry->getNext()) {
        int64_t points = 0;
        if (!entry->isArray() || entry->getSize() != 2 || !entry->getItem(0)->isString() ||
            !readInteger(entry->getItem(1), points)) {
            return false;
        }
        account.offerWallClaims.emplace_back(entry->getItem(0)->getString(), points);
    }
    return true;
}

}  // namespace server
