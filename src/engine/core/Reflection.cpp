/*
 * Keeps one table that ties component names to factories, and component types to their names and
 * passes. Register fills all three maps; Create and Has then look up by name, while NameOf and
 * Passes go from an object back through its dynamic type.
 */
#include "engine/core/Reflection.h"

#include <map>
#include <unordered_map>

#include "engine/core/Component.h"

namespace engine {

namespace {
struct Types {
    std::map<std::string, ComponentRegistry::Factory> byName;
    std::unordered_map<std::type_index, std::string> names;
    std::unordered_map<std::type_index, uint8_t> passes;
};
Types& TypesTable() {
    // Built on first use, so registrations that run during static initialization in other source
    // files find it ready whatever their order.
    static Types t;
    return t;
}
}  // namespace

void ComponentRegistry::Register(const std::string& name, std::type_index type, Factory factory,
                                 uint8_t passes) {
    // A name registered again replaces the earlier factory.
    TypesTable().byName[name] = std::move(factory);
    TypesTable().names.insert_or_assign(type, name);
    TypesTable().passes.insert_or_assign(type, passes);
}

uint8_t ComponentRegistry::Passes(const Component& c) {
    auto it = TypesTable().passes.find(std::type_index(typeid(c)));
    return it == TypesTable().passes.end() ? Component::kAllPasses : it->second;
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& name) {
    auto it = TypesTable().byName.find(name);
    return it == TypesTable().byName.end() ? nullptr : it->second();
}

bool ComponentRegistry::Has(const std::string& name) {
    return TypesTable().byName.count(name) != 0;
}

std::string ComponentRegistry::NameOf(const Component& c) {
    auto it = TypesTable().names.find(std::type_index(typeid(c)));
    return it == TypesTable().names.end() ? std::string{} : it->second;
}

// The map is ordered, so the names come out sorted.
std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> out;
    for (auto& [n, f] : TypesTable().byName)
        out.push_back(n);
    return out;
}

}  // namespace engine
