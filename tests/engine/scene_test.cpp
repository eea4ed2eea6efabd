/*
 * Exercises scene and prefab loading, scene switching and node copying through files written for
 * each test. The fixture makes a temporary data root, a test writes JSON into it and loads it, and
 * the checks then look at the live nodes and at the captured log. A small test component carries
 * the field kinds that loading and copying must handle, and records the order in which its
 * instances wake. Loads are either immediate or take effect in an engine step, so the deferred
 * tests step the engine before they look.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scenes.h"
#include "engine/scene/Serialization.h"
#include "engine/services/Config.h"

using namespace engine;
using nlohmann::json;

namespace {

// Node names in the order their Holder woke. It lives at file scope because the loader creates the
// components and a test has no hook into them earlier; SetUp empties it for each test.
std::vector<std::string> order;

// Has plain values, a vector, a node reference, a component reference and a list of references, so
// one component covers the different paths through the field visitor.
class Holder : public Component {
public:
    int count = 0;
    float speed = 1.0f;
    std::string label;
    Vector3 offset;
    Ref<Node> target;
    Ref<Holder> peer;
    std::vector<Ref<Node>> items;
    // The names given here are the JSON keys; a key that is not listed is reported as an unknown
    // field. awakeCount is left out on purpose, so neither a file nor a copy can set it and its
    // value comes from Awake alone.
    void VisitFields(FieldVisitor& v) override {
        v.Field("count", count);
        v.Field("speed", speed);
        v.Field("label", label);
        v.Field("offset", offset);
        Visit(v, "target", target);
        Visit(v, "peer", peer);
        Visit(v, "items", items);
    }
    void Awake() override {
        order.push_back(node()->name);
        // Fields are set before Awake runs, as in the editor.
        awakeCount = count;
    }
    // -1 means Awake has not run; it differs from count's default of 0, so the two states can be
    // told apart.
    int awakeCount = -1;
};
// Scene files refer to the component by this registered string, not by the class name.
ENGINE_REGISTER_COMPONENT(Holder, "TestHolder")

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        order.clear();
        // The process id and test name keep test processes running side by side out of each
        // other's folder.
        dir = std::filesystem::temp_directory_path() /
              ("wm-scene-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "Resources");
        Resources::SetDataRoot(dir.string());
        // Drops assets loaded by an earlier test, so a prefab name cannot resolve to old content
        // after the root has changed.
        Resources::UnloadAll();
    }
    void TearDown() override {
        Resources::UnloadAll();
        std::filesystem::remove_all(dir);
    }
    // The path is relative to the data root and its folder must already exist. The stream is a
    // temporary, so the file is flushed and closed when the statement ends, before a load can read
    // it.
    void Write(const std::string& rel, const std::string& text) {
        std::ofstream(dir / rel) << text;
    }
    std::filesystem::path dir;
};

TEST_F(SceneTest, LoadsTreeWakesParentsFirstAndResolvesReferences) {
    Write("scenes/build.json", R"({"scenes": ["Start", "Game"]})");
    Write("scenes/Game.json", R"({"nodes": [
      {"name": "Room", "components": [{"type": "TestHolder", "count": 3,
          "target": {"ref": "Room/Shelf"}, "peer": {"ref": "Room/Shelf", "component": "TestHolder"},
          "items": [{"ref": "Room"}, {"ref": "Room/Shelf"}]}],
       "children": [{"name": "Shelf", "position": [1, 2, 3], "rotation": 90, "scale": 2,
                     "tag": "Shelf", "layer": "Layer_8",
                     "components": [{"type": "TestHolder", "label": "s"}]}]}
    ]})");
    // A number picks a scene by its zero-based place in build.json, so "1" is Game. Start is
    // listed without a file, which does no harm as long as it is not loaded.
    ASSERT_TRUE(Scenes::LoadSceneNow("1"));
    EXPECT_EQ(Scenes::GetActiveScene().name, "Game");
    // Parents wake before their children, so a child's Awake can rely on its parent being set up.
    EXPECT_EQ(order, (std::vector<std::string>{"Room", "Shelf"}));
    Node* room = Node::FindByName("Room");
    ASSERT_NE(room, nullptr);
    auto* h = room->GetComponent<Holder>();
    EXPECT_EQ(h->awakeCount, 3);
    Node* shelf = room->Find("Shelf");
    // Room refers to Shelf, which comes later in the file, so references can only be resolved once
    // the whole tree has been built.
    EXPECT_EQ(h->target.get(), shelf);
    EXPECT_EQ(h->peer.get(), shelf->GetComponent<Holder>());
    ASSERT_EQ(h->items.size(), 2u);
    EXPECT_EQ(h->items[1].get(), shelf);
    // The layer was given by name: "Layer_8" becomes number 8.
    EXPECT_EQ(shelf->layer(), 8);
    EXPECT_EQ(shelf->tag, "Shelf");
    // A single number as scale applies to the y axis too, so 2 does not stand for x alone.
    EXPECT_FLOAT_EQ(shelf->localScale().y, 2);
    EXPECT_EQ(Node::FindWithTag("Shelf"), shelf);
}

TEST_F(SceneTest, BadEntriesAreReportedWithFileNodeAndFieldAndSkipped) {
    Write("scenes/Bad.json", R"({"nodes": [
      {"name": "A", "components": [{"type": "NoSuchType"},
                                   {"type": "TestHolder", "count": "three", "bogus": 1,
                                    "target": {"ref": "A/Missing"}}],
       "children": [{"name": "B", "layer": 99}]}
    ]})");
    // Faults in single entries do not fail the load: the call returns true and the problems appear
    // only in the log.
    ASSERT_TRUE(Scenes::LoadSceneNow("Bad"));
    std::string file = (dir / "scenes/Bad.json").string();
    EXPECT_TRUE(Log::ContainsError(file + ": A: unknown component type 'NoSuchType'"));
    EXPECT_TRUE(Log::ContainsError(file + ": A:TestHolder.count: expected an integer"));
    EXPECT_TRUE(Log::ContainsError(file + ": A:TestHolder.bogus: unknown field"));
    EXPECT_TRUE(Log::ContainsError("A:TestHolder.target: reference to missing node 'A/Missing'"));
    // The child is named by its path from the scene root, A/B, so nodes of the same name can be
    // told apart in the log.
    EXPECT_TRUE(Log::ContainsError(file + ": A/B.layer"));
    // The rest of the scene still loads.
    Node* a = Node::FindByName("A");
    ASSERT_NE(a, nullptr);
    // The Holder with the bad count, unknown key and missing target is still attached; only the
    // faulty fields were skipped.
    EXPECT_NE(a->GetComponent<Holder>(), nullptr);
}

TEST_F(SceneTest, UnusableFilesKeepTheCurrentScene) {
    Write("scenes/Good.json", R"({"nodes": [{"name": "Keep"}]})");
    Write("scenes/Broken.json", R"({"nodes": [ {"name": )");
    Write("scenes/Shape.json", R"({"nodez": []})");
    ASSERT_TRUE(Scenes::LoadSceneNow("Good"));
    // Truncated JSON, a missing file and a name that climbs out of the scenes folder must each be
    // refused before the current scene is torn down, which is why Keep is still found below.
    EXPECT_FALSE(Scenes::LoadSceneNow("Broken"));
    EXPECT_FALSE(Scenes::LoadSceneNow("Missing"));
    EXPECT_FALSE(Scenes::LoadSceneNow("../etc/passwd"));
    EXPECT_TRUE(Log::ContainsError("Broken.json: malformed JSON"));
    EXPECT_NE(Node::FindByName("Keep"), nullptr);
    // This file is valid JSON with the wrong shape. It is loaded after the check on Keep, and only
    // its log message is tested.
    Scenes::LoadSceneNow("Shape");
    EXPECT_TRUE(Log::ContainsError("a scene needs a \"nodes\" list"));
}

// Nesting that would overflow the stack while the value is copied, printed or built is refused
// with a clear error, in every file the game reads: scenes, prefabs, settings, preferences.
TEST_F(SceneTest, DeeplyNestedFilesAreRefusedNotOverflowed) {
    // Each round opens an object and an array, so 20000 rounds give about 40000 levels. The
    // brackets are closed again to keep the JSON well formed, which leaves depth as the only
    // reason to refuse it.
    std::string deepChildren = R"({"nodes": [)";
    for (int i = 0; i < 20000; ++i)
        deepChildren += R"({"name": "n", "children": [)";
    for (int i = 0; i < 20000; ++i)
        deepChildren += "]}";
    deepChildren += "]}";
    // Here the depth sits inside one field's value and not in the node tree, so a limit on child
    // nodes alone would miss it.
    const std::string deepValue =
        R"({"nodes": [{"name": "v", "components": [{"type": "Holder", "x": )" +
        std::string(50000, '[') + std::string(50000, ']') + "}]}]}";
    Write("scenes/Good.json", R"({"nodes": [{"name": "Keep"}]})");
    Write("scenes/Deep.json", deepChildren);
    Write("scenes/Value.json", deepValue);
    Write("Resources/Deep.prefab.json",
          R"({"name": "p", "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}");
    ASSERT_TRUE(Scenes::LoadSceneNow("Good"));
    EXPECT_FALSE(Scenes::LoadSceneNow("Deep"));
    EXPECT_FALSE(Scenes::LoadSceneNow("Value"));
    EXPECT_TRUE(Log::ContainsError("Deep.json: nested deeper than 128 levels"));
    EXPECT_TRUE(Log::ContainsError("Value.json: nested deeper than 128 levels"));
    EXPECT_NE(Node::FindByName("Keep"), nullptr);
    // Prefabs report failure with a null pointer, where scenes return false.
    EXPECT_EQ(Prefab::Load("Deep"), nullptr);
    EXPECT_TRUE(Log::ContainsError("Deep.prefab.json: not a valid prefab (nested deeper"));

    Write("config.json", std::string(100000, '[') + std::string(100000, ']'));
    EXPECT_FALSE(Config::Load((dir / "config.json").string()));
    EXPECT_TRUE(Log::ContainsError("nested deeper than 128 levels"));
    // Builds a dotted key of 100001 parts. The depth limit has to hold for keys as well as for
    // values, while the two-part key below is accepted.
    std::string key = "a";
    for (int i = 0; i < 100000; ++i)
        key += ".a";
    EXPECT_FALSE(Config::Override(key + "=1"));
    EXPECT_TRUE(Config::Override("a.b=" + std::string(100000, '[')));  // kept as text
    EXPECT_EQ(Config::GetString("a.b"), std::string(100000, '['));
    // Config is global and the fixture does not touch it, so the override has to be removed here
    // or later tests would see it.
    Config::Reset();
}

TEST_F(SceneTest, SceneSwitchKeepsDontDestroyOnLoadRoots) {
    Write("scenes/One.json", R"({"nodes": [{"name": "Stays"}, {"name": "Goes"}]})");
    Write("scenes/Two.json", R"({"nodes": [{"name": "New"}]})");
    ASSERT_TRUE(Scenes::LoadSceneNow("One"));
    Object::DontDestroyOnLoad(Node::FindByName("Stays"));
    // A Ref turns false once its object is destroyed, which lets the test watch the node go
    // without reading a dangling pointer.
    Ref<Node> goes = Node::FindByName("Goes");
    Scenes::LoadScene("Two");  // deferred to the end of the frame
    EXPECT_TRUE(goes);
    // The step ends the frame, and that is when the requested switch takes place.
    Engine::Instance().Step(0.02f);
    EXPECT_FALSE(goes);
    EXPECT_NE(Node::FindByName("Stays"), nullptr);
    EXPECT_NE(Node::FindByName("New"), nullptr);
}

TEST_F(SceneTest, AsyncLoadReportsProgressAndWaitsForActivation) {
    Write("scenes/Next.json", R"({"nodes": [{"name": "N"}]})");
    Node::Create("Old");
    auto op = Scenes::LoadSceneAsync("Next");
    // Has to be set before the first step; with activation allowed, one step is enough to finish
    // the load.
    op->allowSceneActivation = false;
    Engine::Instance().Step(0.02f);
    // While activation is held back, progress stops at 0.9 and no node of the new scene exists
    // yet.
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(Node::FindByName("N"), nullptr);
    op->allowSceneActivation = true;
    Engine::Instance().Step(0.02f);
    EXPECT_TRUE(op->isDone);
    EXPECT_NE(Node::FindByName("N"), nullptr);
}

TEST_F(SceneTest, PrefabInstancesApplyOverridesAndNestedReferences) {
    Write("Resources/Box.prefab.json", R"({"name": "Box", "components": [
        {"type": "TestHolder", "count": 1, "target": {"ref": "Lid"}}],
      "children": [{"name": "Lid", "components": [{"type": "TestHolder", "label": "lid"}]}]})");
    // Overrides are keyed by node path inside the prefab, then component type, then field. Lid's
    // label goes from "lid" to "red", and count on the root goes from 1 to 7.
    Write("scenes/P.json", R"({"nodes": [
      {"prefab": "Box", "name": "Box A", "position": [5, 0],
       "overrides": {"Lid": {"TestHolder": {"label": "red"}}, "": {"TestHolder": {"count": 7}}}}
    ]})");
    ASSERT_TRUE(Scenes::LoadSceneNow("P"));
    Node* box = Node::FindByName("Box A");
    ASSERT_NE(box, nullptr);
    auto* h = box->GetComponent<Holder>();
    EXPECT_EQ(h->count, 7);
    // The prefab's "Lid" is looked up from the instance's own root, so it still resolves although
    // the instance was renamed to Box A.
    EXPECT_EQ(h->target.get(), box->Find("Lid"));
    EXPECT_EQ(box->Find("Lid")->GetComponent<Holder>()->label, "red");
    EXPECT_FLOAT_EQ(box->position().x, 5);
    // A prefab instantiated at run time is a fresh copy of the file's values.
    Node* copy = Instantiate(Prefab::Load("Box"));
    // Still 1 although Box A was set to 7: an override changes that instance and not the loaded
    // prefab.
    EXPECT_EQ(copy->GetComponent<Holder>()->count, 1);
}

TEST_F(SceneTest, InstantiateCopiesFieldsAndRemapsInnerReferences) {
    Node* outside = Node::Create("Outside");
    Node* src = Node::Create("Src");
    Node* child = Node::Create("Child", src);
    src->SetLocalPosition({3, 4, 5});
    auto* h = src->AddComponent<Holder>();
    h->count = 9;
    h->offset = {1, 2, 3};
    h->target = child;                                  // inside: remapped
    h->items = {Ref<Node>(outside), Ref<Node>(child)};  // outside stays, inside remapped
    auto* ch = child->AddComponent<Holder>();
    // This reference points up the tree while target points down, so the copies of both nodes must
    // exist before references are remapped.
    ch->peer = h;
    // Forgets names recorded while the source was being built, so that only the copy's wake-ups
    // are compared.
    order.clear();

    Node* copy = Instantiate(src);
    ASSERT_NE(copy, nullptr);
    // The names also show that a copy keeps its source's name with no suffix.
    EXPECT_EQ(order, (std::vector<std::string>{"Src", "Child"}));
    auto* ch2 = copy->GetComponent<Holder>();
    Node* child2 = copy->Find("Child");
    EXPECT_EQ(ch2->count, 9);
    // The visitor does not copy awakeCount, so 9 here proves that count was in place before the
    // copy's Awake ran.
    EXPECT_EQ(ch2->awakeCount, 9);
    EXPECT_EQ(ch2->offset, (Vector3{1, 2, 3}));
    EXPECT_EQ(ch2->target.get(), child2);
    EXPECT_EQ(ch2->items[0].get(), outside);
    EXPECT_EQ(ch2->items[1].get(), child2);
    EXPECT_EQ(child2->GetComponent<Holder>()->peer.get(), ch2);
    EXPECT_FLOAT_EQ(copy->position().x, 3);

    // With a parent given, the copy goes under it and keeps the source's local position of (3, 4,
    // 5).
    Node* under = Instantiate(src, outside);
    EXPECT_EQ(under->parent(), outside);
    EXPECT_FLOAT_EQ(under->localPosition().y, 4);
}

}  // namespace
