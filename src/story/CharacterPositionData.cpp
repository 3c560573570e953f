/*
 * A position starts at scale 1 and offset 0 through `_clear()`, and `create()` then overwrites
 * each value from the JSON, falling back per key to those same defaults.
 */
#include "story/CharacterPositionData.h"

CharacterPositionData* CharacterPositionData::create(const Json* json) {
    CharacterPositionData* position = new CharacterPositionData();
    position->init();
    if (json) {
        position->m_Scale = json_get_float(json, "scale-pt", 1.0f);
        position->x = json_get_float(json, "x-pt", 0.0f);
        position->y = json_get_float(json, "y-pt", 0.0f);
    }
    return position;
}

CharacterPositionData::CharacterPositionData() {
    _clear();
}

CharacterPositionData::~CharacterPositionData() {
    _destroy();
}

void CharacterPositionData::_clear() {
    m_Scale = 1.0f;
    x = 0.0f;
    y = 0.0f;
}
