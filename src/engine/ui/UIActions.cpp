/*
 * Keeps one process-wide table from "Type.Method" keys to callables and runs the entry a scene
 * binding names. Invoke parses the binding, looks up the action, then hands it the first matching
 * component on the target node. Each failed step logs an error and returns false. An action must
 * be registered before the event that names it fires.
 */
#include "engine/ui/UIActions.h"

#include <map>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"

namespace engine {

namespace {
// Registrations are type-level (like the component registry), so they survive engine resets.
std::map<std::string, UIActions::Action>& Table() {
    // Built on first use, so a Register call during static initialisation of another source file
    // finds it ready.
    static std::map<std::string, UIActions::Action> table;
    return table;
}
std::string Key(const std::string& typeName, const std::string& method) {
    return typeName + "." + method;
}
}  // namespace

void UIActions::Register(const std::string& typeName, const std::string& method, Action action) {
    Table()[Key(typeName, method)] = std::move(action);
}

bool UIActions::Has(const std::string& typeName, const std::string& method) {
    return Table().count(Key(typeName, method)) != 0;
}

// "a.B.Do(x.y)" splits at the first '(' and then at the last '.' before it: type "a.B", method
// "Do", argument "x.y". "B.Do()" still sets hasArgument, with an empty argument.
bool UIActions::ParseBinding(const std::string& binding, std::string& typeName, std::string& method,
                             std::string& argument, bool& hasArgument) {
    hasArgument = false;
    argument.clear();
    std::string head = binding;
    const size_t open = binding.find('(');
    if (open != std::string::npos) {
        if (binding.back() != ')') return false;
        argument = binding.substr(open + 1, binding.size() - open - 2);
        hasArgument = true;
        head = binding.substr(0, open);
    }
    const size_t dot = head.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= head.size()) return false;
    typeName = head.substr(0, dot);
    method = head.substr(dot + 1);
    return true;
}

bool UIActions::Invoke(Node* target, const std::string& binding,
                       const std::string& dynamicArgument) {
    std::string typeName, method, argument;
    bool hasArgument = false;
    if (!ParseBinding(binding, typeName, method, argument, hasArgument)) {
        Log::Error("UI binding '" + binding +
                   "' is not of the form Type.Method or Type.Method(arg)");
        return false;
    }
    auto it = Table().find(Key(typeName, method));
    if (it == Table().end()) {
        Log::Error("UI binding '" + binding + "': no such action is registered");
        return false;
    }
    if (target == nullptr) {
        Log::Error("UI binding '" + binding + "' has no target node");
        return false;
    }
    for (const auto& c : target->components()) {
        if (c->IsDestroyPending() || ComponentRegistry::NameOf(*c) != typeName) continue;
        // A bound argument wins over the event's value. Returning right after the call means the
        // loop never resumes over components the action may have changed.
        it->second(c.get(), hasArgument ? argument : dynamicArgument);
        return true;
    }
    Log::Error("UI binding '" + binding + "': node '" + target->name + "' has no " + typeName);
    return false;
}

}  // namespace engine
