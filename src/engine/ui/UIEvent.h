// A UI event (a button's click, a toggle's value change): listeners added from code, plus
// persistent bindings from scene data that name a target node and a registered action.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/ui/UIActions.h"

namespace engine {

template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;

    /// Returns an id for RemoveListener.
    int AddListener(Listener listener) {
        listeners_.push_back({++nextId_, std::move(listener)});
        return nextId_;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }
    /// Removes the listeners added from code; scene bindings stay.
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }

    /// Scene bindings first, then code listeners, each in the order added. Works on a copy, so
    /// a listener may add or remove listeners (or destroy the owner) safely.
    void Invoke(Args... args) {
        const std::vector<Ref<Node>> targets = persistentTargets;
        const std::vector<std::string> methods = persistentMethods;
        const std::string dynamic = DynamicArgument(args...);
        for (size_t i = 0; i < methods.size(); ++i)
            UIActions::Invoke(i < targets.size() ? targets[i].get() : nullptr, methods[i], dynamic);
        const std::vector<Entry> copy = listeners_;
        for (const Entry& e : copy)
            e.fn(args...);
    }

    /// "<name>Targets" (nodes) and "<name>Methods" ("Type.Method" or "Type.Method(arg)").
    void VisitFields(FieldVisitor& v, const std::string& name) {
        const std::string t = name + "Targets", m = name + "Methods";
        Visit(v, t.c_str(), persistentTargets);
        v.Field(m.c_str(), persistentMethods);
    }

    std::vector<Ref<Node>> persistentTargets;
    std::vector<std::string> persistentMethods;

private:
    struct Entry {
        int id;
        Listener fn;
    };
    static std::string DynamicArgument() { return {}; }
    template <class A>
    static std::string DynamicArgument(const A& a) {
        if constexpr (std::is_same_v<A, bool>)
            return a ? "true" : "false";
        else if constexpr (std::is_arithmetic_v<A>)
            return std::to_string(a);
        else
            return {};
    }
    std::vector<Entry> listeners_;
    int nextId_ = 0;
};

}  // namespace engine
