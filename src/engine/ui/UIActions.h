// Named actions that scene data binds to UI events ("GameManager.StartGameScene",
// "CharacterPalette.TogglePalette(true)"). Game code registers its bindable operations here.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"

namespace engine {

class Component;
class Node;

class UIActions {
public:
    /// Called with the target component and the argument text (the bound one, or the event's
    /// own value such as "true" for a toggle).
    using Action = std::function<void(Component* target, const std::string& argument)>;

    /// `typeName` is the component's registered name.
    static void Register(const std::string& typeName, const std::string& method, Action action);
    static bool Has(const std::string& typeName, const std::string& method);
    /// Registers a member operation without arguments: "Type.Method" calls (t->*op)() on a T.
    template <class T>
    static void Bind(const std::string& typeName, const std::string& method, void (T::*op)()) {
        Register(typeName, method, [op](Component* c, const std::string&) {
            if (auto* t = dynamic_cast<T*>(c)) (t->*op)();
        });
    }
    /// Runs "Type.Method" or "Type.Method(arg)" on the first component of that type on `target`.
    /// A malformed binding, unknown action or missing component logs one error and does nothing.
    static bool Invoke(Node* target, const std::string& binding,
                       const std::string& dynamicArgument);
    /// Splits "Type.Method(arg)"; false when malformed.
    static bool ParseBinding(const std::string& binding, std::string& typeName, std::string& method,
                             std::string& argument, bool& hasArgument);
};

}  // namespace engine
