#pragma once

#include "story/MasterDataBase.h"

#include <string>

// One sprite image of a character: which expression in which costume style, and the image path
// handed to the texture cache.
class CharacterImageData : public MasterDataBase {
public:
    // A new image record read from one element of a character's "images" ("expression_id",
    // "style_id", "image"), defaults when null; owned by the caller.
    static CharacterImageData* create(const Json* json);

    CharacterImageData();
    ~CharacterImageData() override;
    void _clear() override;

    RECORD_PROPERTY(int, ExpressionId)
    RECORD_PROPERTY(int, CharacterStyleId)
    RECORD_PROPERTY(std::string, ImagePath)
};
