/*
 * Keeps named uniform values for one program and sends them to GL when the renderer draws. The
 * setters go through slot(), which finds or adds the entry for a name, and store the value in a
 * variant whose held type later decides which glUniform call apply() makes. apply() works in two
 * passes, first the values that were set, then zeros for declared uniforms without an entry, so
 * nothing sent by another state of the same program remains. Shared states come from
 * GLProgramCache, separate ones from create().
 */
#include "engine/render/GLProgramState.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "engine/render/GL.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {

// Sends zeros to a uniform: the value every uniform has when its program is linked, and so what
// a state that never set it must draw with, whatever another state of the program sent before.
// A sampler's zero is unit 0, the quad's own texture.
void sendZero(const GLProgram::UniformDeclaration& uniform) {
    // Scratch buffers kept between calls. They only grow and nothing writes to them, so every
    // element stays at the zero that resize() gave it.
    static std::vector<GLfloat> floats;
    static std::vector<GLint> ints;
    const auto count = static_cast<size_t>(uniform.size > 0 ? uniform.size : 1);
    // Sized for the largest type, 16 floats for a mat4 and 4 ints for an ivec4, times the array
    // length. A vec4 array of 3 elements makes room for 48 floats, of which glUniform4fv reads 12.
    floats.resize(std::max(floats.size(), count * 16));
    ints.resize(std::max(ints.size(), count * 4));
    const GLint at = uniform.location;
    const auto n = static_cast<GLsizei>(count);
    switch (uniform.type) {
        case GL_FLOAT:
            glUniform1fv(at, n, floats.data());
            break;
        case GL_FLOAT_VEC2:
            glUniform2fv(at, n, floats.data());
            break;
        case GL_FLOAT_VEC3:
            glUniform3fv(at, n, floats.data());
            break;
        case GL_FLOAT_VEC4:
            glUniform4fv(at, n, floats.data());
            break;
        case GL_FLOAT_MAT2:
            glUniformMatrix2fv(at, n, GL_FALSE, floats.data());
            break;
        case GL_FLOAT_MAT3:
            glUniformMatrix3fv(at, n, GL_FALSE, floats.data());
            break;
        case GL_FLOAT_MAT4:
            glUniformMatrix4fv(at, n, GL_FALSE, floats.data());
            break;
        case GL_INT_VEC2:
        case GL_BOOL_VEC2:
            glUniform2iv(at, n, ints.data());
            break;
        case GL_INT_VEC3:
        case GL_BOOL_VEC3:
            glUniform3iv(at, n, ints.data());
            break;
        case GL_INT_VEC4:
        case GL_BOOL_VEC4:
            glUniform4iv(at, n, ints.data());
            break;
        default:  // int, bool and the samplers
            glUniform1iv(at, n, ints.data());
            break;
    }
}

}  // namespace

GLProgramState* GLProgramState::create(GLProgram* program) {
    if (program == nullptr) {
        return nullptr;
    }
    return autoreleased(new (std::nothrow) GLProgramState(program));
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* program) {
    return GLProgramCache::getInstance()->getDefaultState(program);
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& name) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    // An unknown name gives a null program, which getDefaultState() passes on as a null state.
    return cache->getDefaultState(cache->getGLProgram(name));
}

GLProgramState::GLProgramState(GLProgram* program) : m_program(program) {}

GLProgramState::~GLProgramState() = default;

// Finds the entry by linear search or appends one, so names stay unique and in the order they were
// first set. The reference is valid only until the next new name, since push_back may move the
// vector.
GLProgramState::Uniform& GLProgramState::slot(const std::string& name) {
    for (Uniform& uniform : m_uniforms) {
        if (uniform.name == name) {
            return uniform;
        }
    }
    // Texture unit 0 marks an entry that has no unit yet; setUniformTexture() relies on this.
    m_uniforms.push_back(Uniform{name, 0.0f, 0});
    return m_uniforms.back();
}

void GLProgramState::setValue(const std::string& name, Value value) {
    // Replaces the earlier value whatever its type, so setting an int over a float makes
    // getUniformFloat() return false for that name.
    slot(name).value = std::move(value);
}

void GLProgramState::setUniformFloat(const std::string& name, float value) {
    setValue(name, value);
}

void GLProgramState::setUniformInt(const std::string& name, int value) {
    setValue(name, value);
}

void GLProgramState::setUniformVec2(const std::string& name, const Vec2& value) {
    setValue(name, value);
}

void GLProgramState::setUniformVec4(const std::string& name, float x, float y, float z, float w) {
    setValue(name, Vec4{x, y, z, w});
}

void GLProgramState::setUniformTexture(const std::string& name, Texture2D* texture) {
    setValue(name, RefPtr<Texture2D>(texture));
    Uniform& uniform = slot(name);
    // A unit is given once per name and then kept. If two names are set they get units 1 and 2;
    // setting the first again with another texture leaves it on 1.
    if (uniform.textureUnit == 0) {
        uniform.textureUnit = m_nextTextureUnit++;
    }
}

bool GLProgramState::getUniformFloat(const std::string& name, float& out) const {
    for (const Uniform& uniform : m_uniforms) {
        // The type must match as well as the name; there is no conversion between int and float,
        // and out is left untouched on failure.
        if (uniform.name == name && std::holds_alternative<float>(uniform.value)) {
            out = std::get<float>(uniform.value);
            return true;
        }
    }
    return false;
}

bool GLProgramState::getUniformInt(const std::string& name, int& out) const {
    for (const Uniform& uniform : m_uniforms) {
        if (uniform.name == name && std::holds_alternative<int>(uniform.value)) {
            out = std::get<int>(uniform.value);
            return true;
        }
    }
    return false;
}

Texture2D* GLProgramState::getUniformTexture(const std::string& name) const {
    for (const Uniform& uniform : m_uniforms) {
        // A null result can mean that no texture was set under the name or that null itself was
        // set.
        if (uniform.name == name && std::holds_alternative<RefPtr<Texture2D>>(uniform.value)) {
            return std::get<RefPtr<Texture2D>>(uniform.value).get();
        }
    }
    return nullptr;
}

// glUniform calls act on the program currently in use, which is why it must be this state's
// program before the call.
void GLProgramState::apply() const {
    for (const Uniform& uniform : m_uniforms) {
        GLint location = m_program->getUniformLocation(uniform.name);
        // Names the program lacks are skipped before any texture is bound for them.
        if (location < 0) {
            continue;
        }
        if (const float* f = std::get_if<float>(&uniform.value)) {
            glUniform1f(location, *f);
        } else if (const int* i = std::get_if<int>(&uniform.value)) {
            glUniform1i(location, *i);
        } else if (const Vec2* v2 = std::get_if<Vec2>(&uniform.value)) {
            glUniform2f(location, v2->x, v2->y);
        } else if (const Vec4* v4 = std::get_if<Vec4>(&uniform.value)) {
            glUniform4f(location, v4->x, v4->y, v4->z, v4->w);
        } else if (const auto* texture = std::get_if<RefPtr<Texture2D>>(&uniform.value)) {
            // glBindTexture acts on the active unit, so the unit has to be selected first. The
            // sampler uniform then receives the unit number, not the texture name.
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(uniform.textureUnit));
            glBindTexture(GL_TEXTURE_2D, *texture ? (*texture)->getName() : 0);
            glUniform1i(location, uniform.textureUnit);
        }
    }
    for (const GLProgram::UniformDeclaration& declared : m_program->getDeclaredUniforms()) {
        // Only the name counts here: an entry holding a null texture is still set and keeps its
        // own unit rather than being sent back to unit 0.
        const bool set = std::any_of(m_uniforms.begin(), m_uniforms.end(),
                                     [&](const Uniform& uniform) { return uniform.name == declared.name; });
        if (!set) {
            sendZero(declared);
        }
    }
    // The loop above may have left a higher unit active; code that binds the quad's texture next
    // would otherwise replace a texture uniform's binding.
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace engine
