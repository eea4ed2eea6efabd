// A small XML reader for the documents the game reads itself (catalogues, VAST advert
// answers): elements, their attributes and their text, as a tree. Comments and processing
// instructions are read past. Document type declarations are refused (no entity may expand),
// and so are documents nested deeper than `maxDepth` or with more than `maxElements` elements.
// std only, so every build (the browser's too) reads XML the same way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;  // in document order
    std::vector<XmlElement> children;
    /// The element's own text and character data, entities read, in document order (the text
    /// of its children is theirs).
    std::string text;

    /// The value of the first attribute of that name, or null.
    const std::string* Attribute(std::string_view attributeName) const;
    /// The children of that name, in document order.
    std::vector<const XmlElement*> Children(std::string_view childName) const;
};

struct XmlLimits {
    size_t maxDepth = 64;
    size_t maxElements = 100000;
};

/// Reads `text` into `root` (the document element). False with `error` (what and the byte
/// offset) for anything that is not a well-formed document within the limits.
bool ParseXml(std::string_view text, XmlElement& root, std::string& error, XmlLimits limits = {});

}  // namespace engine
