/*
 * Turns the server's configuration texts into checked settings values and compares dotted version
 * texts. Reading runs in a fixed order: whole numbers from a table of keys and ranges, then the
 * time zone, the two product lists, the maintenance switch and last the plain texts. The first
 * value that fails its check ends the reading with an error, and members set before it keep their
 * new values, so settings from a failed read are only partly filled. The small parsers at the top
 * share one strict integer reader, so signs, blanks and trailing characters are judged alike in
 * products, offsets and versions.
 */
#include "server/api/GameSettings.h"

#include "engine/base/Config.h"

#include <charconv>

namespace server {

namespace {

const char* const kDefaultProducts =
    "ruby.10:9:10:1,ruby.60:9:60:1,ruby.130:9:130:1,ticket.3:1:3:1,ending_ticket.1:2:1:1";

// The whole text must be one decimal number within the inclusive range. "12x", " 12" and "+12" are
// refused, and so is a number too big for int. `out` is written only on success, which lets
// callers keep a default in it.
bool parseInt(const std::string& text, int low, int high, int& out) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [at, problem] = std::from_chars(text.data(), end, value);
    if (text.empty() || problem != std::errc() || at != end || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

// Empty parts are kept: "a,,b" gives three parts and an empty text gives one empty part. The
// result therefore has at least one element, and parseTimeZone relies on that when it reads
// parts[0].
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// "id:asset:count:type,..."; ids are letters, digits, '.', '_' and '-'.
bool parseProducts(const std::string& text, std::vector<Product>& out) {
    // An empty text is a valid, empty shop. After a failure `out` still holds the entries before
    // the bad one.
    out.clear();
    if (text.empty()) {
        return true;
    }
    for (const std::string& entry : split(text, ',')) {
        std::vector<std::string> fields = split(entry, ':');
        Product product;
        // The field count is tested first, because the later conditions index up to fields[3]. A
        // trailing comma leaves an empty last entry with one field, so the whole list is refused.
        if (fields.size() != 4 || fields[0].empty() || fields[0].size() > 100 ||
            !parseInt(fields[1], 1, 99, product.assetId) ||
            !parseInt(fields[2], 1, 100000, product.assetNum) ||
            !parseInt(fields[3], 1, 2, product.productType)) {
            return false;
        }
        for (char c : fields[0]) {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char can hold for non-ASCII bytes.
            if (!(isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) {
                return false;
            }
        }
        product.productId = fields[0];
        out.push_back(product);
    }
    return true;
}

}  // namespace

bool parseTimeZone(const std::string& text, int& seconds) {
    if (text == "UTC" || text == "Z") {
        seconds = 0;
        return true;
    }
    if (text.size() < 2 || (text[0] != '+' && text[0] != '-')) {
        return false;
    }
    std::vector<std::string> parts = split(text.substr(1), ':');
    int hours = 0;
    int minutes = 0;
    if (parts.size() > 2 || !parseInt(parts[0], 0, 14, hours) ||
        (parts.size() == 2 && !parseInt(parts[1], 0, 59, minutes))) {
        return false;
    }
    // The sign applies to hours and minutes together: "-05:30" gives (18000 + 1800) * -1 = -19800.
    seconds = (hours * 3600 + minutes * 60) * (text[0] == '-' ? -1 : 1);
    return true;
}

int compareVersions(const std::string& a, const std::string& b) {
    std::vector<std::string> left = split(a, '.');
    std::vector<std::string> right = split(b, '.');
    // Runs to the longer version, leaving missing parts at 0: "2" against "2.0.1" ties twice, then
    // 0 < 1 gives -1.
    for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        int x = 0;
        int y = 0;
        if (i < left.size() && !parseInt(left[i], 0, 1000000, x)) {
            x = 0;
        }
        if (i < right.size() && !parseInt(right[i], 0, 1000000, y)) {
            y = 0;
        }
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}

bool GameSettings::read(const engine::Config& config, std::string& error) {
    struct Number {
        const char* key;
        int* value;
        int low;
        int high;
    };
    const Number numbers[] = {
        {"KESTRO_SERVER_WELCOME_TICKETS", &welcomeTickets, 0, 1000},
        {"KESTRO_SERVER_WELCOME_RUBIES", &welcomeRubies, 0, 100000},
        {"KESTRO_SERVER_WELCOME_ENDING_TICKETS", &welcomeEndingTickets, 0, 1000},
        {"KESTRO_SERVER_WELCOME_POINTS", &welcomePoints, 0, 1000000},
        {"KESTRO_SERVER_LOGIN_BONUS", &loginBonusRubies, 0, 10000},
        {"KESTRO_SERVER_COMPLETION_RUBIES", &completionRubies, 0, 10000},
        {"KESTRO_SERVER_VIDEO_POINTS", &videoPoints, 0, 100000},
        {"KESTRO_SERVER_VIDEO_DAILY_LIMIT", &videoDailyLimit, 0, 1000},
        {"KESTRO_SERVER_OFFERWALL_REQUEST_LIMIT", &offerWallRequestLimit, 0, 10000000},
        {"KESTRO_SERVER_OFFERWALL_DAILY_LIMIT", &offerWallDailyLimit, 0, 100000000},
        {"KESTRO_SERVER_TICKET_EXCHANGE_POINT", &ticketExchangePoint, 1, 10000000},
        {"KESTRO_SERVER_ENDING_TICKET_EXCHANGE_POINT", &endingTicketExchangePoint, 1, 10000000},
        {"KESTRO_SERVER_LAST_EPISODE_RUBY_NUM", &lastEpisodeRubyNum, 1, 100000},
    };
    // An absent key leaves the member's initial value in place.
    for (const Number& number : numbers) {
        if (config.has(number.key) &&
            !parseInt(config.get(number.key), number.low, number.high, *number.value)) {
            error = std::string(number.key) + " must be a whole number from " + std::to_string(number.low) +
                    " to " + std::to_string(number.high);
            return false;
        }
    }
    if (!parseTimeZone(config.get("KESTRO_SERVER_TIME_ZONE", "+09:00"), timeZoneOffsetSeconds)) {
        error = "KESTRO_SERVER_TIME_ZONE must be an offset such as +09:00, -05:30 or UTC";
        return false;
    }
    // Each list falls back to the defaults by itself, so setting only the first key leaves the
    // Amazon list at the defaults.
    if (!parseProducts(config.get("KESTRO_SERVER_PRODUCTS", kDefaultProducts), products) ||
        !parseProducts(config.get("KESTRO_SERVER_PRODUCTS_AMAZON", kDefaultProducts), amazonProducts)) {
        error =
            "KESTRO_SERVER_PRODUCTS and KESTRO_SERVER_PRODUCTS_AMAZON list products as "
            "id:asset:count:type,...";
        return false;
    }
    std::string maintenanceText = config.get("KESTRO_SERVER_MAINTENANCE", "0");
    if (maintenanceText != "0" && maintenanceText != "1") {
        error = "KESTRO_SERVER_MAINTENANCE must be 0 or 1";
        return false;
    }
    maintenance = maintenanceText == "1";
    // Passing the current text as the fallback keeps the initial wording when the key is absent.
    maintenanceTitle = config.get("KESTRO_SERVER_MAINTENANCE_TITLE", maintenanceTitle);
    maintenanceMessage = config.get("KESTRO_SERVER_MAINTENANCE_MESSAGE", maintenanceMessage);
    packageName = config.get("KESTRO_PACKAGE_NAME");
    reviewUrl = config.get("KESTRO_SERVER_REVIEW_URL");
    minimumAppVersion = config.get("KESTRO_SERVER_MIN_APP_VERSION");
    updateUrl = config.get("KESTRO_UPDATE_URL");
    contentPath = config.getPath("KESTRO_SERVER_CONTENT_DB");
    contentPassphrase = config.get("KESTRO_DB_PASSPHRASE");
    storePublicKeyPath = config.getPath("KESTRO_SANDBOX_STORE_PUBLIC_KEY");
    bannerFolder = config.getPath("KESTRO_SERVER_BANNER_DIR");
    bannerLink = config.get("KESTRO_SERVER_BANNER_LINK");
    return true;
}

// Built anew on each call, so the prices are those last read.
std::vector<ExchangeItem> GameSettings::exchangeItems() const {
    return {
        {kAssetStoryTicket, 1, ticketExchangePoint},
        {kAssetEndingTicket, 1, endingTicketExchangePoint},
    };
}

}  // namespace server
