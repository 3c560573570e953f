/*
 * Builds GL programs from shader source and keeps the uniform locations needed to feed them.
 * Creation compiles both stages, fixes the attribute slots, links, and then reads back which
 * uniforms the program really has. The three matrix and texture uniforms get fields of their own;
 * other active ones are listed as declarations. Everything here needs a current GL context.
 */
#include "engine/render/GLProgram.h"

#include "engine/base/Log.h"

#include <new>
#include <string>
#include <vector>

namespace engine {

// Applies the projection alone, so positions must already be in world coordinates. The attribute
// names have to match those bound in initWithByteArrays().
const char* const GLProgram::SPRITE_VERTEX_SHADER_NO_MVP = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_PMatrix;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_PMatrix * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

// Takes positions in the node's own coordinates, since the matrix includes the model transform.
// Its varyings match the other vertex shader's, so the same fragment shader links with both.
const char* const GLProgram::SPRITE_VERTEX_SHADER = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

// The product is taken per component: white leaves the texel as it is, and a colour of 0.5 in all
// four components fades a premultiplied texel to half.
const char* const GLProgram::SPRITE_FRAGMENT_SHADER = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

namespace {

// Returns 0 after logging when the stage fails; GL never uses 0 as a shader name. On success the
// caller owns the shader.
GLuint compileStage(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one zero byte, so the log prints as an empty string when the driver reports no
        // text.
        std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1), '\0');
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
        logError("engine", "%s shader does not compile: %s", kind == GL_VERTEX_SHADER ? "vertex" : "fragment",
                 log.data());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The active uniforms of a linked program, less the renderer's own.
std::vector<GLProgram::UniformDeclaration> declaredUniforms(GLuint program) {
    GLint count = 0;
    GLint longest = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    std::vector<char> buffer(static_cast<size_t>(longest > 1 ? longest : 1), '\0');
    std::vector<GLProgram::UniformDeclaration> declared;
    for (GLint index = 0; index < count; ++index) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(index), static_cast<GLsizei>(buffer.size()), &length,
                           &size, &type, buffer.data());
        std::string name(buffer.data(), static_cast<size_t>(length));
        // GL lists an array under its first element: "u_weights[0]" with size 4 is stored as
        // "u_weights" with size 4. The plain name yields the same location.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0) {
            name.resize(name.size() - 3);
        }
        if (name == "u_PMatrix" || name == "u_MVPMatrix" || name == "u_texture") {
            continue;
        }
        const GLint location = glGetUniformLocation(program, name.c_str());
        declared.push_back(GLProgram::UniformDeclaration{std::move(name), location, type, size});
    }
    return declared;
}

}  // namespace

GLProgram* GLProgram::createWithByteArrays(const char* vertexSource, const char* fragmentSource) {
    // The result is null when allocation, compiling or linking fails.
    return autoreleased(new (std::nothrow) GLProgram(), [&](GLProgram* program) {
        return program->initWithByteArrays(vertexSource, fragmentSource);
    });
}

GLProgram::~GLProgram() {
    if (m_program != 0) {
        glDeleteProgram(m_program);
    }
}

bool GLProgram::initWithByteArrays(const char* vertexSource, const char* fragmentSource) {
    GLuint vertex = compileStage(GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = vertex != 0 ? compileStage(GL_FRAGMENT_SHADER, fragmentSource) : 0;
    // The fragment stage is compiled only after the vertex stage succeeded, so on this path at
    // most the vertex shader exists and needs deleting.
    if (vertex == 0 || fragment == 0) {
        if (vertex != 0) {
            glDeleteShader(vertex);
        }
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Slot bindings take effect at link time, so they must come before glLinkProgram.
    glBindAttribLocation(program, slotOf(Attribute::Position), "a_position");
    glBindAttribLocation(program, slotOf(Attribute::Color), "a_color");
    glBindAttribLocation(program, slotOf(Attribute::TexCoord), "a_texCoord");
    glLinkProgram(program);
    // The stages stay alive while attached; deleting them now frees them with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1), '\0');
        glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        logError("engine", "shader program does not link: %s", log.data());
        glDeleteProgram(program);
        return false;
    }
    // The old program goes only after the new one has linked, so a failed call leaves the previous
    // program and its locations in use.
    if (m_program != 0) {
        glDeleteProgram(m_program);
    }
    m_program = program;
    // Cached locations belong to the program just replaced.
    m_uniforms.clear();
    // A uniform the shader lacks gives -1, which glUniform calls ignore;
    // SPRITE_VERTEX_SHADER_NO_MVP, for instance, leaves m_mvpLocation at -1.
    m_projectionLocation = glGetUniformLocation(program, "u_PMatrix");
    m_mvpLocation = glGetUniformLocation(program, "u_MVPMatrix");
    m_textureLocation = glGetUniformLocation(program, "u_texture");
    m_declaredUniforms = declaredUniforms(program);
    return true;
}

void GLProgram::use() const {
    glUseProgram(m_program);
}

GLint GLProgram::getUniformLocation(const std::string& name) const {
    auto found = m_uniforms.find(name);
    if (found != m_uniforms.end()) {
        return found->second;
    }
    GLint location = glGetUniformLocation(m_program, name.c_str());
    // Caches -1 as well, so an unknown name asks GL only once.
    m_uniforms.emplace(name, location);
    return location;
}

}  // namespace engine
