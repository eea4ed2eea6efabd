// Pictures and the renderer that draws one in the world.
#pragma once

#include <string>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/render/DrawList.h"

namespace engine {

class Sprite : public Asset {
public:
    /// Resource path of the picture ("Art/Goods/apple" → data/Resources/Art/Goods/apple.svg/.png).
    std::string image;
    /// Sub-rectangle of the picture in pixels (origin top-left); full picture by default.
    Rect rect;
    /// Natural pixel size of the whole picture (the rect's frame of reference for UVs).
    Vector2 textureSize;
    /// 0..1 within the rect, (0.5, 0.5) is the centre, (0, 0) the bottom-left corner.
    Vector2 pivot = {0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;
    /// True when the picture could not be found or read: drawn as a magenta stand-in.
    bool placeholder = false;

    /// Size in world units.
    Vector2 size() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
    /// Local-space box of the picture around its pivot.
    Bounds localBounds() const;
    /// The rect as 0..1 texture coordinates (v downwards).
    Rect uvRect() const;

    /// Loads "Art/…" (svg or png), reading the picture's pixel size; optional
    /// "<path>.sprite.json" sets pivot and pixelsPerUnit. Cached by path. A missing or
    /// unreadable picture logs one error and gives a placeholder sprite (never null for a
    /// non-empty path).
    static Sprite* Load(const std::string& resourcePath);
    /// A sprite made at run time (downloaded picture, sub-rectangle); owned by the cache.
    static Sprite* Create(const std::string& image, Rect rect, Vector2 pivot,
                          float pixelsPerUnit = 100.0f);
    /// Largest picture side accepted, in pixels; the biggest room art is 2000.
    static constexpr int MAX_PICTURE_SIDE = 16384;
    /// Natural pixel size from a picture file's header: PNG (IHDR) or SVG (width/height, else
    /// viewBox). False for anything else or a broken header; when the header was read but its
    /// size is refused (zero, negative, above MAX_PICTURE_SIDE), `why` says so, and the picture
    /// must not be decoded.
    static bool ReadPictureSize(const std::string& file, int& width, int& height,
                                std::string* why = nullptr);
    /// Drops every cached sprite (their Refs go dead); for tests and data reloads.
    static void ClearCache();
    /// Drops one cached picture (of an unloaded asset bundle); its handles go dead.
    static void Forget(const std::string& resourcePath);
    /// Drops a sprite made with Create, and everything the renderer keeps of its picture; its
    /// handles go dead. For pictures shown once (a photo), which must not pile up.
    static void Release(Sprite* sprite);
    /// Sprites held by the cache (for tests).
    static size_t cachedCount();
};

template <>
Sprite* LoadAssetForField<Sprite>(const std::string& path);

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
    void DumpState(nlohmann::json& out) const override;

    /// The sorting order of the nearest enabled SortingGroup on this node or above, else 0.
    static int SortingGroupOrderOf(const Node* node);

private:
    /// Local corners bl, br, tr, tl with the pivot and flips applied.
    void LocalCorners(Vector2 out[4]) const;
};

/// Groups a sub-tree so it sorts as one unit by its own `sortingOrder`.
class SortingGroup : public Component {
public:
    int sortingOrder = 0;
    void VisitFields(FieldVisitor& v) override;
};

}  // namespace engine
