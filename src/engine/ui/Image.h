// A picture (or a solid colour when it has no sprite) filling its RectTransform.
#pragma once

#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Sprite;

class Image : public Graphic {
public:
    Ref<Sprite> sprite;
    /// Fits the picture inside the rect with its own aspect ratio, placed by the rect's pivot.
    bool preserveAspect = false;

    /// Sizes the rect to the sprite's pixel size (one canvas unit per pixel).
    void SetNativeSize();

    void EmitUI(const UIDrawContext& ctx, DrawList& out) override;
    void VisitFields(FieldVisitor& v) override;
};

}  // namespace engine
