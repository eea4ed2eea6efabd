// The small test room with helpers for world entities whose editor fields must be set before
// they wake (start-up reads them), and for counting the sounds started.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/Audio.h"
#include "game/support/RoomFixture.h"
#include "game/support/SoundCount.h"

namespace testing_world {

using namespace testing_room;
using testing_sounds::SoundsOf;

class WorldTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        Step();  // the room's first frame is done: entities made from here on are not settled
        engine::ClearSoundLog();
    }

    /// A component of type T on a new node of the room, with `setup` run before it wakes.
    template <class T, class F>
    T* Make(const std::string& name, Vector3 pos, Vector2 size, F setup) {
        Node* n = Node::Create(name, roomNode);
        n->SetPosition(pos);
        n->AddComponent<engine::BoxCollider2D>()->SetSize(size);
        auto c = std::make_unique<T>();
        setup(*c);
        return static_cast<T*>(n->AddComponent(std::move(c)));
    }
    template <class T>
    T* Make(const std::string& name, Vector3 pos, Vector2 size) {
        return Make<T>(name, pos, size, [](T&) {});
    }
};

}  // namespace testing_world
