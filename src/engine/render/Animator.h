// Keyframe animation defined in data: named states, each a set of tracks that drive a property
// of a node below the animator ("Lid" → localPosition.y). States are played by name.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/JsonValue.h"
#include "engine/core/Object.h"

namespace engine {

class Node;

/// One keyframe: a number (interpolated linearly), or a bool / string (held until the next key).
struct AnimationKey {
    float time = 0.0f;
    float value = 0.0f;
    std::string text;
};

struct AnimationTrack {
    /// Child path from the animator's node ("" is the node itself).
    std::string path;
    /// "localPosition.x|y|z", "localRotation", "localScale", "localScale.x|y|z",
    /// "color.r|g|b|a", "active", "sortingOrder", "sprite".
    std::string property;
    std::vector<AnimationKey> keys;
    /// Bools, strings and integer properties hold their value; numbers blend.
    bool step = false;
    Ref<Node> target;  // resolved on first use
};

struct AnimationState {
    std::string name;
    float length = 1.0f;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
};

class Animator : public Component {
public:
    /// {"Open": {"length": 0.5, "loop": false, "tracks": [{"path": "Lid", "property":
    /// "localPosition.y", "keys": [[0, 0], [0.5, 1.2]]}]}}
    JsonValue states = JsonValue::Object();
    /// Played whenever the animator becomes enabled; empty plays nothing.
    std::string defaultState;
    float speed = 1.0f;

    /// Starts a state from its beginning (also when it is already playing) and applies its
    /// first frame at once. An unknown name logs an error and changes nothing.
    void Play(const std::string& state);
    /// Shows the last frame of a state at once, as if it had played through (a looping state:
    /// its first frame). An unknown name logs an error and changes nothing.
    void PlayToEnd(const std::string& state);
    /// Halts at the current pose; `currentState` stays.
    void StopPlayback();
    bool HasState(const std::string& state) const;

    const std::string& currentState() const {
        return current_ < 0 ? empty_ : parsed_[current_].name;
    }
    /// Seconds into the state ÷ its length; keeps growing past 1 (and across loops).
    float normalizedTime() const;
    /// True while a state runs: always for a looping state, until its end otherwise.
    bool isPlaying() const { return playing_; }

    /// Applies the current state at the current time (done by Update; public for tests).
    void Evaluate();

    void VisitFields(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void ParseIfChanged();
    void Apply(AnimationTrack& track, float t);

    std::vector<AnimationState> parsed_;
    JsonValue parsedFrom_;
    bool parsedOnce_ = false;
    int current_ = -1;
    float time_ = 0.0f;
    bool playing_ = false;
    static inline const std::string empty_;
};

}  // namespace engine
