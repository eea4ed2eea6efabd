/*
 * Gives each holder its own heap-allocated JSON value: constructors allocate, assignment writes
 * into the existing value, so copies are deep and the pointer stays non-null.
 */
#include "engine/core/JsonValue.h"

#include <nlohmann/json.hpp>

namespace engine {

JsonValue::JsonValue() : value_(std::make_unique<nlohmann::json>()) {}
JsonValue::JsonValue(const nlohmann::json& value)
    : value_(std::make_unique<nlohmann::json>(value)) {}
JsonValue::JsonValue(const JsonValue& other) : JsonValue(*other) {}
// Defined here because unique_ptr needs the complete JSON type to delete it.
JsonValue::~JsonValue() = default;

JsonValue& JsonValue::operator=(const JsonValue& other) {
    *value_ = *other;
    return *this;
}

JsonValue& JsonValue::operator=(const nlohmann::json& value) {
    *value_ = value;
    return *this;
}

JsonValue JsonValue::Object() {
    return JsonValue(nlohmann::json::object());
}

}  // namespace engine
