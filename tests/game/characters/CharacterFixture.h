// A monster character built in code with the rig layout of the art: body poses, two arms with
// empty and holding pictures, eyes and mouth with open and closed pictures.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Node.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Animator.h"
#include "game/characters/IECharacterEyes.h"
#include "game/characters/IECharacterNeck.h"
#include "game/characters/IEHand.h"
#include "game/characters/IEHead.h"
#include "game/characters/IEMouth.h"
#include "game/characters/IOCharacter.h"
#include "game/characters/Puppet.h"
#include "game/core/state/StateManager.h"

namespace testing_characters {

using Core::Enitites::Character::IOCharacter;
using Core::Enitites::Character::Puppet;
using engine::Node;
using engine::Vector3;

// The puppet's swing settings in degrees, plus a switch for the optional body parts.
// BuildCharacter copies the angles to the Puppet before the tree can wake.
struct Rig {
    float idleRotation = 10.0f;
    // The larger of the two swing limits, despite its name: the left arm is held between
    // maxRotation and minRotation, the right arm between 360 minus each. With 60 and 10 that gives
    // 10 to 60 on the left and 300 to 350 on the right.
    float minRotation = 60.0f;
    float maxRotation = 5.0f;
    /// The body-part entities of the art's layout (hands with their colliders and slots).
    bool parts = true;
};

/// The character's tree, detached: its editor values are in place before anything wakes.
inline std::unique_ptr<Node> BuildCharacter(const std::string& name, Vector3 localPos,
                                            Rig rig = {}) {
    auto root = Node::CreateDetached(name);
    root->SetLocalPosition(localPos);
    auto* body = root->AddComponent<engine::BoxCollider2D>();
    body->SetSize({1.9f, 3.3f});
    // Half the height, so the box starts at the root's own y: the root stands at the feet.
    body->SetOffset({0.0f, 1.65f});
    Node* n = root.get();
    Node* torso = Node::Create("Torso", Node::Create("Body", n));
    Node::Create("Stand State", torso);
    Node::Create("Sit State", torso);
    Node* hands = Node::Create("Hands", n->Find("Body"));
    for (const char* side : {"Left", "Right"}) {
        // The left hand is on the positive x side, the viewer's right; the sign mirrors every
        // sideways offset below.
        const float s = std::string(side) == "Left" ? 1.0f : -1.0f;
        Node* hand = Node::Create(side, hands);
        hand->SetLocalPosition({0.74f * s, 1.55f, -0.02f});
        Node::Create("Empty State", hand);
        Node* holding = Node::Create("Holding State", hand);
        holding->SetActive(false);
        // Without parts a hand keeps both its pictures but gets no slot, collider or IEHand.
        if (!rig.parts) continue;
        // The slot hangs below the holding picture, so it is inactive in the tree until that
        // picture is switched on.
        Node::Create("Slot", holding)->SetLocalPosition({0.44f * s, 0.3f, 0.0f});
        auto* box = hand->AddComponent<engine::BoxCollider2D>();
        box->SetSize({0.8f, 0.8f});
        box->SetOffset({0.1f * s, -0.6f});
        hand->AddComponent<Core::Enitites::Character::IEHand>();
    }
    Node* head = Node::Create("Head", n->Find("Body"));
    // Heights below add up from here: the mouth ends at 2.55 − 0.45 = 2.1 above the feet, the eyes
    // at 2.65 and the head top at 3.2.
    head->SetLocalPosition({0.0f, 2.55f, -0.01f});
    Node* face = Node::Create("Face", head);
    face->SetLocalPosition({0.0f, 0.0f, -0.01f});
    for (const char* part : {"Eyes", "Mouth"}) {
        Node* p = Node::Create(part, face);
        Node::Create("Open State", p);
        Node::Create("Closed State", p);
    }
    face->Find("Eyes")->SetLocalPosition({0.0f, 0.1f, 0.0f});
    face->Find("Mouth")->SetLocalPosition({0.0f, -0.45f, 0.0f});
    // The mouth starts closed, while both eye pictures stay active until something switches them.
    face->Find("Mouth/Open State")->SetActive(false);
    if (rig.parts) {
        Node* top = Node::Create("Top", head);
        top->SetLocalPosition({0.0f, 0.65f, -0.03f});
        top->AddComponent<engine::BoxCollider2D>()->SetSize({1.4f, 0.3f});
        top->AddComponent<Core::Enitites::Character::IEHead>()->localY = 0.35f;
        Node* glasses = Node::Create("Glasses", face);
        glasses->SetLocalPosition({0.0f, 0.1f, -0.02f});
        glasses->AddComponent<engine::BoxCollider2D>()->SetSize({1.3f, 0.6f});
        glasses->AddComponent<Core::Enitites::Character::IECharacterEyes>();
        Node* neck = Node::Create("Neck", n->Find("Body"));
        neck->SetLocalPosition({0.0f, 1.8f, -0.025f});
        neck->AddComponent<engine::BoxCollider2D>()->SetSize({1.4f, 0.5f});
        neck->AddComponent<Core::Enitites::Character::IECharacterNeck>();
        Node* mouth = face->Find("Mouth");
        mouth->AddComponent<engine::BoxCollider2D>()->SetSize({0.8f, 0.6f});
        mouth->AddComponent<Core::Enitites::Character::IECharacterMouth>()->localZ = -0.04f;
        Node* crumbs = Node::Create("Eating Animation", mouth);
        // A one-second clip with no tracks: it has a length to play through but moves nothing.
        crumbs->AddComponent<engine::Animator>()->states = nlohmann::json{
            {"EatingAnimation", {{"length", 1.0}, {"tracks", nlohmann::json::array()}}}};
    }
    root->AddComponent<Core::StateManagement::StateManager>();
    root->AddComponent<IOCharacter>();
    auto* puppet = root->AddComponent<Puppet>();
    // Set while the tree is still detached, because the puppet places its arms at rest on
    // creation: an idle angle of 10 puts the left at 10 and the right at 350.
    puppet->IdleRotation = rig.idleRotation;
    puppet->minRotation = rig.minRotation;
    puppet->maxRotation = rig.maxRotation;
    return root;
}

/// Builds the character under `parent` (which may be live: the tree then wakes).
inline IOCharacter* AddCharacter(Node* parent, const std::string& name, Vector3 localPos,
                                 Rig rig = {}) {
    // The parent takes ownership of the tree; the returned pointers only refer to it.
    Node* n = parent->Adopt(BuildCharacter(name, localPos, rig));
    return n->GetComponent<IOCharacter>();
}

// Reads the node's own flag, not its parents'. A path that does not exist also gives false, so a
// check for "not shown" passes on a misspelt path.
inline bool Shown(const Node* character, const char* path) {
    const Node* n = character->Find(path);
    return n != nullptr && n->activeSelf();
}

}  // namespace testing_characters
