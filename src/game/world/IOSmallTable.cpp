#include "game/world/IOSmallTable.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "game/core/ID.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::IOSmallTable, "IOSmallTable")

namespace Core::Enitites {

using engine::Node;
using engine::Vector3;

namespace {
/// The character on a node: the draggable object of kind CHARACTER (only the character class
/// assigns that kind).
IObject* CharacterOn(Node* n) {
    IObject* o = n->GetComponent<IObject>();
    return o != nullptr && o->id == ID::CHARACTER ? o : nullptr;
}
}  // namespace

void IOSmallTable::Init() {
    IOChair::Init();
    onReleaseFilter.AddInteractors({ID::GROUNDSURFACE});
    children.clear();
}

void IOSmallTable::OnSelected() {
    IOChair::OnSelected();
    if (engine::BoxCollider2D* body = MainCollider()) body->SetEnabled(true);
}

bool IOSmallTable::IsOccupied() {
    return IOChair::IsOccupied();
}

void IOSmallTable::ReleaseObjects() {
    for (size_t i = 0; i < node()->childCount(); ++i)
        children.emplace_back(node()->GetChild(i));
    // A snapshot: detaching a character prunes `children` through OnChildRemoved.
    const std::vector<engine::Ref<Node>> entries = children;
    const Vector3 at = node()->position();
    for (const auto& entry : entries) {
        // A transform that left the table since it was recorded is no longer sitting here.
        if (!entry || entry->parent() != node()) continue;
        IObject* character = CharacterOn(entry.get());
        if (character == nullptr) continue;
        entry->SetPosition(Vector3(at.x, at.y - RELEASE_DROP, 0.0f));
        character->SetParent(nullptr, nullptr);
        character->OnReleased();
    }
}

void IOSmallTable::OnChildRemoved(IEntity* child) {
    if (dynamic_cast<IObject*>(child) == nullptr) return;
    Node* leaving = child->node();
    std::erase_if(children, [leaving](const engine::Ref<Node>& n) { return n.get() == leaving; });
}

}  // namespace Core::Enitites
