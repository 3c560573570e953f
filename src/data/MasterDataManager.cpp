/*
 * Copies database rows and server or store answers into lists and maps, then answers lookups from
 * those copies. The load methods select tables and pass the rows to the response and set methods,
 * or build records directly; the response methods also accept lists from elsewhere. English texts
 * are a second pass that fills in records the primary pass has already created, so the primary
 * rows must come first. Stories, simple scenes, episodes and characters are held as owning raw
 * pointers, which is why each has its own clearing method. Products go through two stages: the
 * shop list creates them, and the store's later answer adds prices and marks them ready.
 */
#include "data/MasterDataManager.h"

#include "data/KRSQLiteUtil.h"
#include "data/RecordSupport.h"
#include "engine/base/Log.h"
#include "platform/KRDeviceInfo.h"
#include "shop/KRPurchaseManager.h"
#include "story/CharacterImageData.h"
#include "story/CharacterMasterData.h"
#include "story/CharacterPositionData.h"
#include "story/EpisodeMasterData.h"
#include "story/GameManager.h"
#include "story/SceneMasterData.h"
#include "story/SimpleSceneMasterData.h"
#include "story/StoryMasterData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

MasterDataManager* MasterDataManager::s_pInstance = nullptr;

namespace {

using engine::JsonPtr;

// Reads from whichever database is current, so the same call made inside a useDatabase callback
// reads the other file.
JsonPtr selectAll(const std::string& table) {
    return JsonPtr(KRSQLiteUtil::select(table, "", "*"));
}

// The whole units of a store price given in millionths, truncated; false when they do not fit
// an int (or are no number at all), where the conversion would be undefined.
bool wholeUnitsOfMicros(double micros, int& units) {
    const double whole = std::trunc(micros / 1000000.0);
    // The condition is written as a negated range test because NaN fails both comparisons and is
    // therefore refused as well. For example, 1990000 micros give 1.99, which truncates to 1.
    if (!(whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max())) {
        return false;
    }
    units = static_cast<int>(whole);
    return true;
}

// Without a game manager the answer is false, so the English passes are skipped.
bool isTransAvailable() {
    const GameManager* game = GameManager::getInstance();
    return game && game->isTransAvailable();
}

// The vectors hold bare pointers, so clearing one without deleting its records first would leak
// them.
template <typename Record>
void deleteAll(std::vector<Record*>& records) {
    for (Record* record : records) {
        delete record;
    }
    records.clear();
}

// The old map is emptied even when the list is null. If two rows carry the same id, the later path
// replaces the earlier one.
void fillPaths(std::unordered_map<int, std::string>& paths, const Json* list, const char* idKey) {
    paths.clear();
    for (const Json* row = list ? list->getChild() : nullptr; row; row = row->getNext()) {
        paths[record::readInt(row, idKey, 0)] = record::readString(row, "path");
    }
}

std::string findPath(const std::unordered_map<int, std::string>& paths, int id) {
    auto it = paths.find(id);
    return it == paths.end() ? std::string() : it->second;
}

}  // namespace

bool MasterDataManager::create() {
    return SingletonLifecycle<MasterDataManager>::create(s_pInstance);
}

void MasterDataManager::destroy() {
    SingletonLifecycle<MasterDataManager>::destroy(s_pInstance);
}

MasterDataManager::MasterDataManager() {
    _clear();
}

MasterDataManager::~MasterDataManager() {
    _destroy();
}

// There is nothing to acquire here; the content arrives later through loadMasterData and the
// response methods.
bool MasterDataManager::_init() {
    return true;
}

// Drops the record pointers without deleting them, so it is correct only on empty lists or after
// the clear methods have run. The constructor relies on it to give m_productsReady its first
// value.
void MasterDataManager::_clear() {
    m_imagePaths.clear();
    m_soundPaths.clear();
    m_stories.clear();
    m_simpleScenes.clear();
    m_episodes.clear();
    m_characters.clear();
    m_products.clear();
    m_productsReady = false;
    m_exchangeProducts.clear();
    m_messages.clear();
    m_messageIndex.clear();
    m_constants.clear();
}

void MasterDataManager::_finalize() {}

// The four clear methods free the records first, because _clear would otherwise discard the last
// pointers to them.
void MasterDataManager::_destroy() {
    clearStories();
    clearSimpleScenes();
    clearEpisodes();
    clearCharacters();
    _clear();
}

void MasterDataManager::clearStories() {
    deleteAll(m_stories);
}

void MasterDataManager::clearSimpleScenes() {
    deleteAll(m_simpleScenes);
}

void MasterDataManager::clearEpisodes() {
    deleteAll(m_episodes);
}

void MasterDataManager::clearCharacters() {
    for ([[maybe_unused]] auto& [id, character] : m_characters) {
        delete character;
    }
    m_characters.clear();
}

// The selects run on the current database, and this method does not choose one itself, unlike
// loadSceneMasterData. Each temporary row list lives until the end of its statement, long enough
// for the response method to copy what it needs.
void MasterDataManager::loadMasterData() {
    responseImageData(selectAll("images").get());
    responseSoundData(selectAll("sounds").get());
    responseEpisodeData(selectAll("episodes").get());
    loadStoryMasterData();
    loadCharacterMasterData();
    loadI18nData();
}

// Each table is read before its old records are freed, and a null result leaves that list empty.
// Pages added to the old story records are not carried over, so loadSceneMasterData has to run
// again for a story that is being read.
void MasterDataManager::loadStoryMasterData() {
    JsonPtr stories = selectAll("stories");
    clearStories();
    for (const Json* row = stories ? stories->getChild() : nullptr; row; row = row->getNext()) {
        m_stories.push_back(StoryMasterData::create(row));
    }
    JsonPtr simpleScenes = selectAll("simple_scenes");
    clearSimpleScenes();
    for (const Json* row = simpleScenes ? simpleScenes->getChild() : nullptr; row; row = row->getNext()) {
        m_simpleScenes.push_back(SimpleSceneMasterData::create(row));
    }
}

// The primary rows go in first because the English pass only sets nicknames on characters that
// already exist.
void MasterDataManager::loadCharacterMasterData() {
    setCharacterMasterData(selectAll("characters").get());
    if (!isTransAvailable()) {
        return;
    }
    KRSQLiteUtil::useDatabase("en.db", true, KRSQLiteUtil::OpenMode::ExistingOnly, [this] {
        JsonPtr rows = selectAll("characters");
        for (const Json* row = rows ? rows->getChild() : nullptr; row; row = row->getNext()) {
            // An English row whose id has no primary character is ignored rather than creating a
            // record.
            if (CharacterMasterData* character =
                    getCharacterMasterData(record::readInt(row, "character_id", 0))) {
                character->setEnNickname(record::readString(row, "nick_name"));
            }
        }
    });
}

void MasterDataManager::loadI18nData() {
    // The message list and its index are emptied inside the callback, so both keep their contents
    // unless it runs.
    KRSQLiteUtil::useDatabase("i18n.db", false, KRSQLiteUtil::OpenMode::ExistingOnly, [this] {
        m_messages.clear();
        m_messageIndex.clear();
        JsonPtr rows = selectAll("messages");
        for (const Json* row = rows ? rows->getChild() : nullptr; row; row = row->getNext()) {
            I18n message;
            message.id = record::readInt(row, "id", 0);
            message.langId = record::readInt(row, "lang_id", 0);
            message.text = record::readString(row, "description");
            message.key = record::readString(row, "key");
            if (message.key.empty()) {
                continue;
            }
            // The index copies the key and text before the message is moved into the list below.
            // In the opposite order it would read moved-from strings.
            if (message.langId == kMessageLangPrimary) {
                m_messageIndex.emplace(message.key, message.text);  // the first entry wins
            }
            m_messages.push_back(std::move(message));
        }
    });
}

void MasterDataManager::loadSceneMasterData(int storyId) {
    // The scenes must come from the main database, so it is selected explicitly instead of relying
    // on what an earlier caller left current.
    KRSQLiteUtil::useMainDatabase();
    JsonPtr rows(KRSQLiteUtil::select("scenes", "WHERE story_id = " + std::to_string(storyId), "*"));
    StoryMasterData* story = getStory(storyId);
    if (!story) {
        return;
    }
    // Emptying the page list first keeps a second load of the same story from adding its pages
    // twice.
    story->clearSceneList();
    for (const Json* row = rows ? rows->getChild() : nullptr; row; row = row->getNext()) {
        story->addSceneData(SceneMasterData::create(row));
    }
    // This has to follow the loop above, since loadEnglishPages looks for existing pages to fill
    // and adds none.
    if (isTransAvailable()) {
        loadEnglishPages(story);
    }
}

// The English database may number its stories on its own, so the story is found by episode and
// chapter. A chapter with several variants has several English stories: the one carrying the
// main story's id is the variant's own, otherwise the first is taken.
void MasterDataManager::loadEnglishPages(StoryMasterData* story) {
    KRSQLiteUtil::useDatabase("en.db", true, KRSQLiteUtil::OpenMode::ExistingOnly, [story] {
        JsonPtr stories(KRSQLiteUtil::select("stories",
                                             "WHERE episode_id = " + std::to_string(story->getEpisodeId()) +
                                                 " AND chapter_id = " + std::to_string(story->getChapterId()),
                                             "*"));
        const Json* first = stories ? stories->getChild() : nullptr;
        if (!first) {
            return;  // no English story: the pages keep only their primary texts
        }
        // Suppose the English rows for this chapter have ids 40 and 41. Story 41 finds its own row
        // and moves first to it, while story 57 finds no match and keeps the row of 40.
        for (const Json* row = first; row; row = row->getNext()) {
            if (record::readInt(row, "story_id", 0) == story->getStoryId()) {
                first = row;
                break;
            }
        }
        const int englishId = record::readInt(first, "story_id", story->getStoryId());
        JsonPtr rows(KRSQLiteUtil::select("scenes", "WHERE story_id = " + std::to_string(englishId), "*"));
        for (const Json* row = rows ? rows->getChild() : nullptr; row; row = row->getNext()) {
            const int pageId = record::readInt(row, "page_id", 0);
            const std::string context = record::readString(row, "context");
            // The loop does not stop at the first match, so pages sharing a page id all receive
            // the text. An English page without a counterpart is dropped, and if two English rows
            // have the same page id the later text stays.
            for (SceneMasterData* page : story->getSceneList()) {
                if (page->getPageId() == pageId) {
                    page->setEn(context);
                }
            }
        }
    });
}

void MasterDataManager::responseImageData(const Json* list) {
    fillPaths(m_imagePaths, list, "image_id");
}

void MasterDataManager::responseSoundData(const Json* list) {
    fillPaths(m_soundPaths, list, "sound_id");
}

// The old episodes are freed even for a null list, so pointers from getEpisodeData must not be
// kept across this call.
void MasterDataManager::responseEpisodeData(const Json* list) {
    clearEpisodes();
    for (const Json* row = list ? list->getChild() : nullptr; row; row = row->getNext()) {
        m_episodes.push_back(EpisodeMasterData::create(row));
    }
}

// Unlike the other list setters, this one does not empty the map first: characters absent from the
// list stay as they were.
void MasterDataManager::setCharacterMasterData(const Json* list) {
    for (const Json* row = list ? list->getChild() : nullptr; row; row = row->getNext()) {
        CharacterMasterData* character = CharacterMasterData::create(row);
        // A new id gets a null slot, and deleting null does nothing. For an id already present,
        // the old record is freed before the new one takes its place, so earlier pointers to that
        // character become invalid.
        CharacterMasterData*& slot = m_characters[character->getCharacterId()];
        delete slot;
        slot = character;
    }
}

void MasterDataManager::responseConstantData(const Json* list) {
    m_constants.clear();
    for (const Json* element = list ? list->getChild() : nullptr; element; element = element->getNext()) {
        Constant constant;
        const int stringFlag = record::readInt(element, "string_flg", 0);
        constant.key = record::readString(element, "key");
        // The flag decides which of the two value fields is filled, and the getters check it
        // again. With string_flg 1 the value goes to textValue and getFloatConstant passes over
        // the entry; with 0, or no flag, it is read as a number.
        constant.numeric = stringFlag == 0;
        if (constant.numeric) {
            constant.value = record::readFloat(element, "value", 0.0f);
        } else {
            constant.textValue = record::readString(element, "value");
        }
        m_constants.push_back(std::move(constant));
    }
}

// The previous items are dropped even when the list is null, leaving no exchange items.
void MasterDataManager::responseExchangeShopData(const Json* list) {
    m_exchangeProducts.clear();
    for (const Json* element = list ? list->getChild() : nullptr; element; element = element->getNext()) {
        ExchangeProduct item;
        item.exchangeAssetId = record::readInt(element, "exchange_asset_id", 0);
        item.exchangeAssetCount = record::readInt(element, "exchange_asset_num", 0);
        item.assetCount = record::readInt(element, "asset_num", 0);
        m_exchangeProducts.push_back(item);
    }
}

// The new list must be complete before the store is asked, because getProductIdList builds the
// request from m_products.
void MasterDataManager::responseShopData(const Json* list) {
    // The ready flag survives: once the store has answered, the shop does not wait again.
    m_products.clear();
    for (const Json* element = list ? list->getChild() : nullptr; element; element = element->getNext()) {
        Product product;
        product.productId = record::readString(element, "product_id");
        product.assetId = record::readInt(element, "asset_id", 0);
        product.assetCount = record::readInt(element, "asset_num", 0);
        product.productType = record::readInt(element, "product_type", 2);
        m_products.push_back(std::move(product));
    }
    // The store describes the products; its answer fills in their prices.
    if (kestro::KRPurchaseManager* purchase = kestro::KRPurchaseManager::getInstance()) {
        purchase->requestProductsInfo(
            getProductIdList(),
            [](Json* details) {
                // The callback looks the instance up again instead of capturing this, so an answer
                // arriving after destroy is ignored.
                if (s_pInstance) {
                    s_pInstance->responseProductDetails(details);
                }
            },
            [] {});
    }
}

void MasterDataManager::responseProductDetails(const Json* details) {
    // One detail per described product: a detail text (JSON) on the ordinary build, an object on
    // the Amazon one, whose details are not read.
    std::vector<std::string> texts;
    for (const Json* detail = details ? details->getChild() : nullptr; detail; detail = detail->getNext()) {
        // Both forms end up as text, so applyProductDetails can take one kind of input. A null
        // list gives no texts, yet the call below still marks the products ready.
        texts.push_back(detail->isString() ? detail->getString() : detail->toString());
    }
    applyProductDetails(texts, KRDeviceInfo::getPlatform());
}

std::vector<std::string> MasterDataManager::getProductIdList() const {
    std::vector<std::string> ids;
    for (const Product& product : m_products) {
        ids.push_back(product.productId);
    }
    return ids;
}

// Ready means that an answer has been handled, not that it priced anything: the flag is set even
// if no detail matched or each one was refused.
void MasterDataManager::applyProductDetails(const std::vector<std::string>& details,
                                            const std::string& platformCode) {
    // The Amazon store's details carry no price fields this manager reads.
    if (platformCode != "3") {
        for (const std::string& text : details) {
            JsonPtr detail(Json::parse(text));
            if (!detail) {
                continue;
            }
            const std::string productId = record::readString(detail.get(), "productId");
            // A price that does not fit the field, or is not above zero, is not one the store can
            // have meant: the product stays undescribed, so it is not sold until the store says
            // better.
            int price = 0;
            const double micros = record::readDouble(detail.get(), "price_amount_micros", 0.0);
            // Two tests are needed. A micros value of -5000000 becomes -5, which fits an int, and
            // a missing price is read as 0, which fits too; the second test refuses both. A valid
            // 1200000000 becomes 1200.
            if (!wholeUnitsOfMicros(micros, price) || !(micros > 0.0)) {
                engine::logWarning("data", "store detail of %s has a price out of range (%g micros); refused",
                                   productId.c_str(), micros);
                continue;
            }
            // The search continues after a match, so entries that repeat a product id all get the
            // same price, currency and detail.
            for (Product& product : m_products) {
                if (product.productId == productId) {
                    product.price = price;
                    product.currency = record::readString(detail.get(), "price_currency_code");
                    product.storeDetail = text;
                }
            }
        }
    }
    m_productsReady = true;
}

// Returning the key makes a missing message show up as its key instead of as blank text.
std::string MasterDataManager::i18n(const std::string& key) const {
    auto it = m_messageIndex.find(key);
    return it == m_messageIndex.end() ? key : it->second;
}

// The index holds primary texts alone, so other languages are searched in the full list. A key
// without an entry in langId falls back to the primary text, and then to the key itself.
std::string MasterDataManager::i18n(const std::string& key, int langId) const {
    if (langId != kMessageLangPrimary) {
        // Asked for by screens as they open, a handful of keys each: a scan is enough.
        for (const I18n& message : m_messages) {
            if (message.langId == langId && message.key == key) {
                return message.text;
            }
        }
    }
    return i18n(key);
}

float MasterDataManager::getFloatConstant(const std::string& key) const {
    for (const Constant& constant : m_constants) {
        // A text constant with the same key does not end the search; a numeric one further down
        // can still be found.
        if (constant.numeric && constant.key == key) {
            return constant.value;
        }
    }
    return 0.0f;
}

std::string MasterDataManager::getStringConstant(const std::string& key) const {
    for (const Constant& constant : m_constants) {
        // Mirrors the numeric getter: entries flagged as numeric are passed over even when their
        // key matches.
        if (!constant.numeric && constant.key == key) {
            return constant.textValue;
        }
    }
    return std::string();
}

// Because the result is a copy, it stays usable after responseShopData replaces the list, but it
// does not pick up a price that arrives later.
MasterDataManager::Product MasterDataManager::getProduct(const std::string& productId) const {
    for (const Product& product : m_products) {
        if (product.productId == productId) {
            return product;
        }
    }
    Product missing;
    missing.productId = productId;
    missing.currency = "JPY";
    return missing;
}

StoryMasterData* MasterDataManager::getStory(int storyId) const {
    for (StoryMasterData* story : m_stories) {
        if (story->getStoryId() == storyId) {
            return story;
        }
    }
    return nullptr;
}

// One pass tracks two candidates. With lower bounds 0, 30 and 60, 45 points select 30, since 60 is
// too high and 30 beats 0. With bounds 20 and 50, 10 points reach neither, so the result is the
// lowest, 20. The strict comparisons keep the earlier story on a tie.
StoryMasterData* MasterDataManager::getStoryData(int episodeId, int chapterId, int points) const {
    StoryMasterData* best = nullptr;
    StoryMasterData* lowest = nullptr;
    for (StoryMasterData* story : m_stories) {
        if (story->getEpisodeId() != episodeId || story->getChapterId() != chapterId) {
            continue;
        }
        const int lower = story->getLower();
        if (lower <= points && (!best || lower > best->getLower())) {
            best = story;
        }
        if (!lowest || lower < lowest->getLower()) {
            lowest = story;
        }
    }
    return best ? best : lowest;
}

// Finds the highest lower bound and asks getStoryData for that many points: bounds 0, 30 and 60
// give 60. Starting from 0 also works when all bounds are negative, because -20 and -5 both
// qualify and -5 is the larger.
StoryMasterData* MasterDataManager::getStoryDataUpper(int episodeId, int chapterId) const {
    int points = 0;
    for (const StoryMasterData* story : m_stories) {
        if (story->getEpisodeId() == episodeId && story->getChapterId() == chapterId) {
            points = std::max(points, story->getLower());
        }
    }
    return getStoryData(episodeId, chapterId, points);
}

// Starting from 0 matters only for negative bounds: -10 and 0 give -10 points and thus the first
// variant. With bounds 20 and 50 the points stay 0, neither qualifies, and getStoryData falls back
// to the lowest, 20.
StoryMasterData* MasterDataManager::getStoryDataLower(int episodeId, int chapterId) const {
    int points = 0;
    for (const StoryMasterData* story : m_stories) {
        if (story->getEpisodeId() == episodeId && story->getChapterId() == chapterId) {
            points = std::min(points, story->getLower());
        }
    }
    return getStoryData(episodeId, chapterId, points);
}

// The name must match exactly, and unlike getStoryData there is no fallback variant.
StoryMasterData* MasterDataManager::getStoryDataByName(int episodeId, int chapterId,
                                                       const std::string& name) const {
    for (StoryMasterData* story : m_stories) {
        if (story->getEpisodeId() == episodeId && story->getChapterId() == chapterId &&
            story->getName() == name) {
            return story;
        }
    }
    return nullptr;
}

// Compares episode and chapter numbers, not record pointers, so all variants of the last chapter
// count as last. In an episode with chapters 1 to 3, chapter 3 gives true; in one with chapter 1
// alone, the result is false.
bool MasterDataManager::isLastStory(const StoryMasterData* story) const {
    if (!story) {
        return false;
    }
    int lastChapter = 0;
    bool seen = false;
    for (const StoryMasterData* other : m_stories) {
        if (other->getEpisodeId() == story->getEpisodeId()) {
            // The first match sets the maximum directly, so the initial 0 never competes with real
            // chapter numbers.
            lastChapter = seen ? std::max(lastChapter, other->getChapterId()) : other->getChapterId();
            seen = true;
        }
    }
    return seen && story->getChapterId() == lastChapter && lastChapter > 1;
}

EpisodeMasterData* MasterDataManager::getEpisodeData(int episodeId) const {
    for (EpisodeMasterData* episode : m_episodes) {
        if (episode->getEpisodeId() == episodeId) {
            return episode;
        }
    }
    return nullptr;
}

CharacterMasterData* MasterDataManager::getCharacterMasterData(int characterId) const {
    // Uses find because indexing the map would insert an empty slot for an unknown id.
    auto it = m_characters.find(characterId);
    return it == m_characters.end() ? nullptr : it->second;
}

// An unknown character yields nullptr before any style lookup; otherwise the character's own
// record resolves the style and expression.
CharacterImageData* MasterDataManager::getCharacterImageData(int characterId, int styleId,
                                                             int expressionId) const {
    const CharacterMasterData* character = getCharacterMasterData(characterId);
    return character ? character->getCharacterImageData(styleId, expressionId) : nullptr;
}

CharacterPositionData* MasterDataManager::getCharacterPositionData(int characterId, int positionId) const {
    const CharacterMasterData* character = getCharacterMasterData(characterId);
    return character ? character->getCharacterPositionData(positionId) : nullptr;
}

std::string MasterDataManager::getImagePath(int imageId) const {
    return findPath(m_imagePaths, imageId);
}

std::string MasterDataManager::getSoundPath(int soundId) const {
    return findPath(m_soundPaths, soundId);
}
