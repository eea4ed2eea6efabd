// The release filter of an object: the kinds of entity that may receive it.
#pragma once

#include <initializer_list>
#include <unordered_set>
#include <vector>

namespace Core {

class IFilter {
public:
    std::unordered_set<int> interactors;

    /// Adds each id in order; ids already present are ignored.
    void AddInteractors(const std::vector<int>& ids);
    /// Removes each id; ids not present are ignored.
    void RemoveInteractors(const std::vector<int>& ids);
    bool IsMatch(int id) const;
    bool IsEmpty() const;
    void Reset();
};

}  // namespace Core
