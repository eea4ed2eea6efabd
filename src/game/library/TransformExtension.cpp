/*
 * Finds nodes by exact name below a parent, either at any depth by recursion or along a given
 * path. All three lookups test one level through DirectChild, which returns the first match in
 * child order.
 */
#include "game/library/TransformExtension.h"

#include "engine/core/Node.h"

namespace Library::Extensions {

using engine::Node;

namespace {
Node* DirectChild(const Node* parent, const std::string& name) {
    for (size_t i = 0; i < parent->childCount(); ++i)
        if (parent->GetChild(i)->name == name) return parent->GetChild(i);
    return nullptr;
}
}  // namespace

// The parent's own name is not tested. A whole branch is searched before the next one, so a match
// deep under the first child beats one directly under the second.
Node* TransformExtension::FindDeepChild(const Node* aParent, const std::string& aName) {
    if (aParent == nullptr) return nullptr;
    if (Node* direct = DirectChild(aParent, aName)) return direct;
    for (size_t i = 0; i < aParent->childCount(); ++i)
        if (Node* found = FindDeepChild(aParent->GetChild(i), aName)) return found;
    return nullptr;
}

std::vector<Node*> TransformExtension::FindAllDeepChildren(const Node* aParent,
                                                           const std::string& aName) {
    std::vector<Node*> out;
    if (aParent == nullptr) return out;
    // Adds at most one match per parent, yet the loop below still descends into every child, the
    // match included.
    if (Node* direct = DirectChild(aParent, aName)) out.push_back(direct);
    for (size_t i = 0; i < aParent->childCount(); ++i) {
        std::vector<Node*> below = FindAllDeepChildren(aParent->GetChild(i), aName);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

Node* TransformExtension::FindByHierarchy(Node* aParent,
                                          const std::vector<std::string>& hierarchy) {
    Node* at = aParent;
    for (const std::string& name : hierarchy) {
        // Catches the null left by the previous name; a miss on the last name is returned after
        // the loop.
        if (at == nullptr) return nullptr;
        at = DirectChild(at, name);
    }
    return at;
}

}  // namespace Library::Extensions
