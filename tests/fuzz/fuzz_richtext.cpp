// The rich-text mark-up of UI texts: the input is a text.
// Property beyond "no crash": styles stay within what the mark-up allows (size factors finite,
// 0..100, as "0%".."10000%"; colours in 0..1), and a text without mark-up or line ends comes
// back unchanged.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "engine/ui/RichText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::Text(data, size);
    const engine::Color base{0.2f, 0.4f, 0.6f, 1.0f};
    const auto runs = engine::RichText::Parse(text, base);
    for (const engine::TextRun& r : runs) {
        fuzz::Require(std::isfinite(r.sizeFactor) && r.sizeFactor >= 0.0f && r.sizeFactor <= 100.0f,
                      "size factors within 0..100");
        for (float c : {r.color.r, r.color.g, r.color.b, r.color.a})
            fuzz::Require(c >= 0.0f && c <= 1.0f, "colours are within 0..1");
    }
    if (text.find_first_of("<\r\n") == std::string::npos)
        fuzz::Require(engine::RichText::Flatten(runs) == text, "plain text comes back unchanged");
    return 0;
}
