// Answers that an automation script gives to the next native dialogs ("answer TEXT"): the
// dialog stand-in takes the next answer instead of waiting for a person.
#pragma once

#include <deque>
#include <optional>
#include <string>

namespace engine {

class DialogAnswers {
public:
    static void Push(const std::string& buttonText) { Queue().push_back(buttonText); }
    static std::optional<std::string> Pop() {
        if (Queue().empty()) return std::nullopt;
        std::string a = Queue().front();
        Queue().pop_front();
        return a;
    }
    static bool Empty() { return Queue().empty(); }
    static void Reset() { Queue().clear(); }

private:
    static std::deque<std::string>& Queue() {
        static std::deque<std::string> q;
        return q;
    }
};

}  // namespace engine
