// The small test room with one monster of the art's layout standing in it, at (0, −3): its
// mouth is at about (0, −0.9), its head top at (0, 0.2), its eyes at (0, −0.35), and goods of
// any kind can be made and dragged onto it.
#pragma once

#include <string>

#include "engine/audio/Audio.h"
#include "game/characters/CharacterFixture.h"
#include "game/supermarket/GoodsFixture.h"

namespace testing_characters {

using namespace testing_goods;

class CharacterRoomTest : public testing_goods::GoodsTest {
protected:
    IOCharacter* character = nullptr;

    void SetUp() override {
        GoodsTest::SetUp();  // the room's first frame is done: what is made now stays put
        character = AddCharacter(roomNode, "Blue", {0, -3, 10});
        engine::ClearSoundLog();
    }
    /// The component of type T on the rig node at `path` below the character.
    template <class T>
    T* Part(const std::string& path) const {
        return character->node()->Find(path)->GetComponent<T>();
    }
    /// Picks the object up where it is and drags it until it rests at `to`.
    void DragTo(IObject* o, Vector2 to, int frames = 90) {
        const Vector3 p = o->node()->position();
        Down(0, {p.x, p.y});
        Drag(0, to);
        Step(frames);
    }
    /// Sounds started with `clip` by a node whose path contains `node`.
    static int Sounds(const std::string& clip, const std::string& node = "") {
        int n = 0;
        for (const auto& s : engine::SoundLog())
            if (s.clip == clip && s.node.find(node) != std::string::npos) ++n;
        return n;
    }
};

}  // namespace testing_characters
