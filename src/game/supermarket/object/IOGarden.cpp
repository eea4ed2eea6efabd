/*
 * Runs a plant pot through its stages: empty, sown, growing, ripe and empty again. Seed packets
 * and watering cans dropped on the pot reach Sow and Water through OnHandleInteractee; from then
 * on IUpdate derives growth from the clock and calls Ripen when time is up. The ripe crop is a
 * separate good parented to the pot, and its removal resets the pot through OnChildRemoved.
 * KeepState and RestoreState carry the stage, the crop's template and the seconds grown.
 */
#include "game/supermarket/object/IOGarden.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/scene/Serialization.h"
#include "game/core/ID.h"
#include "game/core/InteractiveSystem.h"

ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOSeedPacket, "IOSeedPacket")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOWateringCan, "IOWateringCan")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOPlantPot, "IOPlantPot")

namespace SuperMarket::Object {

using Core::ID_Supermarket;
using Core::Enitites::IEntity;
using Core::Enitites::IObject;
using engine::Node;
using engine::Vector3;

void IOSeedPacket::Init() {
    IOSObject::Init();
    onReleaseFilter.AddInteractors({ID_Supermarket::POT});
    if (!crop) LogSceneProblem("no crop; its seeds grow nothing");
}

void IOSeedPacket::VisitFields(engine::FieldVisitor& v) {
    IOSObject::VisitFields(v);
    engine::Visit(v, "crop", crop);
}

void IOWateringCan::Init() {
    IOSObject::Init();
    onReleaseFilter.AddInteractors({ID_Supermarket::POT});
}

// --- the pot ----------------------------------------------------------------------------------

void IOPlantPot::Init() {
    IOSObject::Init();
    id = ID_Supermarket::POT;
    if (stages.empty()) LogSceneProblem("no stages; the plant grows unseen");
    if (Node* plant = RequireChild("Plant", "the plant grows unseen")) {
        plant_ = plant->GetComponent<engine::SpriteRenderer>();
        if (!plant_) LogSceneProblem("\"Plant\" has no SpriteRenderer; the plant grows unseen");
    }
    water_ = RequireChild("Water", "watering shows no drops");
    if (water_) water_->SetActive(false);
    // Applies the recorded index to the renderer just found; at its initial -1 this switches the
    // plant picture off.
    Show(shown_);
}

// Growth is the clock minus the moment of watering, not a sum of frames, so a long frame loses
// nothing. The clamp keeps it from going below zero.
float IOPlantPot::Grown() const {
    if (stage_ != GROWING && stage_ != RIPE) return 0.0f;
    return static_cast<float>(std::max(0.0, engine::Time::time - wateredAt_));
}

// Refuses a pot in any other stage, so a second packet cannot replace what is already growing. In
// play placeChanges rises with every change of stage; RestoreState leaves it alone.
bool IOPlantPot::Sow(Node* cropTemplate) {
    if (stage_ != EMPTY || cropTemplate == nullptr) return false;
    cropTemplate_ = cropTemplate;
    stage_ = SOWN;
    Show(0);
    PlaySound(seedClip.get(), true, false);
    ++placeChanges;
    return true;
}

bool IOPlantPot::Water() {
    if (stage_ == EMPTY) return false;
    PlaySound(waterClip.get(), true, false);
    splashAt_ = engine::Time::time;
    if (water_) water_->SetActive(true);
    // Past this point only a sown pot continues. Watering a growing plant shows the drops again
    // but keeps wateredAt_, so its growth does not start over.
    if (stage_ != SOWN) return false;
    stage_ = GROWING;
    wateredAt_ = engine::Time::time;
    ++placeChanges;
    return true;
}

void IOPlantPot::Empty() {
    if (stage_ == EMPTY) return;
    stage_ = EMPTY;
    cropTemplate_.reset();
    Show(-1);
    if (water_) water_->SetActive(false);
    if (crop_) {
        // crop_ is cleared before the crop is detached, so OnChildRemoved finds no match and does
        // not handle this as a picked crop. The local reference keeps the crop at hand until it is
        // destroyed.
        engine::Ref<IObject> crop = crop_;
        crop_.reset();
        crop->SetParent(nullptr, nullptr);
        engine::Object::Destroy(crop->node());
    }
    PlaySound(emptyClip.get(), true, false);
    ++placeChanges;
}

bool IOPlantPot::OnHandleInteractee(IObject* interactee) {
    if (auto* packet = dynamic_cast<IOSeedPacket*>(interactee))
        Sow(packet->crop.get());
    else if (dynamic_cast<IOWateringCan*>(interactee) != nullptr)
        Water();
    return false;
}

bool IOPlantPot::OnTap(engine::Vector2 worldPoint, int pointerId) {
    if (stage_ == EMPTY) return IOSObject::OnTap(worldPoint, pointerId);
    Empty();
    return true;
}

void IOPlantPot::IUpdate() {
    IOSObject::IUpdate();
    // Checked before the stage test below, so the drops also vanish when the plant is no longer
    // growing.
    if (water_ && water_->activeSelf() && engine::Time::time - splashAt_ > WATER_SHOW)
        water_->SetActive(false);
    if (stage_ != GROWING) return;
    // Whole steps since watering: 16 s / 7.5 s gives 2, so picture 2 shows. With four pictures the
    // crop ripens at step 4, after 30 s. With none, the lower limit of 1 still makes it wait one
    // step.
    const int steps = static_cast<int>(std::floor(Grown() / GROW_STEP));
    const int pictures = static_cast<int>(stages.size());
    if (steps >= std::max(1, pictures)) {
        Ripen();
        return;
    }
    const int picture = std::min(steps, pictures - 1);
    // Acts only on a change, so the sound plays once per step. Sowing already showed picture 0, so
    // the first step after watering is silent.
    if (picture != shown_) {
        Show(picture);
        PlaySound(growClip.get(), true, false);
    }
}

void IOPlantPot::Ripen() {
    // The stage changes before anything can fail, so IUpdate does not try to ripen again on the
    // next frame.
    stage_ = RIPE;
    Show(-1);
    ++placeChanges;
    if (!cropTemplate_) return;
    Node* templ = cropTemplate_.get();
    // Made and woken where its template lies, so a crop that is eaten or binned comes back
    // beside the templates (the harvest basket), not into a pot that may be sown again.
    Node* made = engine::Instantiate(templ, templ->position(), 0.0f, node()->parent());
    auto* crop = made != nullptr ? made->GetComponent<IObject>() : nullptr;
    if (crop == nullptr) {
        if (made != nullptr) engine::Object::Destroy(made);
        LogSceneProblem("its crop template is no good; nothing ripens");
        return;
    }
    made->name = templ->name;
    made->SetActive(true);
    crop->madeFrom = templ;
    // Parenting comes before placing, because cropY and cropZ are measured from the pot.
    // OnChildAttached is where crop_ gets recorded.
    crop->SetParent(this, nullptr);
    crop->LocalPosition(Vector3(0.0f, cropY, cropZ));
    PlaySound(growClip.get(), true, false);
}

void IOPlantPot::OnChildAttached(IEntity* child) {
    IOSObject::OnChildAttached(child);
    if (auto* o = dynamic_cast<IObject*>(child)) crop_ = o;
}

void IOPlantPot::OnChildRemoved(IEntity* child) {
    IOSObject::OnChildRemoved(child);
    // Other children may leave without touching the plant; only the recorded crop empties the pot.
    if (crop_.get() != child) return;
    // Picked: the plant came out whole, the pot is ready for new seeds.
    crop_.reset();
    stage_ = EMPTY;
    cropTemplate_.reset();
    Show(-1);
    ++placeChanges;
}

void IOPlantPot::Show(int picture) {
    // Recorded even when there is no renderer or no such picture; otherwise IUpdate would see a
    // difference every frame and repeat the growth sound.
    shown_ = picture;
    if (!plant_) return;
    const bool shows = picture >= 0 && picture < static_cast<int>(stages.size()) &&
                       stages[static_cast<size_t>(picture)];
    plant_->SetEnabled(shows);
    if (shows) plant_->sprite = stages[static_cast<size_t>(picture)];
}

std::string IOPlantPot::TemplatePath() const {
    if (!cropTemplate_ || !iSystem) return {};
    // The trailing slash stops a room called "Garden" from matching "Garden2". "Garden/Crop
    // Templates/Rose" is kept as "Crop Templates/Rose", which RestoreState looks up from the
    // room's node.
    const std::string room = iSystem->node()->Path() + "/";
    const std::string path = cropTemplate_->Path();
    return path.rfind(room, 0) == 0 ? path.substr(room.size()) : std::string();
}

void IOPlantPot::KeepState(nlohmann::json& out) const {
    IOSObject::KeepState(out);
    if (stage_ == EMPTY) return;
    out["stage"] = static_cast<int>(stage_);
    out["crop"] = TemplatePath();
    // Kept as elapsed seconds, since wateredAt_ only has meaning on the running clock.
    if (stage_ == GROWING) out["grown"] = Grown();
}

void IOPlantPot::RestoreState(const nlohmann::json& in) {
    IOSObject::RestoreState(in);
    const auto stage = in.find("stage");
    const auto crop = in.find("crop");
    Node* templ = nullptr;
    if (crop != in.end() && crop->is_string() && iSystem && !crop->get<std::string>().empty())
        templ = iSystem->node()->Find(crop->get<std::string>());
    const int kept = stage != in.end() && stage->is_number_integer() ? stage->get<int>() : EMPTY;
    // Nothing grows here, or what grew is no longer in the garden: the pot stays empty.
    if (kept < SOWN || kept > RIPE || templ == nullptr) return;
    cropTemplate_ = templ;
    stage_ = static_cast<Stage>(kept);
    if (stage_ == SOWN) Show(0);
    if (stage_ == GROWING) {
        const auto grown = in.find("grown");
        float seconds = grown != in.end() && grown->is_number() ? grown->get<float>() : 0.0f;
        if (!std::isfinite(seconds) || seconds < 0.0f) seconds = 0.0f;
        // Back-dates the watering so that Grown continues from the kept value: 16 s kept and
        // restored at time 100 gives 84. The picture is set without sound, and growth already past
        // the last step is left for IUpdate to ripen.
        wateredAt_ = engine::Time::time - static_cast<double>(seconds);
        Show(std::min(static_cast<int>(seconds / GROW_STEP), static_cast<int>(stages.size()) - 1));
    }
    // crop_ is read as it stands now, so the crop must already be attached when this runs.
    if (stage_ == RIPE) {
        Show(-1);
        // The crop is put back as the pot's child with everyone else; without it (picked and
        // never kept) the pot is empty.
        if (!crop_) {
            stage_ = EMPTY;
            cropTemplate_.reset();
        }
    }
}

void IOPlantPot::VisitFields(engine::FieldVisitor& v) {
    IOSObject::VisitFields(v);
    engine::Visit(v, "stages", stages);
    v.Field("cropY", cropY);
    v.Field("cropZ", cropZ);
    engine::Visit(v, "seedClip", seedClip);
    engine::Visit(v, "waterClip", waterClip);
    engine::Visit(v, "growClip", growClip);
    engine::Visit(v, "emptyClip", emptyClip);
}

void IOPlantPot::DumpState(nlohmann::json& out) const {
    IOSObject::DumpState(out);
    out["stage"] = static_cast<int>(stage_);
    out["shownStage"] = shown_;
    out["grown"] = Grown();
    out["crop"] = crop_ ? crop_->node()->name : std::string();
}

}  // namespace SuperMarket::Object
