#pragma once

#include <set>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

// The placeholder of a sub-layout ("CCBFile" in layout files) while its document is read: it
// holds the sub-layout's root until the reader puts that root in its place. It never stays in a
// finished node tree.
class LayoutFileNode : public Node {
public:
    static LayoutFileNode* create();

    // The loaded sub-layout root (one reference held), or nullptr before it is loaded.
    void setLoadedRoot(Node* root);
    Node* getLoadedRoot() const { return m_loadedRoot.get(); }
    // The custom property names the sub-layout's root declared: only those are passed on to it
    // from the placeholder.
    void setDeclaredCustomProperties(std::set<std::string> names) { m_declared = std::move(names); }
    const std::set<std::string>& getDeclaredCustomProperties() const { return m_declared; }

protected:
    LayoutFileNode() = default;
    ~LayoutFileNode() override;

private:
    RefPtr<Node> m_loadedRoot;
    std::set<std::string> m_declared;
};

}  // namespace engine
