#pragma once

#include "story/MasterDataBase.h"

// One screen position a character can take: the anchor as fractions of the design size (x of
// the width 640, y of the height 1136 from the bottom) and a uniform scale.
class CharacterPositionData : public MasterDataBase {
public:
    // A new position read from one element of a character's "positions" ("x-pt", "y-pt",
    // "scale-pt"), defaults when null; owned by the caller.
    static CharacterPositionData* create(const Json* json);

    CharacterPositionData();
    ~CharacterPositionData() override;
    void _clear() override;

    RECORD_PROPERTY(float, Scale)

public:
    float x;
    float y;
};
