// A JSON value kept behind a pointer, so a header can hold one as a member with only the
// JSON library's forward declarations; the full library is needed only where it is used.
#pragma once

#include <memory>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class JsonValue {
public:
    /// Null.
    JsonValue();
    // NOLINTNEXTLINE(google-explicit-constructor): converts as freely as the json it holds
    JsonValue(const nlohmann::json& value);
    JsonValue(const JsonValue& other);
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(const nlohmann::json& value);
    ~JsonValue();

    /// An empty JSON object.
    static JsonValue Object();

    nlohmann::json& operator*() { return *value_; }
    const nlohmann::json& operator*() const { return *value_; }
    nlohmann::json* operator->() { return value_.get(); }
    const nlohmann::json* operator->() const { return value_.get(); }

private:
    std::unique_ptr<nlohmann::json> value_;  // never null
};

}  // namespace engine
