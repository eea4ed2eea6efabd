// A monster character: one draggable object with a rig below it. It stands or sits (through
// its state manager), sits down when a chair takes it and stands up when picked up, refuses
// every receiver while it lies in the palette, registers its body parts (hands, head, eyes,
// mouth) with its room and updates its child entities every frame.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "game/core/IObject.h"
#include "game/core/state/StateManager.h"
#include "game/core/state/StateManagerDelegate.h"

namespace engine {
class Node;
}

namespace Core::Enitites::Character {

class IOCharacter : public IObject, public StateManagement::StateManagerDelegate {
public:
    static constexpr int STATE_DEFAULT = 0;
    static constexpr int STATE_SIT = 1;

    static const std::vector<std::string> SIT_STATE_PATH;
    static const std::vector<std::string> STAND_STATE_PATH;

    /// The state manager on the same node, taken at start-up.
    engine::Ref<StateManagement::StateManager> stateManager;
    /// The two body poses; exactly one is visible.
    engine::Ref<engine::Node> sitState;
    engine::Ref<engine::Node> standState;
    /// Every active entity in the character's hierarchy at start-up (its own included).
    std::vector<engine::Ref<IEntity>> childEntities;

    void Init() override;
    /// The drag follow, then IEUpdate on every child entity still alive.
    void IUpdate() override;
    /// Registers the body parts below the character with its room.
    void OnRegistered() override;
    /// Refuses every receiver while in the palette; sits down when a chair takes it.
    bool OnHandleInteractor(IEntity* interactor) override;

    std::vector<std::string> GetStates() override;
    std::string GetStateType() override;
    void CopyStateTo(StateManagement::IState* state) override;
    /// "Default" shows the standing body, "Sitting" the sitting one; other states change
    /// nothing.
    void CopyStateFrom(StateManagement::IState* newState) override;

    /// The body parts the character registers with its room, in this order: every hand below
    /// it (eyes-hands included), then the first head, the first eyes and the first mouth.
    std::vector<IEntity*> BodyParts();

    /// The body state (standing, sitting) is kept with the place.
    void KeepState(nlohmann::json& out) const override;
    void RestoreState(const nlohmann::json& in) override;

    void DumpState(nlohmann::json& out) const override;

protected:
    /// Stands up, repeats the pick-up sound and reports "<name> Selected".
    void OnSelected() override;
};

}  // namespace Core::Enitites::Character
