// The credits text, built piece by piece in the text renderer's rich-text mark-up.
#pragma once

#include <string>

class Section {
public:
    std::string output;

    /// Bold, then a line break.
    Section& AddTitle(const std::string& title);
    /// Smaller (60 %), then back to full size and a line break.
    Section& AddCategory(const std::string& category);
    Section& AddName(const std::string& name);
    Section& BR();
    /// Appended as it is.
    Section& Add(const std::string& custom);
    const std::string& ToString() const { return output; }
};
