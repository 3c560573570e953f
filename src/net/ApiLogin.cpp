/*
 * Builds the daily login item and, once its answer is in, reads the granted bonus and announces it
 * to the player.
 */
#include "net/ApiLogin.h"

#include "data/MasterDataManager.h"
#include "data/MessageFormat.h"
#include "data/RecordSupport.h"
#include "framework/SceneManager.h"

#include <new>

ApiLogin* ApiLogin::create() {
    ApiLogin* item = new (std::nothrow) ApiLogin();
    if (item) {
        item->init();
        item->m_apiCode = kApiCode;
        item->m_param = "1";
    }
    return item;
}

int ApiLogin::responseSuccess(const engine::Json* item) {
    const int bonus = record::readInt(item, "loginBonus", 0);
    // Without a scene manager the popup is left out, but the bonus is still returned for the
    // caller to act on.
    if (bonus > 0 && SceneManager::s_pInstance) {
        const std::string key = "MS_LOGIN_BONUS_GET";
        // Without master data the key itself serves as the text.
        const std::string text =
            MasterDataManager::getInstance() ? MasterDataManager::getInstance()->i18n(key) : key;
        SceneManager::s_pInstance->openOneButtonPopup("", formatMessage(text, bonus).c_str(), nullptr,
                                                      nullptr);
    }
    return bonus;
}
