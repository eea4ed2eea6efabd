// A fixed dustbin: swallows goods while its lid is off; its lid closes it.
#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/world/IOSimple.h"

namespace Core::Enitites {

class IODustbin : public IOSimple {
public:
    /// How far in front of the rim the lid is put.
    static constexpr float LID_DZ = 0.01f;

    /// The rim line in the bin's local space, where the lid's bottom rests.
    engine::Vector3 baseLine;
    /// True while the lid sits on the bin.
    bool isClosed = false;
    /// Loaded at start-up from "Audio/trash".
    engine::Ref<engine::AudioClip> trashClip;

    /// The simple object's start-up, then kind DUSTBIN, DUSTBIN_TOP in the filter, the clip.
    void Init() override;
    /// Closed: refuses. The lid is put on the rim and closes the bin; any other simple object
    /// is offered to be trashed (trash sound when it is swallowed). Open: always true.
    bool OnHandleInteractee(IObject* interactee) override;
    /// The bin can never be picked up.
    IObject* OnPointerDown(engine::Vector2 worldPoint, int pointerId) override;
    /// Closed or open is kept: a lid put back on the rim closes it only through a release.
    void KeepState(nlohmann::json& out) const override;
    void RestoreState(const nlohmann::json& in) override;

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;
};

}  // namespace Core::Enitites
