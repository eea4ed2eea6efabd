#include "engine/core/JsonText.h"

namespace engine {

using nlohmann::json;

json ParseJsonText(const std::string& text, std::string& error, int maxDepth) {
    bool tooDeep = false;
    // The parser itself keeps its own stack; the callback stops it at the first level too deep,
    // before any value that deep is built.
    json::parser_callback_t guard = [&](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start ||
             event == json::parse_event_t::array_start) &&
            depth >= maxDepth)
            tooDeep = true;
        return !tooDeep;
    };
    json value = json::parse(text, guard, false);
    if (tooDeep) {
        error = "nested deeper than " + std::to_string(maxDepth) + " levels";
        return json(json::value_t::discarded);
    }
    if (value.is_discarded()) error = "malformed JSON";
    return value;
}

}  // namespace engine
