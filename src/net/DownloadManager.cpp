/*
 * Keeps one promotional picture in the writable folder up to date. A check asks the server for the
 * current picture address, file name and link, compares them with the local settings, and fetches
 * the file only when the address differs or the file is gone. The settings change only once the
 * file is on disk, so until then the getters keep returning the previous banner.
 */
#include "net/DownloadManager.h"

#include "data/KRLocalDataManager.h"
#include "engine/render/TextureCache.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/Json.h"
#include "net/ApiManager.h"
#include "net/KRNetworkManager.h"

#include <cctype>

DownloadManager* DownloadManager::s_pInstance = nullptr;

namespace {

const char* const kPathKey = "BANNER_IMAGE_PATH";
const char* const kUrlKey = "BANNER_IMAGE_URL";

// A null item, a missing member and a member that is not a string all give "", which
// bannerAnswered then refuses.
std::string stringMember(const engine::Json* item, const char* name) {
    const engine::Json* value = item ? item->getMember(name) : nullptr;
    return value && value->isString() ? std::string(value->getStringView()) : std::string();
}

// The text must be longer than the tail: "a.png" (5 against 4) is compared from index 1, while
// ".png" alone fails.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The banner is current once its picture is on disk: the three keys name it from now on, and
// the texture cache forgets an older picture of the same name.
void storeBanner(const std::string& image, const std::string& fileName, const std::string& url) {
    KRLocalDataManager* settings = KRLocalDataManager::getInstance();
    settings->setStringForKey(fileName, image);
    settings->setStringForKey(kPathKey, fileName);
    settings->setStringForKey(kUrlKey, url);
}

}  // namespace

bool DownloadManager::create() {
    return SingletonLifecycle<DownloadManager>::create(s_pInstance);
}

void DownloadManager::destroy() {
    SingletonLifecycle<DownloadManager>::destroy(s_pInstance);
}

DownloadManager::DownloadManager() {
    _clear();
}

DownloadManager::~DownloadManager() {
    _destroy();
}

bool DownloadManager::_init() {
    return true;
}

void DownloadManager::_clear() {
    m_busy = false;
}

void DownloadManager::_finalize() {}

void DownloadManager::_destroy() {}

bool DownloadManager::isBannerFileName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name.find("..") != std::string::npos || name[0] == '.') {
        return false;
    }
    for (char c : name) {
        // isalnum is undefined for negative values, so bytes above 127 need the cast.
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
        if (!plain) {
            return false;
        }
    }
    return endsWith(name, ".png") || endsWith(name, ".jpg") || endsWith(name, ".jpeg");
}

void DownloadManager::downloadBanner() {
    if (m_busy || !ApiManager::getInstance()) {
        return;
    }
    m_busy = true;
    ApiManager::getInstance()->requestBannerUrl(
        [](engine::Json* banner) {
            // The answer can arrive after destroy(), so the callback looks the instance up again
            // instead of capturing this.
            if (s_pInstance) {
                s_pInstance->bannerAnswered(stringMember(banner, "image"), stringMember(banner, "filename"),
                                            stringMember(banner, "url"));
            }
        },
        [](engine::Json*) {
            if (s_pInstance) {
                s_pInstance->m_busy = false;
            }
        });
}

void DownloadManager::bannerAnswered(const std::string& image, const std::string& fileName,
                                     const std::string& url) {
    // Cleared before the checks, so that a refused answer does not block later calls. The picture
    // download that may follow is not covered by the flag.
    m_busy = false;
    if (image.empty() || url.empty() || !isBannerFileName(fileName)) {
        return;
    }
    const std::string stored = KRLocalDataManager::getInstance()->getStringForKey(fileName);
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string path = files->getWritablePath() + fileName;
    // An equal address is not enough, because the file may have been deleted while the settings
    // stayed. With both in place only the settings are refreshed, since the link can change while
    // the picture does not.
    if (stored == image && files->isFileExist(path)) {
        storeBanner(image, fileName, url);
        return;
    }
    // The strings are captured by value because the references end before the asynchronous answer
    // comes.
    kestro::KRNetworkManager::getInstance()->downloadImage(
        image.c_str(), fileName.c_str(), [image, fileName, url, path] {
            // The cache is keyed by path, so without this getBanner could still return the picture
            // the file held before.
            engine::TextureCache::getInstance()->removeTextureForKey(path);
            storeBanner(image, fileName, url);
        });
}

engine::Texture2D* DownloadManager::getBanner() const {
    const std::string fileName = KRLocalDataManager::getInstance()->getStringForKey(kPathKey);
    if (fileName.empty()) {
        return nullptr;
    }
    return engine::TextureCache::getInstance()->addImage(engine::FileUtils::getInstance()->getWritablePath() +
                                                         fileName);
}

std::string DownloadManager::getBannerUrl() const {
    return KRLocalDataManager::getInstance()->getStringForKey(kUrlKey);
}
