#pragma once

#include "data/SingletonLifecycle.h"

#include <string>

namespace engine {
class Texture2D;
}

// The promotional banner of the main menu. downloadBanner asks the banner service which picture
// is current (ApiManager::requestBannerUrl) and downloads it into the writable folder only when
// it changed; the local settings remember, under "BANNER_IMAGE_PATH" and "BANNER_IMAGE_URL",
// the file of the last banner written completely and the page it links to, and under the file
// name itself the address the file was downloaded from. Until a new picture has been written the
// previous banner stays current; every failure is silent.
//
// The file name comes from the answer, so only a plain picture name is accepted: letters,
// digits, "_", "-" and dots, ending in ".png", ".jpg" or ".jpeg", without "..". Anything else
// (a "/", "..", a name such as "user.db" or a settings key) stores nothing.
//
// Singleton; main thread only.
class DownloadManager {
public:
    static DownloadManager* s_pInstance;

    // Creates the instance (nothing happens when it exists). Always succeeds.
    static bool create();
    static void destroy();
    static DownloadManager* getInstance() { return s_pInstance; }

    // Starts a banner check; does nothing while the previous query is unanswered.
    void downloadBanner();
    // The current banner from the texture cache, or nullptr when there is none or its file
    // cannot be read. Owned by the cache.
    engine::Texture2D* getBanner() const;
    // The page the banner links to ("" when none).
    std::string getBannerUrl() const;
    // True from downloadBanner until its query has been answered and handled.
    bool isBusy() const { return m_busy; }

    // Whether the banner service's file name may be stored (see above).
    static bool isBannerFileName(const std::string& name);

    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

private:
    friend class SingletonLifecycle<DownloadManager>;

    DownloadManager();
    ~DownloadManager();
    bool _init();
    void _clear();
    void _finalize();
    void _destroy();

    void bannerAnswered(const std::string& image, const std::string& fileName, const std::string& url);

    bool m_busy;
};
