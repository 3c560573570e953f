#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/GL.h"

namespace engine {

// A linked GLSL ES 1.00 program with the engine's vertex attributes bound to fixed slots.
//
// What the engine feeds every program (names to use in shader sources):
//   attribute vec4 a_position;   // x, y, z (w = 1)
//   attribute vec4 a_color;      // vertex colour, premultiplied by alpha, normalised to 0..1
//   attribute vec2 a_texCoord;   // texture coordinate, v = 0 at the top of the picture
//   uniform mat4 u_PMatrix;      // projection: design points to clip space
//   uniform mat4 u_MVPMatrix;    // projection x the node's model-view transform
//   uniform sampler2D u_texture; // the quad's texture, on texture unit 0
// A program that declares u_MVPMatrix receives untransformed node-space vertices and is drawn
// with the node's transform; any other program receives vertices already transformed into
// design space (and so can be batched across nodes). See Renderer.
//
// Creation needs the current GL context; main thread only.
class GLProgram : public Ref {
public:
    // The fixed slots of the attributes above.
    enum class Attribute : GLuint { Position = 0, Color = 1, TexCoord = 2 };
    static constexpr GLuint slotOf(Attribute attribute) { return static_cast<GLuint>(attribute); }

    // Names of the engine's standard programs in the GLProgramCache.
    static constexpr const char* SHADER_POSITION_TEXTURE_COLOR = "position_texture_color";
    static constexpr const char* SHADER_POSITION_TEXTURE_COLOR_NO_MVP = "position_texture_color_no_mvp";
    static constexpr const char* SHADER_POSITION_COLOR = "position_color";
    static constexpr const char* SHADER_POSITION_COLOR_NO_MVP = "position_color_no_mvp";
    // Plain colour: uniform vec4 u_color (premultiplied), no vertex colour, no texture.
    static constexpr const char* SHADER_POSITION_UNIFORM_COLOR = "position_uniform_color";

    // The vertex stage of the textured sprite without model-view matrix: passes the vertex
    // colour (v_color, lowp vec4) and texture coordinate (v_texCoord, mediump vec2) through.
    // Custom sprite effects pair their fragment stage with it.
    static const char* const SPRITE_VERTEX_SHADER_NO_MVP;
    static const char* const SPRITE_VERTEX_SHADER;
    static const char* const SPRITE_FRAGMENT_SHADER;

    // Compiles and links; autoreleased. Returns null when a stage does not compile or the
    // program does not link, after one line on standard error with the GL info log.
    static GLProgram* createWithByteArrays(const char* vertexSource, const char* fragmentSource);

    ~GLProgram() override;
    GLProgram(const GLProgram&) = delete;
    GLProgram& operator=(const GLProgram&) = delete;

    bool initWithByteArrays(const char* vertexSource, const char* fragmentSource);

    void use() const;
    GLuint getProgram() const { return m_program; }

    // Location of a uniform, or -1 when the program has none of that name (looked up once).
    GLint getUniformLocation(const std::string& name) const;

    // A uniform the program declares (and uses), other than the three the renderer sets itself
    // (u_PMatrix, u_MVPMatrix, u_texture): those a program state sends a value for.
    struct UniformDeclaration {
        std::string name;  // an array by its plain name, without "[0]"
        GLint location;
        GLenum type;  // GL_FLOAT, GL_INT_VEC2, GL_FLOAT_MAT4, GL_SAMPLER_2D, ...
        GLint size;   // elements of an array, else 1
    };
    const std::vector<UniformDeclaration>& getDeclaredUniforms() const { return m_declaredUniforms; }

    // Whether the program declares u_MVPMatrix (takes node-space vertices).
    bool usesModelView() const { return m_mvpLocation >= 0; }
    GLint getProjectionLocation() const { return m_projectionLocation; }
    GLint getModelViewProjectionLocation() const { return m_mvpLocation; }
    GLint getTextureLocation() const { return m_textureLocation; }

protected:
    GLProgram() = default;

private:
    GLuint m_program = 0;
    GLint m_projectionLocation = -1;
    GLint m_mvpLocation = -1;
    GLint m_textureLocation = -1;
    mutable std::unordered_map<std::string, GLint> m_uniforms;
    std::vector<UniformDeclaration> m_declaredUniforms;
};

}  // namespace engine
