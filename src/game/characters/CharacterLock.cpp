/*
 * Ties a character's stored lock flag to a padlock sprite and to the flow that clears it. At start
 * an unlocked character loses this component, while a locked one gets a padlock node. The palette
 * finds the lock and starts the flow through two hooks; the parental dialog and the rewarded
 * advert then answer by callback, ending in an unlock, an error pop-up or no change. The flag is
 * keyed by node name, so characters with the same name share it.
 */
#include "game/characters/CharacterLock.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/services/PlayerPrefs.h"
#include "game/core/IObject.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/ads/AdManager.h"
#include "game/plugin/ui/UIManager.h"
#include "game/world/IEPalette.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::Character::CharacterLock, "CharacterLock")

namespace Core::Enitites::Character {

namespace {
// The palette reaches a touched character's lock through its hooks; a lock on its way out
// (unlocked this frame) no longer counts.
[[maybe_unused]] const bool paletteHooked = [] {
    IEPalette::Locks().find = [](IObject* character) -> engine::Component* {
        auto* lock = character->GetComponent<CharacterLock>();
        return lock != nullptr && !lock->IsDestroyPending() ? lock : nullptr;
    };
    IEPalette::Locks().tryRemoveLock = [](engine::Component* lock) {
        if (auto* l = dynamic_cast<CharacterLock*>(lock)) l->TryRemoveLock();
    };
    return true;
}();
}  // namespace

bool CharacterLock::IsLocked(const std::string& name) {
    // The default of 1 keeps a character locked until something is stored; any value other than 1
    // counts as unlocked.
    return engine::PlayerPrefs::GetInt(name, 1) == 1;
}

void CharacterLock::Start() {
    if (!IsLocked(node()->name)) {
        engine::Object::Destroy(this);
        return;
    }
    engine::Node* holder = engine::Node::Create("Lock", node());
    holder->SetLocalPosition({0.0f, LOCK_HEIGHT, 0.0f});
    auto* renderer = holder->AddComponent<engine::SpriteRenderer>();
    renderer->sprite = lockSprite;
    renderer->sortingOrder = LOCK_SORTING_ORDER;
    lockRenderer = renderer;
}

void CharacterLock::TryRemoveLock() {
    // Both callbacks can arrive after the lock is gone, so they capture this reference and test it
    // before touching the lock.
    engine::Ref<CharacterLock> self(this);
    OrvPlugin::PluginManager::Instance()->ui()->showParentalDialog(
        {3, 8}, {3, 8}, [self](bool passed) {
            if (!passed || !self) return;
            // Run by the lock: it ends if the character goes away before the advert does.
            self->StartRoutine(OrvPlugin::PluginManager::Instance()->AdManager()->ShowRewardAd(
                [self](bool shown, bool errorToPlay) {
                    if (!self) return;
                    // A shown advert wins over the error flag. When both are false nothing
                    // happens, and the character stays locked.
                    if (shown)
                        self->Unlock();
                    else if (errorToPlay)
                        self->StartRoutine(self->ShowErrorPopUp());
                }));
        });
}

void CharacterLock::Unlock() {
    if (IsDestroyPending()) return;  // a second flow's reward after the first one's
    // The flag is written under the same node name that Start reads, so renaming the node in
    // between would store it under another key.
    engine::PlayerPrefs::SetInt(node()->name, 0);
    engine::PlayerPrefs::Save();
    engine::Log::Info(node()->name + " unlocked");
    // The padlock sits on its own child node, so destroying only this component would leave it
    // over the character.
    if (lockRenderer) engine::Object::Destroy(lockRenderer->node());
    engine::Object::Destroy(this);
}

engine::Routine CharacterLock::ShowErrorPopUp() {
    if (!errorUI) {
        engine::Log::Error("CharacterLock on '" + node()->name + "': no error pop-up set");
        co_return;
    }
    // Goes with the routine however it ends: after its time, or early when the lock goes.
    struct PopUp {
        engine::Ref<engine::Node> node;
        ~PopUp() {
            if (node) engine::Object::Destroy(node.get());
        }
    } popUp{engine::Instantiate(errorUI.get())};
    if (popUp.node) popUp.node->SetPosition({0.0f, 0.0f, 0.0f});
    // The pop-up lives in the coroutine's frame, so this wait keeps it on screen.
    co_await engine::Seconds{ERROR_SECONDS};
}

void CharacterLock::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    engine::Visit(v, "errorUI", errorUI);
    engine::Visit(v, "lockSprite", lockSprite);
}

void CharacterLock::DumpState(nlohmann::json& out) const {
    out["locked"] = IsLocked(node()->name);
    out["padlock"] = static_cast<bool>(lockRenderer);
}

}  // namespace Core::Enitites::Character
