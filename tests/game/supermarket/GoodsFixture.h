// The small test room with helpers for goods and shelves: a good or shelf of type T on a new
// node with its editor fields set before it wakes, and a sprite renderer where goods need one.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "game/world/WorldFixture.h"

namespace testing_goods {

using namespace testing_world;

class GoodsTest : public WorldTest {
protected:
    /// A good with a sprite renderer (goods take it at start-up); `prepare` adds children to
    /// its node and `setup` sets its fields, both before it wakes.
    template <class T, class P, class F>
    T* Good(const std::string& name, Vector3 pos, Vector2 size, P prepare, F setup) {
        Node* n = Node::Create(name, roomNode);
        n->SetPosition(pos);
        n->AddComponent<engine::BoxCollider2D>()->SetSize(size);
        n->AddComponent<engine::SpriteRenderer>();
        prepare(n);
        auto c = std::make_unique<T>();
        setup(*c);
        return static_cast<T*>(n->AddComponent(std::move(c)));
    }
    template <class T>
    T* Good(const std::string& name, Vector3 pos, Vector2 size = {1, 1}) {
        return Good<T>(
            name, pos, size, [](Node*) {}, [](T&) {});
    }
    /// A pose holder child: a disabled box collider carrying a shape.
    static Node* Holder(Node* parent, const std::string& name, Vector2 offset, Vector2 size) {
        Node* h = Node::Create(name, parent);
        auto* c = h->AddComponent<engine::BoxCollider2D>();
        c->SetOffset(offset);
        c->SetSize(size);
        c->SetEnabled(false);
        return h;
    }
    static bool Logged(const std::string& text) { return engine::Log::ContainsError(text); }
};

}  // namespace testing_goods
