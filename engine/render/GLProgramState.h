#pragma once

#include <string>
#include <variant>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/math/Vec2.h"

namespace engine {

class GLProgram;
class Texture2D;

// A program together with values for its own uniforms (floats, ints, vectors, textures),
// attached to a node. Nodes that share one state object (and texture and blend function) are
// drawn in one batch; a node that sets uniforms of its own needs a state of its own (create()).
//
// Uniform values are sent when the renderer draws with the state; setting a name the program
// does not declare is kept but has no effect. Every uniform the program declares and the state
// does not set is sent as zero (unit 0 for a sampler), as a freshly linked program has it: the
// program and its values are shared, and no state draws with what another one sent before. Texture uniforms
// take texture units 1, 2, ... in the order their names were first set (unit 0 is the quad's own texture).
// Holds a reference to its program and to every texture set. Main thread only.
class GLProgramState : public Ref {
public:
    // A new state for `program` (retained); autoreleased. Null for a null program.
    static GLProgramState* create(GLProgram* program);
    // The cache's shared default state of `program` (see GLProgramCache::getDefaultState).
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* program);
    // The shared default state of the cached program `name`, or null when none is cached.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& name);

    ~GLProgramState() override;
    GLProgramState(const GLProgramState&) = delete;
    GLProgramState& operator=(const GLProgramState&) = delete;

    GLProgram* getGLProgram() const { return m_program.get(); }

    void setUniformFloat(const std::string& name, float value);
    void setUniformInt(const std::string& name, int value);
    void setUniformVec2(const std::string& name, const Vec2& value);
    void setUniformVec4(const std::string& name, float x, float y, float z, float w);
    // Retains the texture; null leaves the sampler's unit with nothing bound.
    void setUniformTexture(const std::string& name, Texture2D* texture);

    // The value set for `name`; false when none of that kind was set (tests, effects).
    bool getUniformFloat(const std::string& name, float& out) const;
    bool getUniformInt(const std::string& name, int& out) const;
    Texture2D* getUniformTexture(const std::string& name) const;

    // Sends every value to the program, which must be in use; binds texture uniforms to their
    // units and leaves unit 0 active. Called by the renderer.
    void apply() const;

private:
    explicit GLProgramState(GLProgram* program);

    struct Vec4 {
        float x, y, z, w;
    };
    using Value = std::variant<float, int, Vec2, Vec4, RefPtr<Texture2D>>;
    struct Uniform {
        std::string name;
        Value value;
        int textureUnit = 0;
    };
    Uniform& slot(const std::string& name);
    void setValue(const std::string& name, Value value);

    RefPtr<GLProgram> m_program;
    std::vector<Uniform> m_uniforms;
    int m_nextTextureUnit = 1;
};

}  // namespace engine
