/*
 * Turns a release in front of a back wall into a straight fall. OnHandleInteractee turns away
 * objects reaching under the wall's foot and passes the others to HandleGroundBelow, which lets
 * OfferToSurfaceBelow try the raised surfaces first and uses the foot of the wall as the fallback.
 * The layer mask and hit buffer prepared in Init are handed to that static cast as parameters, so
 * it needs no wall of its own to work.
 */
#include "game/world/IEWall.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/physics/BoxCollider2D.h"
#include "game/core/ID.h"
#include "game/core/IObject.h"
#include "game/core/InteractiveSystem.h"
#include "game/core/Layer.h"
#include "game/world/IEGroundSurface.h"
#include "game/world/IEMainGround.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::IEWall, "IEWall")

namespace Core::Enitites {

using engine::Vector2;
using engine::Vector3;

void IEWall::Init() {
    id = ID::WALL;
    MainCollider()->SetSize(Vector2(width, height));
    MainCollider()->SetOffset(Vector2(0.0f, 0.0f));
    filter2D.layerMask = engine::Physics2D::GetMask(Layer::INTERACTABLE_8);
    raycastHits.assign(RAYCAST_HITS, engine::RaycastHit2D{});
}

bool IEWall::OnHandleInteractee(IObject* interactee) {
    if (interactee->Bottom() < Bottom()) return false;
    return HandleGroundBelow(interactee);
}

bool IEWall::HandleGroundBelow(IObject* interactee) {
    // The buffer's size is also the cast's hit limit, so it is put right here in case Init has not
    // run or the public vector was resized.
    if (raycastHits.size() != RAYCAST_HITS) raycastHits.assign(RAYCAST_HITS, {});
    if (OfferToSurfaceBelow(iSystem.get(), interactee, raycastHits, filter2D.layerMask))
        return true;
    // A wall may run past the room's sides (as its art does): what falls to its foot lands
    // whole inside the room, as on the floor.
    std::optional<float> x;
    if (iSystem && iSystem->mainGround)
        if (auto* ground = dynamic_cast<IEMainGround*>(iSystem->mainGround->GroundEntity()))
            x = ground->InsideX(interactee);
    // x stays empty when the room has no IEMainGround, and then no sideways correction is passed
    // on. Example for the depth: a wall at z 60 with depth 50 gives a landing z of 10.
    interactee->DropTo(Bottom(), node()->position().z - depth, x);
    return true;
}

bool IEWall::OfferToSurfaceBelow(Systems::InteractiveSystem* room, IObject* interactee,
                                 std::vector<engine::RaycastHit2D>& hits, int layerMask) {
    const Vector3 from = interactee->Position();
    // "Unlimited" is the engine's longest ray, far beyond any room.
    const int n = engine::Physics2D::Raycast(Vector2(from.x, from.y), Vector2(0.0f, -1.0f), hits,
                                             1e6f, layerMask);
    // The hits are copied first: a surface that takes the object may cast rays of its own.
    std::array<std::pair<int, Vector2>, RAYCAST_HITS> found{};
    // The caller chooses the size of `hits`, but `found` holds only RAYCAST_HITS entries, so the
    // count is capped before copying.
    const int count = std::min(n, RAYCAST_HITS);
    for (int i = 0; i < count; ++i)
        found[i] = {hits[i].collider->GetInstanceID(), hits[i].point};
    for (int i = 0; i < count; ++i) {
        const auto& [instanceId, point] = found[i];
        if (room == nullptr) break;
        IEntity* e = room->GetIEntityByInstanceId(instanceId);
        if (e == nullptr || e->id == ID::GROUND || !interactee->onReleaseFilter.IsMatch(e->id))
            continue;
        auto* surface = dynamic_cast<IEGroundSurface*>(e);
        if (surface == nullptr) continue;
        // A refusal does not end the search: the next hit gets its turn, and false is returned
        // only after the last one.
        if (surface->OnHandleInteracteeFromTop(interactee, Vector3(point.x, point.y, 0.0f)))
            return true;
    }
    return false;
}

void IEWall::VisitFields(engine::FieldVisitor& v) {
    IEntity::VisitFields(v);
    v.Field("width", width);
    v.Field("height", height);
    v.Field("depth", depth);
}

}  // namespace Core::Enitites
