/*
 * Turns JSON descriptions of named states into sorted keyframe tracks and, while a state runs,
 * writes the sampled values onto nodes and their components. Each update advances a clock by the
 * scaled frame time, samples the tracks at that time and pushes each value to a target found by
 * path. The JSON is compared with the last parsed copy before playing or advancing, so edits made
 * at run time take effect without an explicit reload. The parsed states, the current index and the
 * clock are shared by all these steps, and the index is valid only for the latest parse.
 */
#include "engine/render/Animator.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/render/Sprite.h"

namespace engine {

namespace {

// These hold even when their keys are plain numbers: sortingOrder keys of 1 and 4 jump straight
// from 1 to 4 and never pass through 2 and 3.
bool IsStepProperty(const std::string& p) {
    return p == "active" || p == "sortingOrder" || p == "sprite";
}

// Writes one channel of every Color field named "color" on a node's components, so UI images
// and texts fade as sprites do without the engine core knowing their types.
class ColorChannelWriter final : public FieldVisitor {
public:
    ColorChannelWriter(char channel, float value) : channel_(channel), value_(value) {}
    bool wrote = false;
    void Field(const char*, bool&) override {}
    void Field(const char*, int&) override {}
    void Field(const char*, float&) override {}
    void Field(const char*, double&) override {}
    void Field(const char*, std::string&) override {}
    void Field(const char*, Vector2&) override {}
    void Field(const char*, Vector3&) override {}
    void Field(const char* name, Color& c) override {
        // The string_view compares the text; two char pointers would compare addresses.
        if (std::string_view(name) != "color") return;
        switch (channel_) {
            case 'r':
                c.r = value_;
                break;
            case 'g':
                c.g = value_;
                break;
            case 'b':
                c.b = value_;
                break;
            default:
                c.a = value_;
                break;
        }
        wrote = true;
    }
    void Field(const char*, Rect&) override {}
    void Field(const char*, std::vector<int>&) override {}
    void Field(const char*, std::vector<float>&) override {}
    void Field(const char*, std::vector<std::string>&) override {}
    void Field(const char*, std::vector<Vector3>&) override {}
    void Field(const char*, nlohmann::json&) override {}
    void Reference(const char*, RefSlot) override {}
    void ReferenceList(const char*, size_t, std::function<void(size_t)>,
                       std::function<RefSlot(size_t)>) override {}

private:
    char channel_;
    float value_;
};

// `held` is set for bools and strings, which jump from key to key.
bool ParseKey(const nlohmann::json& k, AnimationKey& out, bool& held) {
    const nlohmann::json* t = nullptr;
    const nlohmann::json* v = nullptr;
    if (k.is_array() && k.size() == 2) {
        t = &k[0];
        v = &k[1];
    } else if (k.is_object() && k.contains("t") && k.contains("v")) {
        t = &k["t"];
        v = &k["v"];
    }
    // t and v are set together, so this null test covers v as well.
    if (t == nullptr || !t->is_number()) return false;
    out.time = t->get<float>();
    held = v->is_boolean() || v->is_string();
    if (v->is_boolean()) {
        out.value = v->get<bool>() ? 1.0f : 0.0f;
    } else if (v->is_number()) {
        out.value = v->get<float>();
    } else if (v->is_string()) {
        // The number stays at its default of 0 for a string key; only the text is used.
        out.text = v->get<std::string>();
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Rebuilds the parsed states when the JSON differs from the copy taken at the last parse. The
// clock and the playing flag are left alone, so a running state continues at the same time with
// its new keys.
void Animator::ParseIfChanged() {
    if (parsedOnce_ && *parsedFrom_ == *states) return;
    parsedOnce_ = true;
    // Recorded before any validation, so broken data logs its errors once per change and not on
    // every update.
    parsedFrom_ = states;
    // A copy, because currentState() returns a reference into parsed_, which is cleared next.
    const std::string previous = currentState();
    parsed_.clear();
    current_ = -1;
    const std::string where = node() != nullptr ? node()->Path() : std::string("?");
    if (!states->is_object()) {
        Log::Error("Animator on '" + where + "': \"states\" is not an object");
        return;
    }
    for (const auto& [name, js] : states->items()) {
        AnimationState st;
        st.name = name;
        if (!js.is_object()) {
            Log::Error("Animator on '" + where + "': state '" + name + "' is not an object");
            continue;
        }
        // The floor keeps fmod and normalizedTime from dividing by zero: a length of 0 becomes
        // 0.0001.
        st.length = std::max(js.value("length", 1.0f), 1e-4f);
        st.loop = js.value("loop", false);
        for (const auto& jt : js.value("tracks", nlohmann::json::array())) {
            AnimationTrack tr;
            tr.path = jt.value("path", "");
            tr.property = jt.value("property", "");
            tr.step = IsStepProperty(tr.property);
            for (const auto& k : jt.value("keys", nlohmann::json::array())) {
                AnimationKey key;
                bool held = false;
                if (ParseKey(k, key, held)) {
                    // One bool or string key makes the whole track hold its values, numeric keys
                    // included.
                    if (held) tr.step = true;
                    tr.keys.push_back(key);
                } else {
                    Log::Error("Animator on '" + where + "': bad key in state '" + name +
                               "', track '" + tr.path + "' " + tr.property);
                }
            }
            // Sampling needs keys in time order. Stability lets the later of two keys at the same
            // time win: with (0.5, 1) then (0.5, 3), sampling at 0.5 gives 3.
            std::stable_sort(
                tr.keys.begin(), tr.keys.end(),
                [](const AnimationKey& a, const AnimationKey& b) { return a.time < b.time; });
            if (tr.property.empty() || tr.keys.empty()) {
                Log::Error("Animator on '" + where + "': state '" + name +
                           "' has a track without property or keys");
                continue;
            }
            st.tracks.push_back(std::move(tr));
        }
        parsed_.push_back(std::move(st));
    }
    // Indices may have shifted, so the current state is found again by name; if it is gone,
    // current_ stays −1 and nothing is applied.
    for (size_t i = 0; i < parsed_.size(); ++i)
        if (parsed_[i].name == previous) current_ = static_cast<int>(i);
}

bool Animator::HasState(const std::string& state) const {
    return states->is_object() && states->contains(state);
}

void Animator::Play(const std::string& state) {
    ParseIfChanged();
    for (size_t i = 0; i < parsed_.size(); ++i)
        if (parsed_[i].name == state) {
            current_ = static_cast<int>(i);
            time_ = 0.0f;
            playing_ = true;
            Evaluate();
            return;
        }
    Log::Error("Animator on '" + (node() != nullptr ? node()->Path() : std::string("?")) +
               "': no state '" + state + "'");
}

void Animator::PlayToEnd(const std::string& state) {
    Play(state);
    // Play leaves the former state current when the name is unknown; without this test that state
    // would be sent to its end.
    if (current_ < 0 || parsed_[current_].name != state) return;
    if (!parsed_[current_].loop) time_ = parsed_[current_].length;
    Evaluate();
}

void Animator::StopPlayback() {
    playing_ = false;
}

float Animator::normalizedTime() const {
    if (current_ < 0) return 0.0f;
    return time_ / parsed_[current_].length;
}

void Animator::Update() {
    if (!playing_ || current_ < 0) return;
    // Comes after the playing test, so a stopped animator does not pay for the comparison; Play
    // picks up the edits later.
    ParseIfChanged();
    // Checked again because the parse may have dropped the current state.
    if (current_ < 0) return;
    time_ += Time::deltaTime * speed;
    Evaluate();
}

void Animator::Evaluate() {
    if (current_ < 0) return;
    AnimationState& st = parsed_[current_];
    float t = time_;
    if (st.loop) {
        // Only the local t is wrapped, so time_ keeps growing across loops. With length 2, a time_
        // of 2.5 samples at 0.5; with negative speed, −0.5 stays −0.5 after fmod and becomes 1.5.
        t = std::fmod(time_, st.length);
        if (t < 0.0f) t += st.length;
    } else if (time_ >= st.length) {
        t = st.length;
        // The tracks are still applied below, so the final pose lands exactly on the end even when
        // the frame overshot it.
        playing_ = false;
    }
    for (AnimationTrack& tr : st.tracks)
        Apply(tr, t);
}

void Animator::Apply(AnimationTrack& tr, float t) {
    Node* self = node();
    if (self == nullptr) return;
    Node* target = tr.target.get();
    if (target == nullptr) {
        // The path is looked up only while the track has no live target, so a child that appears
        // later is picked up by the next evaluation.
        target = tr.path.empty() ? self : self->Find(tr.path);
        if (target == nullptr) return;  // a missing child is data the designer may fill later
        tr.target = target;
    }
    if (tr.keys.empty()) return;
    // The key at or before t (the first key before the track starts).
    auto next = std::upper_bound(tr.keys.begin(), tr.keys.end(), t,
                                 [](float tt, const AnimationKey& k) { return tt < k.time; });
    const AnimationKey& a = next == tr.keys.begin() ? *next : *(next - 1);
    float value = a.value;
    // Blends only between two keys; before the first and after the last the nearest key holds.
    // With keys (0, 0) and (0.5, 1.2), t = 0.25 is halfway and gives 0.6.
    if (!tr.step && next != tr.keys.begin() && next != tr.keys.end()) {
        const AnimationKey& b = *next;
        float span = b.time - a.time;
        value = span > 0.0f ? Mathf::LerpUnclamped(a.value, b.value, (t - a.time) / span) : b.value;
    }

    const std::string& p = tr.property;
    // Changes one axis of a copy, so the other two keep what the node has now.
    auto setAxis = [&](Vector3 v, char axis) {
        if (axis == 'x')
            v.x = value;
        else if (axis == 'y')
            v.y = value;
        else
            v.z = value;
        return v;
    };
    // The prefix is 14 characters long, so a size of 15 leaves exactly one axis letter, at index
    // 14. The scale and color branches work the same way with their own lengths.
    if (p.rfind("localPosition.", 0) == 0 && p.size() == 15) {
        target->SetLocalPosition(setAxis(target->localPosition(), p[14]));
    } else if (p == "localRotation" || p == "localRotation.z") {
        target->SetLocalRotation(value);
    } else if (p == "localScale") {
        // Uniform in x and y only; z keeps its value.
        target->SetLocalScale({value, value, target->localScale().z});
    } else if (p.rfind("localScale.", 0) == 0 && p.size() == 12) {
        target->SetLocalScale(setAxis(target->localScale(), p[11]));
    } else if (p.rfind("color.", 0) == 0 && p.size() == 7) {
        ColorChannelWriter w(p[6], value);
        for (const auto& c : target->components())
            c->VisitFields(w);
    } else if (p == "active") {
        // Bool keys were stored as 1 and 0, so the threshold turns them back.
        target->SetActive(value >= 0.5f);
    } else if (p == "sortingOrder") {
        if (auto* r = target->GetComponent<SpriteRenderer>())
            r->sortingOrder = static_cast<int>(std::lround(value));
    } else if (p == "sprite") {
        if (auto* r = target->GetComponent<SpriteRenderer>()) r->sprite = Sprite::Load(a.text);
    }
}

void Animator::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    // Visitors get the JSON by reference and may rewrite it; the next parse check notices by
    // comparing contents.
    v.Field("states", *states);
    v.Field("defaultState", defaultState);
    v.Field("speed", speed);
}

void Animator::Awake() {
    // Parsing here reports bad data on waking, even if no state is ever played.
    ParseIfChanged();
}

void Animator::OnEnable() {
    // Restarts from time 0 on every enable; with no default, the earlier state and its clock carry
    // on.
    if (!defaultState.empty()) Play(defaultState);
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::Animator, "Animator")
