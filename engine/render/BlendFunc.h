#pragma once

#include "engine/render/GL.h"

namespace engine {

// A GL blend function (source and destination factors). Textures of the engine hold
// premultiplied alpha, so the default is (ONE, ONE_MINUS_SRC_ALPHA).
struct BlendFunc {
    GLenum src = GL_ONE;
    GLenum dst = GL_ONE_MINUS_SRC_ALPHA;

    static const BlendFunc DISABLE;                  // (ONE, ZERO): overwrite
    static const BlendFunc ALPHA_PREMULTIPLIED;      // (ONE, ONE_MINUS_SRC_ALPHA)
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;  // (SRC_ALPHA, ONE_MINUS_SRC_ALPHA)
    static const BlendFunc ADDITIVE;                 // (SRC_ALPHA, ONE)

    bool operator==(const BlendFunc& other) const = default;
};

inline const BlendFunc BlendFunc::DISABLE{GL_ONE, GL_ZERO};
inline const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
inline const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
inline const BlendFunc BlendFunc::ADDITIVE{GL_SRC_ALPHA, GL_ONE};

}  // namespace engine
