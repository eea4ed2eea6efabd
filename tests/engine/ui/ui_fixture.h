// Shared fixture for the UI tests: a 1280×720 screen, a camera seeing 72 pixels per world unit
// (world (0, 0) at the screen centre), an overlay canvas, and a recorder of pointer events.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Screen.h"
#include "engine/input/PointerDispatcher.h"
#include "engine/input/PointerHandlers.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace uitest {

using namespace engine;

// A static inside an inline function is one object for the whole program, so recorders and tests
// in different source files share this list.
inline std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

/// Logs "<node>:<event>" for every pointer event it receives.
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
public:
    // Position carried by the latest event of any kind, so after a release it tells where the
    // press was ended.
    Vector2 lastPosition;
    void OnPointerDown(PointerEventData& e) override { Log("down", e); }
    void OnPointerUp(PointerEventData& e) override { Log("up", e); }
    void OnPointerClick(PointerEventData& e) override { Log("click", e); }
    void OnBeginDrag(PointerEventData& e) override { Log("begin", e); }
    void OnDrag(PointerEventData& e) override { Log("drag", e); }
    void OnEndDrag(PointerEventData& e) override { Log("end", e); }

private:
    void Log(const char* what, PointerEventData& e) {
        lastPosition = e.position;
        Events().push_back(node()->name + ":" + what);
    }
};

// Holds no state of its own; the helpers are static and work on the global scene, the Screen
// values and the event list.
class UITest : public ::testing::Test {
protected:
    // Also resets what TearDown resets, so a test starts clean whatever ran before it.
    void SetUp() override {
        Screen::Reset();
        Events().clear();
        InstallPointerDispatcher();
        Node* cam = Node::Create("Main Camera");
        cam->tag = "MainCamera";
        // Set back along z so that objects near z 0 are in view; among world objects a smaller z
        // is therefore nearer.
        cam->SetLocalPosition({0, 0, -50});
        cam->AddComponent<Camera>()->orthographicSize = 5.0f;  // 720 px / 10 units
    }
    // Tests change the static screen size and density, which would otherwise leak into tests that
    // don't use this fixture.
    void TearDown() override {
        Screen::Reset();
        Events().clear();
    }

    // Created without a parent, as a root. Among canvases the higher sortingOrder is drawn later
    // and gets pointers first.
    static Canvas* MakeCanvas(const char* name, int sortingOrder = 0) {
        Node* n = Node::Create(name);
        n->AddComponent<RectTransform>();
        Canvas* c = n->AddComponent<Canvas>();
        c->sortingOrder = sortingOrder;
        return c;
    }
    /// A point-anchored UI rect at the parent's centre.
    static RectTransform* MakeRect(const char* name, Node* parent, Vector2 pos, Vector2 size) {
        Node* n = Node::Create(name, parent);
        RectTransform* rt = n->AddComponent<RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return rt;
    }
    // An Image takes raycasts unless told otherwise, so even one without a handler blocks what
    // lies beneath it.
    static Image* MakeImage(const char* name, Node* parent, Vector2 pos, Vector2 size) {
        return MakeRect(name, parent, pos, size)->node()->AddComponent<Image>();
    }
    /// A world node at `pos` with a 2×2 unit collider and a recorder.
    static Recorder* MakeWorld(const char* name, Vector3 pos, Node* parent = nullptr) {
        Node* n = Node::Create(name, parent);
        n->SetLocalPosition(pos);
        n->AddComponent<BoxCollider2D>()->SetSize({2, 2});
        return n->AddComponent<Recorder>();
    }

    // Calls the dispatcher directly instead of queueing on the engine, so handlers have run by the
    // time this returns and no Step is needed. Positions are in pixels, with the origin at the
    // bottom left.
    static void Send(InputEvent::Kind kind, int id, Vector2 p) {
        InputEvent e;
        e.kind = kind;
        e.pointerId = id;
        e.screenPosition = p;
        PointerDispatcher::Instance().Dispatch(e);
    }
    static void Down(int id, Vector2 p) { Send(InputEvent::Kind::PointerDown, id, p); }
    static void Drag(int id, Vector2 p) { Send(InputEvent::Kind::PointerDrag, id, p); }
    static void Up(int id, Vector2 p) { Send(InputEvent::Kind::PointerUp, id, p); }

    // Joins the events with single spaces in the order received; with no events the result is an
    // empty string.
    static std::string Joined() {
        std::string s;
        for (const std::string& e : Events())
            s += (s.empty() ? "" : " ") + e;
        return s;
    }

    // The middle of the 1280×720 screen and also world (0, 0), so it hits both centred UI and
    // world objects placed at the origin.
    static constexpr Vector2 CENTER = {640.0f, 360.0f};
};

}  // namespace uitest
