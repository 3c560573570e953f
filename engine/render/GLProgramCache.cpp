/*
 * Builds the standard shader programs once, on first use, and hands them out by name together with
 * one shared state per program. getInstance() creates the single cache and compiles the table of
 * standard sources, storing each result through the same addGLProgram() that stores any other
 * program. Lookups return plain pointers owned by the cache, and getDefaultState() creates a state
 * when a program is first asked for and returns that same state afterwards.
 */
#include "engine/render/GLProgramCache.h"

#include "engine/base/Log.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramState.h"

namespace engine {

namespace {

GLProgramCache* s_instance = nullptr;

const char* const kColorVertexNoMvp = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_PMatrix;
varying lowp vec4 v_color;
void main() {
    gl_Position = u_PMatrix * a_position;
    v_color = a_color;
}
)";

const char* const kColorVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_color;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_color = a_color;
}
)";

// Both coloured vertex stages pair with this fragment stage, so v_color must keep the same type in
// all three sources or the programs no longer link.
const char* const kColorFragment = R"(
precision mediump float;
varying lowp vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

const char* const kUniformColorVertex = R"(
attribute vec4 a_position;
uniform mat4 u_MVPMatrix;
void main() {
    gl_Position = u_MVPMatrix * a_position;
}
)";

const char* const kUniformColorFragment = R"(
precision mediump float;
uniform vec4 u_color;
void main() {
    gl_FragColor = u_color;
}
)";

}  // namespace

GLProgramCache* GLProgramCache::getInstance() {
    if (s_instance == nullptr) {
        s_instance = new GLProgramCache();
        // Compiling happens here, so a call that follows destroyInstance() builds every program
        // again and needs a current GL context again.
        s_instance->loadDefaultGLPrograms();
    }
    return s_instance;
}

void GLProgramCache::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

GLProgramCache::GLProgramCache() = default;

GLProgramCache::~GLProgramCache() = default;

void GLProgramCache::loadDefaultGLPrograms() {
    struct Standard {
        const char* name;
        const char* vertex;
        const char* fragment;
    };
    const Standard standards[] = {
        {GLProgram::SHADER_POSITION_TEXTURE_COLOR, GLProgram::SPRITE_VERTEX_SHADER,
         GLProgram::SPRITE_FRAGMENT_SHADER},
        {GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MVP, GLProgram::SPRITE_VERTEX_SHADER_NO_MVP,
         GLProgram::SPRITE_FRAGMENT_SHADER},
        {GLProgram::SHADER_POSITION_COLOR, kColorVertex, kColorFragment},
        {GLProgram::SHADER_POSITION_COLOR_NO_MVP, kColorVertexNoMvp, kColorFragment},
        {GLProgram::SHADER_POSITION_UNIFORM_COLOR, kUniformColorVertex, kUniformColorFragment},
    };
    for (const Standard& standard : standards) {
        GLProgram* program = GLProgram::createWithByteArrays(standard.vertex, standard.fragment);
        // The standard sources are ours: a failure means the GL context is unusable.
        if (program == nullptr) {
            logError("engine", "standard program %s cannot be built", standard.name);
            // One failed program does not stop the others; its name stays unregistered and
            // getGLProgram() returns null for it.
            continue;
        }
        addGLProgram(program, standard.name);
    }
}

GLProgram* GLProgramCache::getGLProgram(const std::string& name) const {
    auto found = m_programs.find(name);
    return found == m_programs.end() ? nullptr : found->second.get();
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& name) {
    if (program == nullptr) {
        return;
    }
    // The program from createWithByteArrays() is autoreleased, so this reference is what keeps it
    // alive. Storing under a name already in use leaves the default state of the earlier program
    // in m_defaultStates.
    m_programs[name].reset(program);
}

GLProgramState* GLProgramCache::getDefaultState(GLProgram* program) {
    if (program == nullptr) {
        return nullptr;
    }
    // The key is a bare pointer. It stays valid because the stored state holds a reference to its
    // program, even after that program's name has been given to another.
    auto found = m_defaultStates.find(program);
    if (found != m_defaultStates.end()) {
        return found->second.get();
    }
    GLProgramState* state = GLProgramState::create(program);
    m_defaultStates.emplace(program, state);
    return state;
}

}  // namespace engine
