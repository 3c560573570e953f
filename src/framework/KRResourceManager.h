#pragma once

#include <memory>
#include <string>

#include <vector>
#include "data/SingletonLifecycle.h"

namespace engine {
class Node;
}

namespace kestro {

// Keeps the compiled layout files in memory, so that screens and dialogs are built from them
// without touching storage again, and registers the game's four shader programs ("GRAY_SHADER",
// "SEPIA_SHADER", "QUAKE_SHADER", "ALPHA_MASK") in the engine's program cache.
//
// The cache is a plain sequence searched front to back and never shrinks until the manager goes.
// Each scene start loads every layout its screens use; only loaded layouts can be built.
// Main thread only; create() needs the current GL context (it compiles the shaders).
class KRResourceManager {
public:
    static constexpr const char* kLayoutDirectory = "ccbi_files/";

    static KRResourceManager* s_pInstance;

    // Does nothing when the instance exists; returns whether one exists afterwards.
    static bool create();
    static void destroy();

    // Caches "ccbi_files/" + `file`. A layout already cached only takes the new group number
    // and is not read again. A file that cannot be read still gives a cached entry, with empty
    // data (one line on standard error), which builds no node.
    void loadCcbi(const char* file, int group);

    // A fresh node tree from the cached layout `directory` + `file`, read with the shared loader
    // library, no owner and the window size as parent size; autoreleased. Null, after one line on
    // standard error, when the layout was never loaded or its bytes build nothing.
    engine::Node* createNodeFromResource(const char* file, const char* directory);

    virtual ~KRResourceManager();
    KRResourceManager(const KRResourceManager&) = delete;
    KRResourceManager& operator=(const KRResourceManager&) = delete;

    struct CcbiCache {
        bool used = false;
        int group = 0;
        std::string name;
        std::shared_ptr<const std::string> data;
    };

    // The used entry named `name`, or null. Valid until the next load.
    CcbiCache* _getCcbiCache(const std::string& name);
    // The cached bytes of `name`, or an empty pointer.
    std::shared_ptr<const std::string> _getCcbiData(const std::string& name);
    // Appends an entry not yet marked used.
    CcbiCache* _getEmptyCcbiCache();
    // Number of entries (tests).
    size_t getCcbiCacheCount() const { return m_ccbiCaches.size(); }

private:
    friend class SingletonLifecycle<KRResourceManager>;
    KRResourceManager();
    bool _init();
    void _clear();
    void _finalize();
    void _destroy();
    void _loadShaders();

    std::vector<std::unique_ptr<CcbiCache>> m_ccbiCaches;
};

}  // namespace kestro
