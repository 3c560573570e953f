#include "app/GameApplication.h"

#include "data/KRSQLiteUtil.h"
#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "story/GameManager.h"

#include <cassert>

namespace {

const char* const kPackageFolder = "tmp/";

bool writeCopy(const std::string& data, const std::string& name) {
    return engine::FileUtils::getInstance()->writeDataToFile(data, staticGetPath(name));
}

}  // namespace

bool GameApplication::copyShippedDatabases() {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string mainData = files->getDataFromFile(std::string(kPackageFolder) + "main.db");
    if (mainData.empty()) {
        engine::logError("kestro", "the package holds no %smain.db (looked under %s); nothing copied",
                         kPackageFolder, files->getResourceRoot().c_str());
        return false;
    }
    if (!writeCopy(mainData, "main.db")) {
        engine::logError("kestro", "main.db cannot be written to %s", files->getWritablePath().c_str());
        return false;
    }

    // The flag follows the copy: with a copy that failed, English texts would be read from an
    // empty file.
    const std::string enData = files->getDataFromFile(std::string(kPackageFolder) + "en.db");
    if (!enData.empty()) {
        assert(GameManager::getInstance() && "GameManager must exist before the databases are copied");
        bool written = writeCopy(enData, "en.db");
        if (GameManager::getInstance()) {
            GameManager::getInstance()->setTransAvailable(written);
        }
    }
    const std::string i18nData = files->getDataFromFile(std::string(kPackageFolder) + "i18n.db");
    if (!i18nData.empty()) {
        writeCopy(i18nData, "i18n.db");
    }

    KRSQLiteUtil::init("main.db", true, KRSQLiteUtil::OpenMode::ExistingOnly);
    return true;
}
