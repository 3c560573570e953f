/*
 * Applies a list of game requests to one account inside one GameStore update. GameRules::apply
 * first checks every code, then catchUp brings the ticket clock and day counters up to date, and
 * the handler mapped to each code runs in request order. Handlers read parameters through readInt
 * and readString, change the account, and either set a result or return false with a title and
 * message in their Call. The first false ends the list, and the answer then carries that refusal
 * without results. Handlers work on the same account, so a later item sees what earlier ones did.
 */
#include "server/api/GameRules.h"

#include "engine/base/Log.h"
#include "server/CleanText.h"
#include "server/api/RuleHandlers_internal.h"

#include <charconv>
#include <cmath>
#include <map>

namespace server {

using engine::Json;
using engine::JsonPtr;

namespace rules {

namespace {

// Names the player types: at most this many characters (and four bytes each).
const size_t kMaxNameCharacters = 20;
// Points of a save select the chapter variant; variants are bounded the same way.
const int kMaxPoint = 1000;
// Ids of episodes, chapters, stories and pages.
const int kMaxId = 100000000;
// Offer-wall claim ids: their longest form, and how many answered claims an account keeps.
const size_t kMaxClaimIdBytes = 64;
// A repeated claim is recognised only while it is among this many newest ones, so a smaller number
// shortens how far back a lost answer can be given again.
const size_t kKeptClaims = 32;

// An integer given as decimal text: an optional minus and at most 18 digits.
bool parseDecimal(std::string_view text, int64_t& out) {
    if (text.empty() || text.size() > 19) {
        return false;
    }
    int64_t value = 0;
    // from_chars takes no leading space or plus sign, and the check of `end` refuses trailing
    // text, so " 12", "+12" and "12a" all fail. Nineteen characters can still exceed int64_t, as
    // 9999999999999999999 does; that comes back as an error too, and `out` stays untouched.
    auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    out = value;
    return true;
}

bool hasControlEscape(std::string_view text) {
    // "\u0000" to "\u001f" and "\u007f": the JSON reader would cut a name at a NUL, so such a
    // text is refused before it is read.
    for (size_t at = text.find("\\u"); at != std::string_view::npos; at = text.find("\\u", at + 2)) {
        if (at > 0 && text[at - 1] == '\\') {
            continue;
        }
        // The match covers two characters, so at + 2 is at most the text's size and substr cannot
        // throw. Near the end it returns fewer than four digits, hence the size check before
        // indexing.
        std::string_view digits = text.substr(at + 2, 4);
        if (digits.size() == 4 && digits[0] == '0' && digits[1] == '0' &&
            (digits[2] == '0' || digits[2] == '1' ||
             ((digits[2] == '7') && (digits[3] == 'f' || digits[3] == 'F')))) {
            return true;
        }
    }
    return false;
}

Json* object() {
    return Json::createObject();
}

Json* saveJson(const SaveRecord& save) {
    // The save record format: ids and point as decimal text, the page list as numbers.
    Json* entry = object();
    entry->append("page_id", Json::createString(std::to_string(save.pageId)));
    entry->append("chapter_id", Json::createString(std::to_string(save.chapterId)));
    entry->append("episode_id", Json::createString(std::to_string(save.episodeId)));
    entry->append("point", Json::createString(std::to_string(save.point)));
    // append hands back the node it attached, so the pages are added to the array in its place
    // inside the entry.
    Json* list = entry->append("page_list", Json::createArray());
    for (int page : save.pageList) {
        list->append(integer(page));
    }
    return entry;
}

bool isCompleted(const Account& account, int storyId) {
    return account.completedStories.count(storyId) != 0;
}

// A chapter can have several story variants, and completing one of them completes the chapter. A
// chapter without variants counts as not completed.
bool chapterCompleted(const Call& call, int episodeId, int chapterId) {
    for (const StoryContent::Story* story : call.content.variants(episodeId, chapterId)) {
        if (isCompleted(call.account, story->storyId)) {
            return true;
        }
    }
    return false;
}

// Whether the player may have read a story: the first chapter of its episode, a chapter the
// episode's save has reached, the chapter after a completed one, or an ending opened with a
// ticket.
bool isReachable(const Call& call, const StoryContent::Story& story) {
    if (story.chapterId == call.content.firstChapter(story.episodeId)) {
        return true;
    }
    auto save = call.account.saves.find(story.episodeId);
    // Chapters are compared by id: a save at chapter 5 has reached chapters 3 and 5, but not 6.
    // The check for end() must come first.
    if (save != call.account.saves.end() && save->second.chapterId >= story.chapterId) {
        return true;
    }
    // A result of zero or below is taken as "no previous chapter", so such a story can only be
    // reached through the ending tickets.
    int previous = call.content.previousChapter(story.episodeId, story.chapterId);
    return (previous > 0 && chapterCompleted(call, story.episodeId, previous)) ||
           call.account.endingTicketStories.count(story.storyId) != 0;
}

// Whether today's login bonus can still be doubled, as the 1 or 0 that userStatus sends. login()
// must have run today, because it sets bonusDay, and must have credited something: a bonus that
// found no room is stored as amount 0 and offers no video.
int64_t videoAvailable(const Call& call) {
    const Account& account = call.account;
    return account.bonusDay == call.today && !account.bonusDoubled && account.bonusAmount > 0 ? 1 : 0;
}

// Both failures return false, but an unknown episode has its own title and message. Callers that
// chain this after other reads look at call.title to see whether the refusal is already worded.
bool readEpisode(Call& call, int& episodeId) {
    if (!readInt(call.item.params.get(), "episode_id", 1, kMaxId, episodeId)) {
        return call.malformed();
    }
    if (!call.content.hasEpisode(episodeId)) {
        return call.refuse("Story not found", "This story does not exist.");
    }
    return true;
}

// The save of an episode set to the start of a chapter.
void startChapter(Call& call, int episodeId, int chapterId, int point) {
    // operator[] adds a record when the episode has none, so this serves the first start of an
    // episode as well as moves within it. All fields are then written, which leaves nothing of the
    // former position.
    SaveRecord& save = call.account.saves[episodeId];
    save.episodeId = episodeId;
    save.chapterId = chapterId;
    save.pageId = 1;
    save.point = point;
    save.pageList.clear();
    // Marks the save as changed, which saveRecords uses to pick the saves it sends.
    call.touchedEpisodes.insert(episodeId);
}

void startEpisode(Call& call, int episodeId) {
    startChapter(call, episodeId, call.content.firstChapter(episodeId), 0);
}

bool refuseShortTickets(Call& call) {
    return call.refuse("Not enough story tickets",
                       "You have no story ticket. A free one comes with time, or get more in the shop.");
}

// ---- 01: login and constants ----

bool login(Call& call) {
    Account& account = call.account;
    int64_t bonus = 0;
    // The first login of a day credits the bonus; a later one on the same day skips this block and
    // answers 0. The test is for a different day, not a later one, so a clock set back also opens
    // it.
    if (account.bonusDay != call.today) {
        bonus = call.settings.loginBonusRubies;
        if (!grantAsset(account, kAssetRuby, bonus, call.now)) {
            bonus = 0;
        }
        // The day is marked even when the grant found no room for the rubies. Making room later
        // that day brings no bonus, but the login itself still succeeds.
        account.bonusDay = call.today;
        account.bonusAmount = bonus;
        account.bonusDoubled = false;
    }
    Json* result = object();
    result->append("loginBonus", integer(bonus));
    call.setResult(result);
    return true;
}

bool constants(Call& call) {
    Json* list = Json::createArray();
    const std::pair<const char*, int> values[] = {
        {"TICKET_EXCHANGE_POINT", call.settings.ticketExchangePoint},
        {"ENDING_TICKET_EXCHANGE_POINT", call.settings.endingTicketExchangePoint},
        {"LAST_EPISODE_RUBY_NUM", call.settings.lastEpisodeRubyNum},
        // The most points one offer-wall claim may carry: the game claims larger balances in
        // pieces of this size.
        {"OFFERWALL_POINT_LIMIT", call.settings.offerWallRequestLimit},
    };
    for (const auto& [key, value] : values) {
        Json* entry = list->append(object());
        entry->append("key", Json::createString(key));
        entry->append("value", integer(value));
        entry->append("string_flg", integer(0));
    }
    call.setResult(list);
    return true;
}

// ---- 03: status and progress ----

bool userStatus(Call& call) {
    const Account& account = call.account;
    Json* status = object();
    // catchUp has already run for this request, so the ticket count and its timestamp need no
    // further calculation here.
    status->append("ruby_num", integer(account.rubies));
    status->append("tapjoy_point", integer(account.points));
    status->append("ticket_num", integer(account.tickets));
    status->append("ending_ticket_num", integer(account.endingTickets));
    status->append("video_available_flg", integer(videoAvailable(call)));
    status->append("timestamp", integer(account.ticketTimestamp));
    status->append("first_name", Json::createString(account.firstName));
    status->append("last_name", Json::createString(account.lastName));
    status->append("tutorial_flg", integer(account.tutorialFlags));
    call.setResult(status);
    return true;
}

bool readName(Call& call, const char* name, std::string& out) {
    // Two limits work together: 80 bytes here, then 20 code points below. Twenty characters of
    // four bytes each fill exactly 80 bytes, so the first limit turns away no name that the second
    // would accept.
    if (!readString(call.item.params.get(), name, kMaxNameCharacters * 4, out)) {
        return call.refuse("Name not accepted", "A name may have at most 20 characters.");
    }
    if (!isCleanText(out) || countCodePoints(out) > kMaxNameCharacters) {
        return call.refuse("Name not accepted",
                           "A name may have at most 20 characters and no line breaks or control characters.");
    }
    return true;
}

bool userStatusUpdate(Call& call) {
    std::string firstName;
    std::string lastName;
    int64_t tutorial = 0;
    // The search covers the item's whole text and not just the two names, so such an escape in any
    // parameter refuses the update.
    if (hasControlEscape(call.item.text)) {
        return call.refuse("Name not accepted", "A name may not hold line breaks or control characters.");
    }
    if (!readName(call, "first_name", firstName) || !readName(call, "last_name", lastName)) {
        return false;
    }
    if (!readInt(call.item.params.get(), "tutorial_flg", 0, INT32_MAX, tutorial)) {
        return call.malformed();
    }
    Account& account = call.account;
    // Nothing is stored until all three values have been read and checked, so a bad tutorial_flg
    // cannot leave a half-changed name behind.
    account.firstName = firstName;
    account.lastName = lastName;
    account.tutorialFlags = tutorial;
    Json* result = object();
    result->append("first_name", Json::createString(firstName));
    result->append("last_name", Json::createString(lastName));
    // This answer sends the flags as decimal text, while userStatus sends the same value as a
    // number.
    result->append("tutorial_flg", Json::createString(std::to_string(tutorial)));
    call.setResult(result);
    return true;
}

// Reads a story id and one page id of that story. `name` says which parameter holds the page, so
// that questionChoice can check both of its pages here. On success `story` is not null; after a
// refusal it may be.
bool readStoryPage(Call& call, const char* name, int& storyId, int& pageId,
                   const StoryContent::Story*& story) {
    if (!readInt(call.item.params.get(), "story_id", 1, kMaxId, storyId) ||
        !readInt(call.item.params.get(), name, 1, kMaxId, pageId)) {
        return call.malformed();
    }
    story = call.content.story(storyId);
    if (!story || !call.content.hasPage(storyId, pageId)) {
        return call.refuse("Story not found", "This page does not exist.");
    }
    return true;
}

bool ticketConsumption(Call& call) {
    int storyId = 0;
    int pageId = 0;
    const StoryContent::Story* story = nullptr;
    if (!readStoryPage(call, "page_id", storyId, pageId, story)) {
        return false;
    }
    PageRecord& page = call.account.pages[{storyId, pageId}];
    int64_t spent = 0;
    if (page.assetId != kAssetStoryTicket) {
        // A page already paid for is not paid for again, however often the spend is repeated.
        if (call.account.tickets < 1) {
            return refuseShortTickets(call);
        }
        // Goes through spendStoryTicket rather than a plain decrement, because going from two
        // tickets to one has to restart the free-ticket clock.
        spendStoryTicket(call.account, call.now);
        // The map key is not copied into the record by operator[], so the ids that readScenes
        // sends have to be set in the record as well.
        page.storyId = storyId;
        page.pageId = pageId;
        page.assetId = kAssetStoryTicket;
        page.assetNum = 1;
        spent = 1;
    }
    Json* result = object();
    result->append("spent", integer(spent));
    call.setResult(result);
    return true;
}

bool endingTicketConsumption(Call& call) {
    int storyId = 0;
    if (!readInt(call.item.params.get(), "story_id", 1, kMaxId, storyId)) {
        return call.malformed();
    }
    const StoryContent::Story* story = call.content.story(storyId);
    // The conditional yields a temporary vector, empty for an unknown story, and the const
    // reference keeps it alive until the function ends.
    const std::vector<int>& chapters = story ? call.content.chapters(story->episodeId) : std::vector<int>();
    // Only a story of the episode's last chapter is an ending. At least two chapters are required,
    // so the search for a previous chapter below has one to find.
    if (!story || chapters.size() < 2 || story->chapterId != chapters.back()) {
        return call.refuse("Story not found", "This ending does not exist.");
    }
    Account& account = call.account;
    int64_t spent = 0;
    // A story already in the set was paid for: the request succeeds again with spent 0, and
    // neither the chapters nor the tickets are checked.
    if (account.endingTicketStories.count(storyId) == 0) {
        int previous = call.content.previousChapter(story->episodeId, story->chapterId);
        if (!chapterCompleted(call, story->episodeId, previous)) {
            return call.refuse("Ending not reached", "Read the chapters before the ending first.");
        }
        if (account.endingTickets < 1) {
            return call.refuse("Not enough ending tickets",
                               "You have no ending ticket. Exchange points for one or get more in the shop.");
        }
        account.endingTickets -= 1;
        account.endingTicketStories.insert(storyId);
        spent = 1;
    }
    Json* result = object();
    result->append("spent", integer(spent));
    call.setResult(result);
    return true;
}

bool episodeStatus(Call& call) {
    // An episode is owned when every chapter has a completed variant.
    Json* result = object();
    Json* list = result->append("episode_list", Json::createArray());
    for (int episode : call.content.episodes()) {
        // One unfinished chapter turns this to false for good. With chapters 1, 2 and 3 and only 1
        // and 3 completed, the episode is left out of the list.
        bool owned = true;
        for (int chapter : call.content.chapters(episode)) {
            owned = owned && chapterCompleted(call, episode, chapter);
        }
        if (owned) {
            list->append(object())->append("episode_id", integer(episode));
        }
    }
    call.setResult(result);
    return true;
}

bool storyComplete(Call& call) {
    int storyId = 0;
    if (!readInt(call.item.params.get(), "story_id", 1, kMaxId, storyId)) {
        return call.malformed();
    }
    const StoryContent::Story* story = call.content.story(storyId);
    if (!story) {
        return call.refuse("Story not found", "This story does not exist.");
    }
    // Checked before the reward, so that rubies are not paid for stories the player has not
    // opened. This applies to repeated reports as well.
    if (!isReachable(call, *story)) {
        return call.refuse("Story not opened", "This story has not been opened yet.");
    }
    Account& account = call.account;
    int64_t rubies = 0;
    if (!isCompleted(account, storyId)) {
        // The grant comes before the insert. When the balance is full the story stays uncompleted,
        // and its reward can still be collected once there is room.
        if (!grantAsset(account, kAssetRuby, call.settings.completionRubies, call.now)) {
            return call.refuse("Rubies full", "You hold as many rubies as a player can.");
        }
        rubies = call.settings.completionRubies;
        account.completedStories.insert(storyId);
    }
    // The clear flag goes on the story's last page, or on page 1 when the story lists no pages. A
    // repeated report writes it again and answers 0 rubies.
    int lastPage = story->pages.empty() ? 1 : story->pages.back();
    PageRecord& page = account.pages[{storyId, lastPage}];
    page.storyId = storyId;
    page.pageId = lastPage;
    page.clearFlg = 1;
    Json* result = object();
    result->append("ruby", integer(rubies));
    call.setResult(result);
    return true;
}

bool readScenes(Call& call) {
    Json* list = Json::createArray();
    for (const auto& [key, page] : call.account.pages) {
        Json* entry = list->append(object());
        entry->append("story_id", integer(page.storyId));
        entry->append("page_id", integer(page.pageId));
        entry->append("choiced_page_id", integer(page.choicedPageId));
        entry->append("asset_id", integer(page.assetId));
        entry->append("asset_num", integer(page.assetNum));
        entry->append("clear_flg", integer(page.clearFlg));
    }
    call.setResult(list);
    return true;
}

bool questionChoice(Call& call) {
    int storyId = 0;
    int pageId = 0;
    int chosenId = 0;
    const StoryContent::Story* story = nullptr;
    // Both calls read the same story_id, so the question page and the chosen page have to belong
    // to one story. The second call sets `story` again to the same entry.
    if (!readStoryPage(call, "page_id", storyId, pageId, story) ||
        !readStoryPage(call, "choiced_page_id", storyId, chosenId, story)) {
        return false;
    }
    std::string billingId;
    int price = 0;
    // A premium answer needs a purchase recorded under the same episode, chapter and billing id
    // that premiumPurchase inserts. An ordinary page skips the lookup.
    if (call.content.premiumPage(storyId, chosenId, billingId, price) &&
        call.account.choices.count({story->episodeId, story->chapterId, billingId}) == 0) {
        return call.refuse("Answer not bought", "This answer has to be opened with rubies first.");
    }
    PageRecord& page = call.account.pages[{storyId, pageId}];
    page.storyId = storyId;
    page.pageId = pageId;
    // Answering the same question again replaces the earlier choice, since each page has a single
    // record.
    page.choicedPageId = chosenId;
    call.setResult(object());
    return true;
}

bool exchangeAsset(Call& call) {
    int assetId = 0;
    int assetNum = 0;
    if (!readInt(call.item.params.get(), "asset_id", 1, 99, assetId) ||
        !readInt(call.item.params.get(), "asset_num", 1, 100000, assetNum)) {
        return call.malformed();
    }
    const ExchangeItem* offer = nullptr;
    // `offer` will point into this vector, so it has to be a named local that lives as long as the
    // pointer is used.
    std::vector<ExchangeItem> items = call.settings.exchangeItems();
    for (const ExchangeItem& item : items) {
        // The amount must equal that of an offer, not a multiple of it: where 1 ticket is offered,
        // a request for 2 is refused unless there is also an offer of 2. If two offers match, the
        // last one counts.
        if (item.exchangeAssetId == assetId && item.exchangeAssetNum == assetNum) {
            offer = &item;
        }
    }
    if (!offer) {
        return call.refuse("Exchange not offered", "This exchange is not offered.");
    }
    Account& account = call.account;
    if (account.points < offer->assetNum) {
        return call.refuse("Not enough points",
                           "You need " + std::to_string(offer->assetNum) + " points for this exchange.");
    }
    // Points are checked before this grant and taken after it. A full balance therefore refuses
    // the exchange without costing any points.
    if (!grantAsset(account, assetId, assetNum, call.now)) {
        return call.refuse("Balance full", "You hold as many of these as a player can.");
    }
    account.points -= offer->assetNum;
    Json* result = object();
    result->append("asset_id", integer(assetId));
    result->append("asset_num", integer(assetNum));
    call.setResult(result);
    return true;
}

bool episodeComplete(Call& call) {
    int episodeId = 0;
    if (!readEpisode(call, episodeId)) {
        return false;
    }
    // The account stays unchanged: the request only checks the episode and answers the configured
    // review address.
    Json* result = object();
    result->append("url", Json::createString(call.settings.reviewUrl));
    call.setResult(result);
    return true;
}

// 030011. Opening a chapter: with no save the episode starts at its first chapter, page 1, for
// free (a new reader starts at the beginning, whichever chapter the game named); the current
// chapter answers the save as it is; the next chapter, once the current one is completed, costs
// one story ticket; the character screen's route start (chapter 9 with point 0) answers the
// save as it stands. Nothing else opens.
bool chapterOpen(Call& call) {
    int episodeId = 0;
    int chapterId = 0;
    int point = 0;
    if (!readInt(call.item.params.get(), "chapter_id", 1, kMaxId, chapterId) ||
        !readInt(call.item.params.get(), "point", -kMaxPoint, kMaxPoint, point) ||
        !readEpisode(call, episodeId)) {
        // A failed readInt leaves the title empty, so the refusal is still to be written by
        // malformed(). If readEpisode has already worded one, it is kept.
        return call.title.empty() ? call.malformed() : false;
    }
    Account& account = call.account;
    auto save = account.saves.find(episodeId);
    // Set once for all the successful returns below. A refusal after this point still returns
    // false, and apply does not use the result then.
    call.setResult(object());
    if (save == account.saves.end()) {
        startEpisode(call, episodeId);
        return true;
    }
    // Marked even when the save stays as it is, so that a saveRecords item later in the list has
    // this episode's save to send.
    call.touchedEpisodes.insert(episodeId);
    const int current = save->second.chapterId;
    if (chapterId == current) {
        return true;
    }
    // "Next" goes by the content's order, not by adding one. With chapters 1, 2 and 4 and a save
    // at 2, chapter 4 is next; with the save at 1 it is not, because its previous chapter is 2.
    const bool next = call.content.hasChapter(episodeId, chapterId) &&
                      call.content.previousChapter(episodeId, chapterId) == current;
    if (next && chapterCompleted(call, episodeId, current)) {
        if (account.tickets < 1) {
            return refuseShortTickets(call);
        }
        // The ticket goes only after the completed chapter and the balance have been checked, just
        // before the save moves. Asking for the same chapter again then matches the current one
        // and is free.
        spendStoryTicket(account, call.now);
        // The new points come from the request, which was limited to -1000 to 1000 above, and
        // replace those in the save.
        startChapter(call, episodeId, chapterId, point);
        return true;
    }
    // This has to follow the paid step. Where chapter 9 really is the next one and the current one
    // is completed, it opens for a ticket; in other cases the request lands here and leaves the
    // save alone.
    if (chapterId == 9 && point == 0) {
        return true;
    }
    // What remains is refused, and the tests only choose the message: the next chapter with the
    // current one unfinished, a chapter the episode lacks, or one further away.
    if (next) {
        return call.refuse("Chapter not reached", "Finish the chapter you are reading first.");
    }
    if (!call.content.hasChapter(episodeId, chapterId)) {
        return call.refuse("Chapter not found", "This chapter does not exist.");
    }
    return call.refuse("Chapter not reached", "This chapter has not been reached yet.");
}

// 030012. Reading the current chapter again from its first page costs one story ticket.
bool chapterRestart(Call& call) {
    int episodeId = 0;
    int chapterId = 0;
    if (!readInt(call.item.params.get(), "chapter_id", 1, kMaxId, chapterId) ||
        !readEpisode(call, episodeId)) {
        return call.title.empty() ? call.malformed() : false;
    }
    Account& account = call.account;
    auto save = account.saves.find(episodeId);
    // Without a save there is no current chapter to read again. The end() test also guards the
    // access to the record behind it.
    if (save == account.saves.end() || save->second.chapterId != chapterId) {
        return call.refuse("Chapter not reached", "Only the chapter you are reading can be read again.");
    }
    if (account.tickets < 1) {
        return refuseShortTickets(call);
    }
    spendStoryTicket(account, call.now);
    // The points carry over, so the same chapter starts again at page 1 with an empty page list.
    // They are passed by value, which matters because startChapter rewrites the very record they
    // come from.
    startChapter(call, episodeId, chapterId, save->second.point);
    call.setResult(object());
    return true;
}

// 030013. The episode starts over: first chapter, page 1, no points.
bool episodeReset(Call& call) {
    int episodeId = 0;
    if (!readEpisode(call, episodeId)) {
        return false;
    }
    // Costs no ticket and needs no earlier save, since startChapter creates the record when there
    // is none.
    startEpisode(call, episodeId);
    call.setResult(object());
    return true;
}

// 030016. Naming the first chapter, or chapter 9 (how the character screen names a route),
// starts the episode over; naming a chapter the save has reached moves the save to its start.
bool chapterReset(Call& call) {
    int episodeId = 0;
    int chapterId = 0;
    if (!readInt(call.item.params.get(), "chapter_id", 1, kMaxId, chapterId) ||
        !readEpisode(call, episodeId)) {
        return call.title.empty() ? call.malformed() : false;
    }
    call.setResult(object());
    // This test comes before the look at the save, so starting over also works for an episode
    // without one. Chapter 9 need not exist in the episode.
    if (chapterId == 9 || chapterId == call.content.firstChapter(episodeId)) {
        startEpisode(call, episodeId);
        return true;
    }
    auto save = call.account.saves.find(episodeId);
    // The chapter must exist as well as lie at or below the saved one: with chapters 1, 2 and 4
    // and a save at 4, naming 3 is refused.
    if (!call.content.hasChapter(episodeId, chapterId) || save == call.account.saves.end() ||
        save->second.chapterId < chapterId) {
        return call.refuse("Chapter not reached", "This chapter has not been reached yet.");
    }
    // Unlike starting over, this keeps the points: a save at chapter 5 with 12 points, reset to
    // chapter 3, stands at chapter 3, page 1, still with 12 points.
    startChapter(call, episodeId, chapterId, save->second.point);
    return true;
}

// 030014. The saves this list changed, or every save when it changed none.
bool saveRecords(Call& call) {
    Json* list = Json::createArray();
    for (const auto& [episode, save] : call.account.saves) {
        // The answer is built at once, so changes made by items after this one in the list do not
        // show in it.
        if (call.touchedEpisodes.empty() || call.touchedEpisodes.count(episode)) {
            list->append(saveJson(save));
        }
    }
    call.setResult(list);
    return true;
}

bool exchangeShop(Call& call) {
    Json* list = Json::createArray();
    // These are the same offers that exchangeAsset compares a request with, so an entry sent here
    // can be requested with exactly its asset id and amount.
    for (const ExchangeItem& item : call.settings.exchangeItems()) {
        Json* entry = list->append(object());
        entry->append("exchange_asset_id", integer(item.exchangeAssetId));
        entry->append("exchange_asset_num", integer(item.exchangeAssetNum));
        entry->append("asset_num", integer(item.assetNum));
    }
    call.setResult(list);
    return true;
}

// ---- 04: the shop ----

bool shopProducts(Call& call) {
    int64_t platform = 0;
    if (!readInt(call.item.params.get(), "os_type", 0, 999999999, platform)) {
        return call.malformed();
    }
    Json* list = Json::createArray();
    // The number is turned back into text for the lookup, so different spellings find the same
    // products: "007" is looked up as "7".
    for (const Product& product : call.settings.productsFor(std::to_string(platform))) {
        Json* entry = list->append(object());
        entry->append("product_id", Json::createString(product.productId));
        entry->append("asset_id", integer(product.assetId));
        entry->append("asset_num", integer(product.assetNum));
        entry->append("product_type", integer(product.productType));
    }
    call.setResult(list);
    return true;
}

// ---- 06: rewards ----

bool videoComplete(Call& call) {
    // The game reports a watched video until the server accepts it, so a video beyond the day's
    // limit is accepted and credits nothing.
    Account& account = call.account;
    int64_t credited = 0;
    // Both conditions must hold for a credit: videos left today, and room for the full amount.
    // Points are never credited in part.
    if (account.videosToday < call.settings.videoDailyLimit &&
        account.points + call.settings.videoPoints <= GameRules::kMaxBalance) {
        credited = call.settings.videoPoints;
        account.points += credited;
        // Only credited videos count. One that found the balance full does not use up the day's
        // allowance.
        account.videosToday += 1;
    }
    Json* result = object();
    result->append("point", integer(credited));
    call.setResult(result);
    return true;
}

// A claim id the game chose: 1 to 64 letters, digits, "-" and "_".
bool isClaimId(const std::string& id) {
    if (id.empty() || id.size() > kMaxClaimIdBytes) {
        return false;
    }
    for (char c : id) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!word && c != '-' && c != '_') {
            return false;
        }
    }
    return true;
}

Json* pointResult(int64_t points) {
    Json* result = object();
    result->append("point", integer(points));
    return result;
}

bool offerWallPoints(Call& call) {
    int64_t points = 0;
    const Json* params = call.item.params.get();
    if (!readInt(params, "point", 1, 1000000000, points)) {
        return call.malformed();
    }
    // The claim id is optional: a claim without one is credited each time it is sent.
    std::string claimId;
    // Asking member() first separates a missing claim id, which is allowed, from a bad one. An
    // empty text passes readString but fails isClaimId, so it is refused and not treated as
    // missing.
    if (member(params, "claim_id") &&
        (!readString(params, "claim_id", kMaxClaimIdBytes, claimId) || !isClaimId(claimId))) {
        return call.malformed();
    }
    Account& account = call.account;
    // Known claims are looked up before the limits are checked. A claim that used up the day's
    // allowance must still get its first answer when it is repeated. The stored amount is sent
    // back, whatever the repeat says in "point".
    for (const auto& [id, credited] : account.offerWallClaims) {
        if (!claimId.empty() && id == claimId) {
            // The first answer never reached the game: the same answer, nothing credited again.
            call.setResult(pointResult(credited));
            return true;
        }
    }
    // The game spends the points on the offer wall only after this succeeds, so a refused claim
    // keeps them there for a later day.
    if (points > call.settings.offerWallRequestLimit) {
        return call.refuse("Points not credited",
                           "More points than one offer can give were reported. Please contact support.");
    }
    // A claim is credited whole or not at all. With a daily limit of 500 and 450 already credited,
    // a claim of 60 is refused, while one of 50 still fits.
    if (account.offerWallPointsToday + points > call.settings.offerWallDailyLimit) {
        return call.refuse("Points not credited",
                           "Today's points from offers have reached their limit. They stay on the offer wall "
                           "and can be collected tomorrow.");
    }
    if (account.points + points > GameRules::kMaxBalance) {
        return call.refuse("Points full", "You hold as many points as a player can.");
    }
    // Past the last check: the balance, the day's total and the remembered claim change together.
    account.points += points;
    account.offerWallPointsToday += points;
    if (!claimId.empty()) {
        // A game has one claim under way at a time; the newest few cover any answer it lost.
        account.offerWallClaims.emplace_back(claimId, points);
        // Claims are stored in the order they came, so the front is the oldest: adding the 33rd
        // drops the first.
        if (account.offerWallClaims.size() > kKeptClaims) {
            account.offerWallClaims.erase(account.offerWallClaims.begin());
        }
    }
    call.setResult(pointResult(points));
    return true;
}

bool loginBonusVideo(Call& call) {
    // Doubles the day's login bonus once; a repeated report (the game repeats it until it is
    // accepted) is accepted with nothing more.
    Account& account = call.account;
    int64_t bonus = 0;
    // The grant is tried only when a bonus is waiting. If the rubies do not fit, bonusDoubled
    // stays false and the bonus can still be doubled later that day; the report succeeds with
    // bonus 0.
    if (videoAvailable(call) && grantAsset(account, kAssetRuby, account.bonusAmount, call.now)) {
        bonus = account.bonusAmount;
        account.bonusDoubled = true;
    }
    Json* result = object();
    result->append("bonus", integer(bonus));
    call.setResult(result);
    return true;
}

// ---- 07: premium choices ----

bool premiumPurchase(Call& call) {
    int episodeId = 0;
    int chapterId = 0;
    int ruby = 0;
    std::string billingId;
    const Json* params = call.item.params.get();
    // `ruby` is the price the game names; it is only compared with the server's price below.
    // readEpisode runs last in the chain because it may word its own refusal.
    if (!readInt(params, "chapter_id", 1, kMaxId, chapterId) || !readInt(params, "ruby", 0, 1000000, ruby) ||
        !readString(params, "billing_id", 200, billingId) || billingId.empty() || !isCleanText(billingId) ||
        !readEpisode(call, episodeId)) {
        return call.title.empty() ? call.malformed() : false;
    }
    // A premium answer of the chapter, or a paid ending: "<package>_EPISODE<episode>_<name>" of a
    // variant of the last chapter.
    int price = 0;
    bool known = call.content.premiumPrice(episodeId, chapterId, billingId, price);
    const std::vector<int>& chapters = call.content.chapters(episodeId);
    // The closing underscore keeps episode numbers apart: the prefix for episode 3 does not match
    // an id of episode 30.
    const std::string endingPrefix = call.settings.packageName + "_EPISODE" + std::to_string(episodeId) + "_";
    // For a package P and episode 3 the prefix is "P_EPISODE3_", 11 characters, so "P_EPISODE3_x"
    // names variant "x". compare() copes with an id shorter than the prefix, and substr runs only
    // after a match, when the id is long enough.
    if (!known && !chapters.empty() && chapterId == chapters.back() &&
        billingId.compare(0, endingPrefix.size(), endingPrefix) == 0 &&
        call.content.variantByName(episodeId, chapterId, billingId.substr(endingPrefix.size()))) {
        known = true;
        // The same setting that constants sends as LAST_EPISODE_RUBY_NUM, so the price the game
        // was told matches the one charged.
        price = call.settings.lastEpisodeRubyNum;
    }
    if (!known) {
        return call.refuse("Not for sale", "This choice cannot be bought.");
    }
    Account& account = call.account;
    call.setResult(object());
    // Comes before the price checks, so a repeat succeeds even if the price has changed or the
    // rubies are gone.
    if (account.choices.count({episodeId, chapterId, billingId})) {
        return true;  // bought once, never paid for twice
    }
    // Refusing a different price, lower or higher, means the player is charged exactly the amount
    // the game sent.
    if (ruby != price) {
        return call.refuse("Price changed", "The price of this choice is " + std::to_string(price) +
                                                " rubies. Please try again.");
    }
    if (account.rubies < price) {
        return call.refuse("Not enough rubies",
                           "You need " + std::to_string(price) + " rubies for this choice.");
    }
    account.rubies -= price;
    account.choices.insert({episodeId, chapterId, billingId});
    return true;
}

bool boughtChoices(Call& call) {
    // The bought-choice record format: chapter id as text, episode id as a number.
    Json* list = Json::createArray();
    for (const BoughtChoice& choice : call.account.choices) {
        Json* entry = list->append(object());
        entry->append("billing_id", Json::createString(choice.billingId));
        entry->append("chapter_id", Json::createString(std::to_string(choice.chapterId)));
        entry->append("episode_id", integer(choice.episodeId));
    }
    call.setResult(list);
    return true;
}

using Handler = bool (*)(Call&);

// The map is built on the first call, which C++ does safely when several threads arrive at once,
// and is const from then on. isKnownCode and apply both read it, so an entry added here makes a
// code both known and runnable. Codes 010001 and 010002 share one handler.
const std::map<std::string, Handler>& handlers() {
    static const std::map<std::string, Handler> kHandlers = {
        {"010001", login},
        {"010002", login},
        {"010003", constants},
        {"030001", userStatus},
        {"030002", userStatusUpdate},
        {"030003", ticketConsumption},
        {"030004", endingTicketConsumption},
        {"030005", episodeStatus},
        {"030006", storyComplete},
        {"030007", readScenes},
        {"030008", questionChoice},
        {"030009", exchangeAsset},
        {"030010", episodeComplete},
        {"030011", chapterOpen},
        {"030012", chapterRestart},
        {"030013", episodeReset},
        {"030014", saveRecords},
        {"030015", exchangeShop},
        {"030016", chapterReset},
        {"040003", shopProducts},
        {"040004", purchaseIos},
        {"040005", purchaseAndroid},
        {"040006", restoreIos},
        {"040007", redeliverAndroid},
        {"040008", purchaseAmazon},
        {"040009", redeliverAmazon},
        {"060001", videoComplete},
        {"060002", offerWallPoints},
        {"060003", loginBonusVideo},
        {"070001", premiumPurchase},
        {"070002", boughtChoices},
    };
    return kHandlers;
}

// The ticket clock and the day's counters, brought up to `now` before any item is applied.
void catchUp(Account& account, int64_t now, int64_t today) {
    // While the player holds one ticket or none, one falls due every 9000 seconds; at most two
    // can fall due, since the clock stops at two.
    while (account.tickets <= 1 && now - account.ticketTimestamp >= GameRules::kTicketSeconds) {
        account.tickets += 1;
        // The clock moves on by one ticket's time and not to `now`, so time already waited is
        // kept. With no tickets, a timestamp of 1000 and now at 15000, one ticket is added and the
        // timestamp becomes 10000; the remaining 5000 seconds count towards the next, due at
        // 19000.
        account.ticketTimestamp += GameRules::kTicketSeconds;
    }
    // Only the video and offer-wall counters start again here. The login bonus keeps its own day,
    // bonusDay, which login() compares and sets.
    if (account.rewardDay != today) {
        account.rewardDay = today;
        account.videosToday = 0;
        account.offerWallPointsToday = 0;
    }
}

}  // namespace

// Finds a parameter by name, or returns null when it is missing or `params` is null or not an
// object. The readers below rely on that and need no checks of their own. Of several members with
// the same name, the first counts.
const Json* member(const Json* params, const char* name) {
    if (!params || !params->isObject()) {
        return nullptr;
    }
    for (const Json* child = params->getChild(); child; child = child->getNext()) {
        if (child->getName() == name) {
            return child;
        }
    }
    return nullptr;
}

// Accepts a JSON number or decimal text and checks it against `low` and `high`, both included.
// `out` is written only on success, so callers keep their starting value after a failure.
bool readInt(const Json* params, const char* name, int64_t low, int64_t high, int64_t& out) {
    const Json* item = member(params, name);
    if (!item) {
        return false;
    }
    int64_t value = 0;
    if (item->isNumber()) {
        double number = item->getDouble();
        // Refuses NaN, infinities and fractions: 3.0 passes as 3, 3.5 does not. The limit of 1e15
        // lies below 2^53, where doubles still hold each integer exactly, and makes the conversion
        // to int64_t well defined.
        if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 1e15) {
            return false;
        }
        value = static_cast<int64_t>(number);
    } else if (!item->isString() || !parseDecimal(item->getStringView(), value)) {
        return false;
    }
    if (value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

bool readInt(const Json* params, const char* name, int low, int high, int& out) {
    int64_t value = 0;
    // The int64_t argument selects the other overload, so this does not call itself. Both bounds
    // are ints, so a value that passes fits an int.
    if (!readInt(params, name, static_cast<int64_t>(low), static_cast<int64_t>(high), value)) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

// The limit counts bytes, not characters, and a text of exactly `maxBytes` passes. An empty text
// passes as well; callers that need content test for it themselves.
bool readString(const Json* params, const char* name, size_t maxBytes, std::string& out) {
    const Json* item = member(params, name);
    if (!item || !item->isString() || item->getStringView().size() > maxBytes) {
        return false;
    }
    out = item->getString();
    return true;
}

// Adds to one balance, or returns false and leaves the account as it was. Callers depend on that:
// they take payment or mark a reward as given only after it returns true.
bool grantAsset(Account& account, int assetId, int64_t count, int64_t now) {
    if (count < 0) {
        return false;
    }
    int64_t* balance = nullptr;
    switch (assetId) {
        case kAssetRuby:
            balance = &account.rubies;
            break;
        case kAssetStoryTicket:
            balance = &account.tickets;
            break;
        case kAssetEndingTicket:
            balance = &account.endingTickets;
            break;
        default:
            // An unknown asset id can be granted only in the amount of zero, which changes
            // nothing.
            return count == 0;
    }
    if (*balance + count > GameRules::kMaxBalance) {
        return false;
    }
    // This needs the old ticket count and so must run before the balance changes. Going from 1 to
    // 3 sets the timestamp to now; going from 0 to 1 leaves the clock running, and from 2 to 3 it
    // is not touched.
    if (assetId == kAssetStoryTicket && account.tickets <= 1 && account.tickets + count > 1) {
        // The free-ticket clock stops at two tickets; it starts again when they are spent.
        account.ticketTimestamp = now;
    }
    *balance += count;
    return true;
}

// Takes one ticket without checking that there is one: the handlers test for at least one first,
// and the count would otherwise go negative.
void spendStoryTicket(Account& account, int64_t now) {
    // True only for the step from two tickets to one, where the stopped clock starts again from
    // now. From 1 to 0 the clock is already running and keeps the time waited; from 3 to 2 it
    // stays stopped.
    if (account.tickets > 1 && account.tickets - 1 <= 1) {
        account.ticketTimestamp = now;
    }
    account.tickets -= 1;
}

// Json holds numbers as doubles, which are exact for whole numbers up to 2^53.
Json* integer(int64_t value) {
    return Json::createNumber(static_cast<double>(value));
}

}  // namespace rules

GameRules::GameRules(const GameSettings& settings, const StoryContent& content, const StoreVerifier& verifier,
                     GameStore& store)
    : m_settings(settings), m_content(content), m_verifier(verifier), m_store(store) {}

bool GameRules::isKnownCode(const std::string& code) {
    return rules::handlers().count(code) != 0;
}

Account GameRules::welcome(int64_t now) const {
    Account account;
    account.createdAt = now;
    account.tickets = m_settings.welcomeTickets;
    account.rubies = m_settings.welcomeRubies;
    account.endingTickets = m_settings.welcomeEndingTickets;
    account.points = m_settings.welcomePoints;
    // The first free ticket is timed from this moment, provided the welcome tickets leave the
    // player with one or none.
    account.ticketTimestamp = now;
    return account;
}

int64_t GameRules::dayOf(int64_t now) const {
    int64_t local = now + m_settings.timeZoneOffsetSeconds;
    // Rounds down on both sides of zero, where plain division would round towards it. A local time
    // of -1 gives -((1 + 86399) / 86400) = -1, the day before day 0; -86400 is still day -1 and
    // -86401 is day -2.
    return local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
}

GameRules::Answer GameRules::apply(const std::string& accountId, int64_t now,
                                   const std::vector<RequestItem>& items) {
    Answer answer;
    // All codes are checked before the store is touched. One unknown code refuses the whole list,
    // and the at() lookup inside the update cannot throw for a missing code.
    for (const RequestItem& item : items) {
        if (!isKnownCode(item.code)) {
            answer.status = 2;
            answer.title = "Request refused";
            answer.message = "The game sent a request this server does not know (" + item.code + ").";
            return answer;
        }
    }
    // The day is worked out once from the same `now` that the items get, so a list handled around
    // midnight falls into a single day.
    const int64_t today = dayOf(now);
    JsonPtr responseList;
    GameStore::Outcome outcome =
        m_store.update(accountId, welcome(now), [&](GameStore::Transaction& transaction) {
            Account& account = transaction.account();
            // Runs before the first item, so that handlers check tickets and daily limits against
            // current numbers.
            rules::catchUp(account, now, today);
            responseList.reset(Json::createObject());
            // Declared outside the loop because it belongs to the whole list and not to one item.
            std::set<int> touched;
            for (const RequestItem& item : items) {
                // Each item gets a new Call with no result and an empty title and message.
                // Handlers that test call.title for emptiness depend on this.
                rules::Call call{m_settings, m_content, m_verifier, transaction, account, item,
                                 now,        today,     touched,    nullptr,     "",      ""};
                if (!rules::handlers().at(item.code)(call)) {
                    // The refusal's words are copied out before the Call goes out of scope.
                    // Returning false ends the list, so later items are not run.
                    answer.status = 2;
                    answer.title = call.title;
                    answer.message = call.message;
                    return false;
                }
                // A handler that set no result is answered with an empty object, so each accepted
                // item has an entry. release() gives up the Call's ownership, because the list
                // takes over the node.
                responseList->append(item.code, call.result ? call.result.release() : Json::createObject());
            }
            return true;
        });
    switch (outcome) {
        case GameStore::Outcome::Committed:
            // Results are handed over only after the commit, so the game is not told of changes
            // the store did not keep.
            answer.responseList = std::move(responseList);
            return answer;
        // The callback has already filled in the status, title and message of the refusal.
        case GameStore::Outcome::Discarded:
            return answer;
        // Leads to the general error below, which replaces anything the callback may have written
        // into the answer.
        case GameStore::Outcome::Failed:
            break;
    }
    answer.status = 2;
    answer.title = "Server error";
    answer.message = "The server could not complete the request. Please try again later.";
    return answer;
}

}  // namespace server
