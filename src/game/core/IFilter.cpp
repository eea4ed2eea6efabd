/*
 * Membership is a plain set lookup, so one removal undoes repeated adds of the same id, and an
 * empty filter matches no kind.
 */
#include "game/core/IFilter.h"

namespace Core {

void IFilter::AddInteractors(const std::vector<int>& ids) {
    for (int id : ids)
        interactors.insert(id);
}

void IFilter::RemoveInteractors(const std::vector<int>& ids) {
    for (int id : ids)
        interactors.erase(id);
}

bool IFilter::IsMatch(int id) const {
    return interactors.count(id) != 0;
}

bool IFilter::IsEmpty() const {
    return interactors.empty();
}

void IFilter::Reset() {
    interactors.clear();
}

}  // namespace Core
