/*
 * Turns the file name in a sub-layout record into a loaded node tree, parked in a placeholder
 * until the reader swaps the two; other properties go to the base loader.
 */
#include "engine/layout/LayoutFileLoader.h"

#include <new>

#include "engine/layout/LayoutFileNode_internal.h"
#include "engine/layout/LayoutReader.h"

namespace engine {

LayoutFileLoader* LayoutFileLoader::create() {
    return autoreleased(new (std::nothrow) LayoutFileLoader());
}

Node* LayoutFileLoader::createNode(Node*, LayoutReader*) {
    return LayoutFileNode::create();
}

bool LayoutFileLoader::applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                                     LayoutReader* reader) {
    auto* placeholder = dynamic_cast<LayoutFileNode*>(node);
    if (placeholder && property.name == "ccbFile" && property.value.type == PropertyType::CCBFile) {
        std::set<std::string> declared;
        // On a failed read the root is nullptr and the reader is marked as failed, so returning
        // true is enough: buildNode stops right after.
        placeholder->setLoadedRoot(reader->readSubLayout(property.value.strings[0], parent, &declared));
        placeholder->setDeclaredCustomProperties(std::move(declared));
        return true;
    }
    return NodeLoader::applyProperty(node, parent, property, reader);
}

}  // namespace engine
