// The rich-text mark-up of UI texts: <b>…</b>, <br>, <size=N%>…</size>, <color=#RRGGBB>…</color>
// (also #RRGGBBAA and a few colour names), nested. Resolved into styled runs for the backends.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

namespace engine {

class RichText {
public:
    /// Unknown tags, closing tags without a matching opening tag and a '<' that never closes are
    /// kept as plain text; an opening tag never closed applies to the end (the credits text
    /// switches sizes with "<size=60%>" … "<size=100%>" and never closes them). A line feed in
    /// the text is a line break like <br>; carriage returns are dropped.
    static std::vector<TextRun> Parse(const std::string& text, Color baseColor,
                                      bool baseBold = false);
    /// The text without mark-up: one run per line, no styling.
    static std::vector<TextRun> Plain(const std::string& text, Color baseColor,
                                      bool baseBold = false);
    /// Concatenated run texts with '\n' for line breaks (dumps, tests, measuring).
    static std::string Flatten(const std::vector<TextRun>& runs);
};

}  // namespace engine
