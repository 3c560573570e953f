#pragma once

#include <string>

namespace engine {

class LayoutValue;
class Node;
class Ref;

// Receives the bindings of a layout as the reader builds it. The reader asks the target itself
// first (the document root or the owner for members, the node that carries the property for
// custom properties) when it implements this interface, then the reader-wide assigner.
// Called on the main thread, during LayoutReader::readNodeGraph...().
class MemberVariableAssigner {
public:
    // A member `memberName` bound to `target`. `node` has its own properties applied but no
    // children yet; it stays valid while the receiver holds a reference. Returns true when the
    // name was taken. Empty names are never reported.
    virtual bool onAssignLayoutMember(Ref* target, const std::string& memberName, Node* node) = 0;

    // A custom property of `target` (the node carrying it). Returns true when it was taken.
    virtual bool onAssignLayoutCustomProperty([[maybe_unused]] Ref* target,
                                              [[maybe_unused]] const std::string& name,
                                              [[maybe_unused]] const LayoutValue& value) {
        return false;
    }

protected:
    ~MemberVariableAssigner() = default;
};

}  // namespace engine
