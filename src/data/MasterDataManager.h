#pragma once

#include "data/SingletonLifecycle.h"
#include "engine/storage/Json.h"

#include <string>
#include <unordered_map>
#include <vector>

using engine::Json;

class CharacterImageData;
class CharacterMasterData;
class CharacterPositionData;
class EpisodeMasterData;
class SimpleSceneMasterData;
class StoryMasterData;

// The game's read-only content in memory: episodes, stories and the pages of the story being
// read, characters, image and sound paths, message texts, server constants, store products and
// exchange items. Reads "main.db" (and "en.db" when a translation ships, "i18n.db" for messages)
// through KRSQLiteUtil; every operation that switches to another file makes "main.db" current
// again before it returns, on every path.
//
// Records belong to the manager; pointers handed out stay valid until that list is reloaded.
// Missing tables or rows leave the lists empty; nothing here fails loudly. Singleton; main thread
// only.
class MasterDataManager {
public:
    struct I18n {
        int id = 0;
        int langId = 0;
        std::string text;
        std::string key;
    };
    struct Constant {
        std::string key;
        float value = 0.0f;
        std::string textValue;
        bool numeric = false;
    };
    struct Product {
        int price = 0;
        int assetId = 0;
        int assetCount = 0;
        std::string productId;
        std::string currency;
        int productType = 0;
        std::string storeDetail;
    };
    struct ExchangeProduct {
        int exchangeAssetId = 0;
        int exchangeAssetCount = 0;
        int assetCount = 0;
    };

    // Creates the instance (nothing happens when it exists). Always succeeds.
    static bool create();
    static void destroy();
    // The instance, or nullptr before `create`.
    static MasterDataManager* getInstance() { return s_pInstance; }

    // Loads images, sounds, episodes, stories and simple scenes, characters (with English
    // nicknames when a translation ships) and messages, with "main.db" current.
    void loadMasterData();
    void loadStoryMasterData();
    void loadCharacterMasterData();
    void loadI18nData();
    // Loads the pages of one story into its record (and their English texts when a translation
    // ships). Rows of a story id without a record are read and dropped.
    void loadSceneMasterData(int storyId);

    // Replace a list or map from a list of rows (table rows or server items with the same keys).
    void responseImageData(const Json* list);
    void responseSoundData(const Json* list);
    void responseEpisodeData(const Json* list);
    // Adds or replaces characters by id.
    void setCharacterMasterData(const Json* list);
    void responseConstantData(const Json* list);
    void responseExchangeShopData(const Json* list);
    // Replaces the products (prices 0 until the store describes them) and asks the store about
    // them (KRPurchaseManager::requestProductsInfo, when the purchase manager exists); its answer
    // goes to responseProductDetails.
    void responseShopData(const Json* list);
    // The store's detail list (a JSON array: detail texts, or objects on the Amazon build) for
    // applyProductDetails with the platform code of the build.
    void responseProductDetails(const Json* details);
    // The product ids of the products, in order: what the store is asked to describe.
    std::vector<std::string> getProductIdList() const;
    // The store's answer: one detail text (JSON) per product. Except on the platform code "3",
    // each detail whose "productId" matches a product sets its price ("price_amount_micros" /
    // 1,000,000, truncated), currency ("price_currency_code") and store detail. Details that do
    // not parse are skipped, and so are those whose price does not fit an int or is not above
    // zero (one line on standard error; the product keeps what it had, so a product the store
    // never described well is not sold). Afterwards the products count as ready.
    void applyProductDetails(const std::vector<std::string>& details, const std::string& platformCode);
    bool isProductsReady() const { return m_productsReady; }

    // The messages' languages (lang_id): the primary texts and their English translation.
    static constexpr int kMessageLangPrimary = 2;
    static constexpr int kMessageLangEnglish = 1;

    // The text of the message key for language 2, or the key itself when there is none.
    std::string i18n(const std::string& key) const;
    // The text of the message key in language `langId`: its first entry of that language, else
    // what i18n(key) gives.
    std::string i18n(const std::string& key, int langId) const;
    // The first numeric constant with the key, else 0.
    float getFloatConstant(const std::string& key) const;
    // The first text constant with the key, else empty.
    std::string getStringConstant(const std::string& key) const;
    // A copy of the first product with the id; without one a product of price 0, that id,
    // currency "JPY" and zeros.
    Product getProduct(const std::string& productId) const;
    const std::vector<Product>& getProductList() const { return m_products; }
    const std::vector<ExchangeProduct>& getExchangeProductList() const { return m_exchangeProducts; }

    StoryMasterData* getStory(int storyId) const;
    // The chapter's variant for `points`: the largest lower bound not above the points, else the
    // smallest lower bound; ties to the first in list order; nullptr without any variant.
    StoryMasterData* getStoryData(int episodeId, int chapterId, int points) const;
    StoryMasterData* getStoryDataUpper(int episodeId, int chapterId) const;
    StoryMasterData* getStoryDataLower(int episodeId, int chapterId) const;
    StoryMasterData* getStoryDataByName(int episodeId, int chapterId, const std::string& name) const;
    // True when the story's chapter is the highest of its episode and that chapter is above 1.
    bool isLastStory(const StoryMasterData* story) const;
    EpisodeMasterData* getEpisodeData(int episodeId) const;
    CharacterMasterData* getCharacterMasterData(int characterId) const;
    CharacterImageData* getCharacterImageData(int characterId, int styleId, int expressionId) const;
    CharacterPositionData* getCharacterPositionData(int characterId, int positionId) const;
    // Paths by id; empty when the id has no entry.
    std::string getImagePath(int imageId) const;
    std::string getSoundPath(int soundId) const;

    const std::vector<StoryMasterData*>& getStoryList() const { return m_stories; }
    const std::vector<SimpleSceneMasterData*>& getSimpleSceneList() const { return m_simpleScenes; }
    const std::vector<EpisodeMasterData*>& getEpisodeList() const { return m_episodes; }
    const std::vector<I18n>& getI18nList() const { return m_messages; }

private:
    friend class SingletonLifecycle<MasterDataManager>;

    MasterDataManager();
    ~MasterDataManager();
    MasterDataManager(const MasterDataManager&) = delete;
    MasterDataManager& operator=(const MasterDataManager&) = delete;

    bool _init();
    void _clear();
    void _finalize();
    void _destroy();

    void clearStories();
    void clearSimpleScenes();
    void clearEpisodes();
    void clearCharacters();
    void loadEnglishPages(StoryMasterData* story);

    static MasterDataManager* s_pInstance;

    std::unordered_map<int, std::string> m_imagePaths;
    std::unordered_map<int, std::string> m_soundPaths;
    std::vector<StoryMasterData*> m_stories;
    std::vector<SimpleSceneMasterData*> m_simpleScenes;
    std::vector<EpisodeMasterData*> m_episodes;
    std::unordered_map<int, CharacterMasterData*> m_characters;
    std::vector<Product> m_products;
    bool m_productsReady;
    std::vector<ExchangeProduct> m_exchangeProducts;
    std::vector<I18n> m_messages;
    // Key to the text of its first language-2 entry, built with the message list.
    std::unordered_map<std::string, std::string> m_messageIndex;
    std::vector<Constant> m_constants;
};
