/*
 * Reads a bought answer from a server item into three fields and writes those fields back out as
 * JSON text.
 */
#include "story/PurchasedChoice.h"

#include "data/KRSQLiteUtil.h"

#include <cassert>

PurchasedChoice* PurchasedChoice::create(const Json* json) {
    assert(json && "a purchased choice is always read from an item");
    PurchasedChoice* choice = new PurchasedChoice();
    choice->init();
    choice->m_BillingId = record::readString(json, "billing_id");
    choice->m_ChapterId = json_get_int(json, "chapter_id", 0);
    choice->m_EpisodeId = json_get_int(json, "episode_id", 0);
    return choice;
}

PurchasedChoice::PurchasedChoice() {
    // Within a constructor this runs the class's own version, giving both ids their starting 0.
    _clear();
}

PurchasedChoice::~PurchasedChoice() {
    _destroy();
}

void PurchasedChoice::_clear() {
    m_BillingId.clear();
    m_ChapterId = 0;
    m_EpisodeId = 0;
}

// Product "a", chapter 3, episode 12 gives {"billing_id":"a","chapter_id":"3","episode_id":12}.
std::string PurchasedChoice::toJson() const {
    return "{\"billing_id\":\"" + escapeJsonString(m_BillingId) + "\",\"chapter_id\":\"" +
           std::to_string(m_ChapterId) + "\",\"episode_id\":" + std::to_string(m_EpisodeId) + "}";
}
