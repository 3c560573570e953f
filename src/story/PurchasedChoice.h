#pragma once

#include "data/UserDataBase.h"

#include <string>

// A premium answer the player has bought: which store product, in which chapter of which episode.
class PurchasedChoice : public UserDataBase {
public:
    // A new record read from `json`, which must not be null; owned by the caller.
    static PurchasedChoice* create(const Json* json);

    PurchasedChoice();
    ~PurchasedChoice() override;
    void _clear() override;

    RECORD_PROPERTY(std::string, BillingId)
    RECORD_PROPERTY(int, ChapterId)
    RECORD_PROPERTY(int, EpisodeId)

public:
    // {"billing_id":"<id>","chapter_id":"<n>","episode_id":<n>}: the chapter in quotes, the
    // episode bare, as the server stores them. The billing id is written through the JSON string
    // escaping so that the text stays one object whatever the id holds.
    std::string toJson() const;
};
