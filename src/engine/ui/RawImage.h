// A whole picture by resource path (or a downloaded picture's path), with a uv window.
#pragma once

#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

class RawImage : public Graphic {
public:
    /// Picture path as draw commands take it; empty draws a solid colour.
    std::string texture;
    /// Window of the picture shown (0..1, v downwards).
    Rect uvRect = {0.0f, 0.0f, 1.0f, 1.0f};

    void EmitUI(const UIDrawContext& ctx, DrawList& out) override;
    void VisitFields(FieldVisitor& v) override;
};

}  // namespace engine
