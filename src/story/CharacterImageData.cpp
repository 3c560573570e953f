/*
 * Reads one image record from JSON; a null element keeps the constructor's defaults, and a missing
 * id reads as 0, so such a record answers to style 0 and expression 0.
 */
#include "story/CharacterImageData.h"

CharacterImageData* CharacterImageData::create(const Json* json) {
    CharacterImageData* image = new CharacterImageData();
    image->init();
    if (json) {
        image->m_ExpressionId = json_get_int(json, "expression_id", 0);
        image->m_CharacterStyleId = json_get_int(json, "style_id", 0);
        image->m_ImagePath = record::readString(json, "image");
    }
    return image;
}

CharacterImageData::CharacterImageData() {
    _clear();
}

CharacterImageData::~CharacterImageData() {
    _destroy();
}

void CharacterImageData::_clear() {
    m_ExpressionId = 0;
    m_CharacterStyleId = 0;
    m_ImagePath.clear();
}
