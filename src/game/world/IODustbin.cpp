/*
 * Receives released objects for a bin whose one state is isClosed. A released lid sets it here,
 * the lid's SetParent clears it on leaving, and a saved room restores it. For other simple objects
 * the answer of OnTrashed decides only the sound.
 */
#include "game/world/IODustbin.h"

#include <nlohmann/json.hpp>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "game/core/ID.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::IODustbin, "IODustbin")

namespace Core::Enitites {

using engine::Vector3;

void IODustbin::Init() {
    IOSimple::Init();
    id = ID_Supermarket::DUSTBIN;
    onReleaseFilter.AddInteractors({ID_Supermarket::DUSTBIN_TOP});
    trashClip = engine::AudioClip::Load("Audio/trash");
}

bool IODustbin::OnHandleInteractee(IObject* interactee) {
    if (isClosed) return false;
    const float rimY = node()->TransformPoint(baseLine).y;
    if (interactee->id == ID_Supermarket::DUSTBIN_TOP) {
        interactee->SetParent(this, nullptr);
        // MoveTo gets a target in the bin's local space, so the lid's height is found in world
        // units from rimY and converted back.
        const Vector3 target(
            baseLine.x,
            node()->InverseTransformPoint(interactee->PositionAfterSettingBottom(rimY)).y,
            baseLine.z - LID_DZ);
        interactee->MoveTo(target, std::nullopt, true);
        // Must follow SetParent, which opens the dustbin the lid is leaving; were that this same
        // bin, the reverse order would leave it open.
        isClosed = true;
    } else if (auto* simple = dynamic_cast<IOSimple*>(interactee);
               simple != nullptr && simple->OnTrashed()) {
        PlaySound(trashClip.get(), true, false);
    }
    // Also for an object that would not be trashed: the bin is where it was released.
    return true;
}

IObject* IODustbin::OnPointerDown(engine::Vector2, int) {
    return nullptr;
}

void IODustbin::KeepState(nlohmann::json& out) const {
    IOSimple::KeepState(out);
    out["closed"] = isClosed;
}

void IODustbin::RestoreState(const nlohmann::json& in) {
    IOSimple::RestoreState(in);
    const auto it = in.find("closed");
    // A missing or non-boolean "closed" leaves the flag as it was.
    if (it != in.end() && it->is_boolean()) isClosed = it->get<bool>();
}

void IODustbin::VisitFields(engine::FieldVisitor& v) {
    IOSimple::VisitFields(v);
    v.Field("baseLine", baseLine);
    v.Field("isClosed", isClosed);
}

void IODustbin::DumpState(nlohmann::json& out) const {
    IOSimple::DumpState(out);
    out["isClosed"] = isClosed;
}

}  // namespace Core::Enitites
