#include "framework/KRResourceManager.h"

#include <new>

#include "engine/base/Log.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/NodeLoaderLibrary.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileUtils.h"

namespace kestro {

namespace {

// The four programs pair these fragment stages with the engine's sprite vertex stage (design-space
// vertices projected, colour and texture coordinate passed through as v_color and v_texCoord).

// Luminance with the button's own weights (they do not sum to one: the grey look is darker).
const char* const kGrayFragmentShader = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    vec4 color = v_color * texture2D(u_texture, v_texCoord);
    float c = dot(color.rgb, vec3(0.165, 0.53, 0.053));
    gl_FragColor = vec4(c, c, c, color.a);
}
)";

// The picture alone, the vertex colour is not applied.
const char* const kSepiaFragmentShader = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    vec4 base = texture2D(u_texture, v_texCoord);
    float g = dot(base.rgb, vec3(0.298912, 0.586611, 0.114478));
    gl_FragColor = vec4(g * 1.07, g * 0.74, g * 0.43, base.a);
}
)";

// A horizontal shake: u_Rate runs from 0 to 1 over the transition, giving 2.5 sine periods of
// up to 5% of the width. Near the edge the shake moves towards, the picture is squeezed rather
// than sampled past its border. u_ShaderType: 2 grey, 3 sepia, other values plain colours.
const char* const kQuakeFragmentShader = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
uniform float u_Rate;
uniform int u_ShaderType;
const float PI = 3.14159265359;
void main() {
    float coef = sin(PI * u_Rate * 5.0) * 0.05;
    float x = v_texCoord.x + coef;
    if (coef > 0.0) {
        if (x > 1.0 - coef) {
            x = 1.0 - coef + (x - 1.0 + coef) * 0.5;
        }
    } else if (x < -coef) {
        x = (x - coef) * 0.5;
    }
    vec4 color = vec4(texture2D(u_texture, vec2(x, v_texCoord.y)).rgb, 1.0);
    float g = dot(color.rgb, vec3(0.298912, 0.586611, 0.114478));
    if (u_ShaderType == 2) {
        color = vec4(g, g, g, 1.0);
    } else if (u_ShaderType == 3) {
        color = vec4(g * 1.07, g * 0.74, g * 0.43, 1.0);
    }
    gl_FragColor = color * v_color;
}
)";

// A masked wipe: where the mask's red channel is still at or above u_Rate the current picture
// shows (with u_ShaderType), elsewhere next_texture (with u_NextShaderType). As u_Rate rises
// from 0 to 1 the mask's dark areas switch first.
const char* const kAlphaMaskFragmentShader = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
uniform sampler2D mask_texture;
uniform sampler2D next_texture;
uniform float u_Rate;
uniform int u_ShaderType;
uniform int u_NextShaderType;
vec4 applyEffect(vec4 color, int type) {
    float g = dot(color.rgb, vec3(0.298912, 0.586611, 0.114478));
    if (type == 2) {
        return vec4(g, g, g, color.a);
    }
    if (type == 3) {
        return vec4(g * 1.07, g * 0.74, g * 0.43, color.a);
    }
    return color;
}
void main() {
    float m = texture2D(mask_texture, v_texCoord).r;
    vec4 color;
    if (m >= u_Rate) {
        color = applyEffect(texture2D(u_texture, v_texCoord), u_ShaderType);
    } else {
        color = applyEffect(texture2D(next_texture, v_texCoord), u_NextShaderType);
    }
    gl_FragColor = color * v_color;
}
)";

}  // namespace

KRResourceManager* KRResourceManager::s_pInstance = nullptr;

bool KRResourceManager::create() {
    return SingletonLifecycle<KRResourceManager>::create(s_pInstance);
}

void KRResourceManager::destroy() {
    SingletonLifecycle<KRResourceManager>::destroy(s_pInstance);
}

KRResourceManager::KRResourceManager() {
    _clear();
}

KRResourceManager::~KRResourceManager() {
    _destroy();
}

bool KRResourceManager::_init() {
    _loadShaders();
    return true;
}

void KRResourceManager::_clear() {
    m_ccbiCaches.clear();
}

void KRResourceManager::_finalize() {}

void KRResourceManager::_destroy() {
    m_ccbiCaches.clear();
}

void KRResourceManager::_loadShaders() {
    struct Program {
        const char* name;
        const char* fragmentSource;
    };
    static const Program kPrograms[] = {
        {"GRAY_SHADER", kGrayFragmentShader},
        {"ALPHA_MASK", kAlphaMaskFragmentShader},
        {"QUAKE_SHADER", kQuakeFragmentShader},
        {"SEPIA_SHADER", kSepiaFragmentShader},
    };
    engine::GLProgramCache* cache = engine::GLProgramCache::getInstance();
    for (const Program& program : kPrograms) {
        // A program that does not compile has already been reported by the engine; the effect
        // is then missing and the nodes keep their standard look.
        cache->addGLProgram(engine::GLProgram::createWithByteArrays(
                                engine::GLProgram::SPRITE_VERTEX_SHADER_NO_MVP, program.fragmentSource),
                            program.name);
    }
}

KRResourceManager::CcbiCache* KRResourceManager::_getCcbiCache(const std::string& name) {
    for (const auto& entry : m_ccbiCaches) {
        if (entry->used && entry->name == name) {
            return entry.get();
        }
    }
    return nullptr;
}

std::shared_ptr<const std::string> KRResourceManager::_getCcbiData(const std::string& name) {
    CcbiCache* entry = _getCcbiCache(name);
    return entry != nullptr ? entry->data : nullptr;
}

KRResourceManager::CcbiCache* KRResourceManager::_getEmptyCcbiCache() {
    m_ccbiCaches.push_back(std::make_unique<CcbiCache>());
    return m_ccbiCaches.back().get();
}

void KRResourceManager::loadCcbi(const char* file, int group) {
    const std::string name = std::string(kLayoutDirectory) + (file != nullptr ? file : "");
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(name);
    if (CcbiCache* entry = _getCcbiCache(name)) {
        entry->group = group;
        return;
    }
    CcbiCache* entry = _getEmptyCcbiCache();
    auto data = std::make_shared<std::string>(files->getDataFromFile(fullPath));
    if (data->empty()) {
        engine::logMessage(engine::LogLevel::Error, "layout " + fullPath, "cannot be read");
    }
    entry->data = std::move(data);
    entry->used = true;
    entry->name = name;
    entry->group = group;
}

engine::Node* KRResourceManager::createNodeFromResource(const char* file, const char* directory) {
    const std::string name =
        std::string(directory != nullptr ? directory : "") + (file != nullptr ? file : "");
    const std::shared_ptr<const std::string> data = _getCcbiData(name);
    if (data == nullptr) {
        engine::logMessage(engine::LogLevel::Error, "layout " + name, "not loaded into the layout cache");
        return nullptr;
    }
    engine::LayoutReader reader(engine::NodeLoaderLibrary::getInstance());
    reader.setRootPath("");
    return reader.readNodeGraphFromData(reinterpret_cast<const uint8_t*>(data->data()), data->size(), nullptr,
                                        engine::Director::getInstance()->getWinSize(), name);
}

}  // namespace kestro
