// The slide-in character strip: one copy of each character template side by side under
// `contents`. The strip scrolls sideways with a finger (following it, flinging on release and
// springing back at the ends), lets the child pull a copy upwards out into the room, takes a
// character dropped back into it, and slides in and out with the room's camera. It moves from
// room to room with the active room.
#pragma once

#include <functional>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/render/Sprite.h"
#include "game/core/IObject.h"
#include "game/core/RoomNeighbours.h"
#include "game/library/LerpFunction.h"

namespace engine {
class Node;
}

namespace Core::Systems {
class InteractiveSystem;
}

namespace Core::Enitites {

class IEPalette : public IObject, public Systems::RoomPalette {
public:
    /// How far (world units) a finger must move up from where it went down to pull a copy out.
    static constexpr float DRAG_THRESHOLD = 0.5f;
    /// Speed (units per second) of the strip's and the camera's show/hide slides.
    static constexpr float SLIDE_SPEED = 15.0f;
    /// The strip's local z in the camera's space while it is placed or sliding.
    static constexpr float STRIP_Z = 10.0f;

    /// The character templates shown in the strip (scene data).
    std::vector<engine::Ref<IObject>> characterTemplates;
    /// The copies in the strip, in display order, left to right.
    std::vector<engine::Ref<IObject>> list;
    /// Carries the copies; the strip scrolls by moving it sideways (scene data).
    engine::Ref<engine::Node> contents;
    /// The pointer scrolling the strip; EMPTY when none.
    int dragPointerId = EMPTY;
    /// Where the current touch began (world).
    engine::Vector2 dragStart;
    /// The copy under the finger when the touch began.
    engine::Ref<IObject> dragObject;
    /// Whether the strip is shown (scene data).
    bool isShowing = false;
    float offsetBetweenObjects = 3.0f;
    /// Height of the strip's touch area; taken from the strip's picture when it has one.
    float height = 5.0f;
    /// The strip's local position, relative to the camera, when shown and when hidden.
    engine::Vector2 showPosition = {0.0f, 0.0f};
    engine::Vector2 hidePosition = {0.0f, -10.0f};
    /// The camera's y while the strip is shown.
    float showPositionCamera = 0.0f;
    /// The camera's local y when the palette was set up; restored when the strip hides.
    float origCamPos = 0.0f;
    /// Instant placement: linear, step 1.
    Library::LerpFunction direct;
    /// Re-laying the copies: ease-out cubic, step 0.05 (20 frames).
    Library::LerpFunction bounceBack;
    bool isInitialized = false;
    /// The object of the first canvas below the palette: the show/hide button.
    engine::Ref<engine::Node> toggleButton;
    /// Where `contents` is heading, in its parent's space.
    engine::Vector3 targetPosition;
    /// The last position written to `contents`.
    engine::Vector3 newContentPosition;
    /// Hard scroll limits of `contents` x.
    float leftLimit = 0.0f;
    float rightLimit = 0.0f;
    /// The limits `contents` springs back to when released.
    float leftLimitSoft = 0.0f;
    float rightLimitSoft = 0.0f;
    /// The previous and the latest finger x while scrolling (for the fling).
    float lastTouchX = 0.0f;
    float currentTouchX = 0.0f;
    engine::Ref<engine::AudioClip> tapPalleteButtonSound;
    /// The strip's picture (the first picture on a direct child), found at set-up; none in a
    /// palette drawn without one.
    engine::Ref<engine::SpriteRenderer> stripPicture;
    /// The lock of the character touched, while a tap on it may still unlock it.
    engine::Ref<engine::Component> charSelected;
    engine::RoutineHandle slidePaletteRoutine;
    engine::RoutineHandle slideCameraRoutine;

    /// How the palette reaches a character's lock: `find` gives the lock component carried by
    /// a character (none when it is unlocked), `tryRemoveLock` starts that lock's unlock flow.
    /// The character lock (characters/CharacterLock) installs both at start-up.
    struct LockHooks {
        std::function<engine::Component*(IObject* character)> find;
        std::function<void(engine::Component* lock)> tryRemoveLock;
    };
    static LockHooks& Locks();

    /// Set-up, once only.
    void Init() override;
    /// Scroll following and spring-back.
    void IUpdate() override;
    /// Starts a scroll (a second finger is ignored) and remembers the copy touched.
    IObject* OnPointerDown(engine::Vector2 worldPoint, int pointerId) override;
    /// Pulls the touched copy out once the finger is DRAG_THRESHOLD above where it went down
    /// (the same finger then drags the copy); otherwise scrolls.
    IObject* OnPointerDrag(engine::Vector2 worldPoint, int pointerId) override;
    /// Ends the scroll with a fling; a plain tap on a locked character starts its unlock.
    IObject* OnPointerUp(engine::Vector2 worldPoint, int pointerId) override;
    /// A click on an unlocked copy pulls it out, as a drag upwards would.
    IObject* PickForClick(engine::Vector2 worldPoint, int pointerId) override;
    /// A tap on the strip is the strip's own: it never reaches the empty room behind it.
    bool OnTap(engine::Vector2 worldPoint, int pointerId) override;
    /// Takes a character back into the strip while it is shown and the character's middle lies
    /// over the strip as drawn, before the first copy to its right.
    bool OnHandleInteractee(IObject* interactee) override;
    /// Shows the strip if hidden, hides it if shown; `lerp` slides it and the camera.
    void TogglePalette(bool lerp) override;
    /// Sizes the strip's touch area and places the toggle button for the room's view width.
    void OnViewResized() override;
    IEntity* PaletteEntity() override { return this; }
    bool IsShowing() const override { return isShowing; }
    /// Moves the palette to another room, hidden.
    void SwitchISystem(Systems::InteractiveSystem* room);

    /// A character hung into the strip from outside (the rooms' keeper putting it back)
    /// becomes a copy of the strip again; one taken out of it leaves the list.
    void OnChildAttached(IEntity* child) override;
    void OnChildRemoved(IEntity* child) override;
    /// The order of the copies in the strip and how far it is scrolled are kept.
    void KeepState(nlohmann::json& out) const override;
    void RestoreState(const nlohmann::json& in) override;

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    void AddIObject(IObject* iObject, int i);
    void RemoveIObject(IObject* iObject);
    void UpdatePositions(const Library::LerpFunction& lerp);
    IObject* GetDragObject(engine::Vector2 worldPoint);
    engine::Component* LockOf(IObject* copy);
    engine::Routine SlidePalette(engine::Vector3 targetLocalPos);
    engine::Routine SlideCamera(float targetY);
    float ViewWidth() const;
    /// The strip's body and touch area as wide as the view, the toggle at the view's left.
    void LayOutForView();
    /// The limits `contents` springs back to, from the hard ones and the view width.
    void UpdateSoftLimits();
    /// True when the world point lies on the strip as the child sees it (its picture, else its
    /// body).
    bool OverStrip(engine::Vector2 worldPoint);
};

}  // namespace Core::Enitites
