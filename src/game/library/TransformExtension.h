// Lookups of scene nodes by name below a parent.
#pragma once

#include <string>
#include <vector>

namespace engine {
class Node;
}

namespace Library::Extensions {

class TransformExtension {
public:
    /// A direct child of that name if any; otherwise depth-first through the children in order.
    static engine::Node* FindDeepChild(const engine::Node* aParent, const std::string& aName);
    /// The first direct child of that name (if any), then the matches below each child in order.
    static std::vector<engine::Node*> FindAllDeepChildren(const engine::Node* aParent,
                                                          const std::string& aName);
    /// Follows the names one level at a time; null as soon as a level has no such child. An
    /// empty path gives `aParent`.
    static engine::Node* FindByHierarchy(engine::Node* aParent,
                                         const std::vector<std::string>& hierarchy);
};

}  // namespace Library::Extensions
