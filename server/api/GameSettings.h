// The settings of the game rules: welcome state, bonuses, caps, prices, the shop, the forced
// update, maintenance and where the story content lives. Read from the server's settings file
// (engine::Config, keys KESTRO_SERVER_* and a few shared with the game); every key has a
// default, and a value that does not read as its kind stops the server at start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Config;
}

namespace server {

// Asset ids of the protocol: what a product, an exchange or a grant gives.
enum AssetId : int {
    kAssetStoryTicket = 1,
    kAssetEndingTicket = 2,
    kAssetRuby = 9,
};

struct Product {
    std::string productId;
    int assetId = 0;
    int assetNum = 0;
    int productType = 2;  // 1: the store transaction is consumed after the grant
};

struct ExchangeItem {
    int exchangeAssetId = 0;   // what the exchange gives
    int exchangeAssetNum = 0;  // how many of it
    int assetNum = 0;          // what it costs, in points
};

struct GameSettings {
    // Welcome state of a new account.
    int welcomeTickets = 1;
    int welcomeRubies = 10;
    int welcomeEndingTickets = 0;
    int welcomePoints = 0;

    // Seconds east of UTC of the time zone whose calendar days the daily rules count.
    int timeZoneOffsetSeconds = 9 * 3600;
    int loginBonusRubies = 5;
    int completionRubies = 3;

    // Rewarded video (060001): points per video, videos credited per day.
    int videoPoints = 10;
    int videoDailyLimit = 5;
    // Offer-wall points (060002): most points one claim may carry, most points per day.
    int offerWallRequestLimit = 1000;
    int offerWallDailyLimit = 3000;

    // Constants the game reads (010003).
    int ticketExchangePoint = 100;
    int endingTicketExchangePoint = 300;
    int lastEpisodeRubyNum = 30;

    std::vector<Product> products;        // every platform code but "3"
    std::vector<Product> amazonProducts;  // platform code "3"

    std::string packageName;
    std::string reviewUrl;

    // Forced update: login lists from an app version below this one get status 3 with the url.
    std::string minimumAppVersion;
    std::string updateUrl;

    bool maintenance = false;
    std::string maintenanceTitle = "Maintenance";
    std::string maintenanceMessage = "The game is under maintenance. Please come back a little later.";

    std::string contentPath;  // the game's main.db
    std::string contentPassphrase;
    std::string storePublicKeyPath;  // the sandbox store's RSA public key (PEM)

    std::string bannerFolder;  // holds banner_a.png and banner_b.png
    std::string bannerLink;    // the page a tap on the banner opens

    // Reads every key of `config`; false with a reason naming the key when a value is malformed.
    bool read(const engine::Config& config, std::string& error);

    // The products of a platform code.
    const std::vector<Product>& productsFor(const std::string& platformCode) const {
        return platformCode == "3" ? amazonProducts : products;
    }
    std::vector<ExchangeItem> exchangeItems() const;
};

// Compares dotted version texts number by number ("1.10" is above "1.9"; missing parts are 0).
// Parts that are not numbers compare as 0.
int compareVersions(const std::string& a, const std::string& b);

// Reads "+09:00", "-05:30", "+9", "UTC" or "Z" as seconds east of UTC.
bool parseTimeZone(const std::string& text, int& seconds);

}  // namespace server
