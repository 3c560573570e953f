#pragma once

#include <string>
#include <unordered_map>

#include "engine/base/RefPtr.h"

namespace engine {

class GLProgram;
class GLProgramState;

// Shader programs by name. The engine's standard programs (GLProgram::SHADER_*) are compiled
// when the instance is first taken, so the first call needs the current GL context; games add
// their own programs under their own names. The cache holds one reference to each program.
//
// destroyInstance() releases every program; the shells call it before their GL context goes.
// Main thread only.
class GLProgramCache {
public:
    static GLProgramCache* getInstance();
    static void destroyInstance();

    // The program stored under `name`, or null. Not retained for the caller: valid while the
    // cache holds it.
    GLProgram* getGLProgram(const std::string& name) const;

    // Stores `program` under `name` (replacing and releasing an earlier one); null is ignored.
    void addGLProgram(GLProgram* program, const std::string& name);

    // The state shared by every node that draws with `program` and sets no uniforms of its own.
    // Sharing one state lets such nodes batch. Held by the cache.
    GLProgramState* getDefaultState(GLProgram* program);

    GLProgramCache(const GLProgramCache&) = delete;
    GLProgramCache& operator=(const GLProgramCache&) = delete;

private:
    GLProgramCache();
    ~GLProgramCache();
    void loadDefaultGLPrograms();

    std::unordered_map<std::string, RefPtr<GLProgram>> m_programs;
    // Declared after the programs, so that the states go first.
    std::unordered_map<GLProgram*, RefPtr<GLProgramState>> m_defaultStates;
};

}  // namespace engine
