// Pictures and the renderer that draws one in the world.
#pragma once

#include <string>

#include "engine/Asset.h"
#include "engine/Component.h"
#include "engine/DrawList.h"
#include "engine/Math.h"

namespace engine {

class Sprite : public Asset {
public:
    /// Resource path of the picture ("Art/Goods/apple" → data/Resources/Art/Goods/apple.svg/.png).
    std::string image;
    /// Sub-rectangle of the picture in pixels (origin top-left); full picture by default.
    Rect rect;
    /// 0..1 within the rect, (0.5, 0.5) is the centre.
    Vector2 pivot = {0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;

    /// Size in world units.
    Vector2 size() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
    /// Local-space box of the picture around its pivot.
    Bounds localBounds() const;

    /// Loads "Art/…" (svg or png), reading the picture's pixel size; optional
    /// "<path>.sprite.json" sets pivot and pixelsPerUnit. Cached by path.
    static Sprite* Load(const std::string& resourcePath);
    /// A sprite made at run time (downloaded picture, sub-rectangle); owned by the cache.
    static Sprite* Create(const std::string& image, Rect rect, Vector2 pivot,
                          float pixelsPerUnit = 100.0f);
};

class SpriteRenderer : public Component, public IDrawable {
public:
    Ref<Sprite> sprite;
    Color color = Color::white();
    int sortingOrder = 0;
    bool flipX = false;
    bool flipY = false;

    /// World box of the drawn picture; empty box at the node when there is no sprite.
    Bounds bounds() const;

    void CollectDraw(const Camera& camera, long hierarchyOrder, DrawList& out) override;
    void VisitFields(FieldVisitor& v) override;
};

/// Groups a sub-tree so it sorts as one unit by its own `sortingOrder`.
class SortingGroup : public Component {
public:
    int sortingOrder = 0;
    void VisitFields(FieldVisitor& v) override;
};

}  // namespace engine
