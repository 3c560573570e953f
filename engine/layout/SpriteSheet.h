#pragma once

#include <string>

namespace engine {

// Sprite sheets as layouts name them: an XML property list (".plist", formats 0 to 3 of the
// common sheet packers) that names a picture and the frames within it. Loading a sheet puts
// each frame into the sprite-frame cache under its name. The picture is the one the sheet's
// metadata names, beside the sheet (else the sheet's name with ".png").
//
// Sheets are outside bytes: a malformed one is refused with one line on standard error naming
// it, and frames stored rotated (which the engine's frames cannot draw) are left out with one
// line. Main thread only; needs the GL context (the picture becomes a texture).
class SpriteSheet {
public:
    // Loads the frames of the sheet at `path` (a package path; frames already cached are
    // replaced). Returns false when the sheet or its picture cannot be read.
    static bool load(const std::string& path);
};

}  // namespace engine
