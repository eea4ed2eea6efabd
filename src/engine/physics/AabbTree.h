// The broadphase of the collider queries: a dynamic bounding-volume tree over axis-aligned
// boxes. Each leaf keeps a fattened box, so a collider that moves a little stays where it is in
// the tree. A leaf goes in beside the node that grows the tree's total extent least (searched
// over the whole tree, not only down one path); the tree is kept balanced by rotations as leaves
// come and go, and rotations that keep it balanced also shrink the boxes they pass as leaves
// move. Nodes live in one array
// with a free list, so moves and queries never allocate (only growing the array does).
//
// Every leaf also carries a filter mask (the collider's layer bit, or 0 for a collider that may
// not be found), and every inner node the union of its leaves' masks, so a query skips whole
// subtrees that its layer mask rules out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

/// An axis-aligned box by its corners. Overlap is closed: boxes that touch overlap.
struct Aabb {
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;

    bool Overlaps(const Aabb& o) const {
        return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY;
    }
    bool Contains(const Aabb& o) const {
        return minX <= o.minX && minY <= o.minY && o.maxX <= maxX && o.maxY <= maxY;
    }
    /// Half the perimeter: the cost measure of the tree (the chance that a query hits a box
    /// grows with its extent, and in 2D that is the perimeter).
    float HalfPerimeter() const { return (maxX - minX) + (maxY - minY); }
    static Aabb Union(const Aabb& a, const Aabb& b) {
        return {a.minX < b.minX ? a.minX : b.minX, a.minY < b.minY ? a.minY : b.minY,
                a.maxX > b.maxX ? a.maxX : b.maxX, a.maxY > b.maxY ? a.maxY : b.maxY};
    }
};

class AabbTree {
public:
    static constexpr int kNull = -1;
    /// How far a leaf's box reaches beyond the box it was given, in world units.
    static constexpr float kMargin = 0.3f;
    /// A move is expected to continue: the fat box stretches this many moves ahead.
    static constexpr float kPredict = 4.0f;

    AabbTree();

    /// Adds a leaf for `box` and returns its id (stable until it is destroyed).
    int CreateProxy(const Aabb& box, void* user, uint32_t mask = ~0u);
    void DestroyProxy(int id);
    /// The leaf's object now has `box` and moved by (dx, dy) since the last call. Re-inserts
    /// the leaf (and returns true) only when the box left the fat box, or when the fat box has
    /// become much larger than the box needs.
    bool MoveProxy(int id, const Aabb& box, float dx, float dy);
    void SetMask(int id, uint32_t mask);

    void* UserData(int id) const { return users_[static_cast<size_t>(id)]; }
    uint32_t Mask(int id) const { return nodes_[static_cast<size_t>(id)].mask; }
    const Aabb& FatBox(int id) const { return nodes_[static_cast<size_t>(id)].box; }
    int ProxyCount() const { return proxyCount_; }
    /// Height of the tree (0 for one leaf, −1 when empty).
    int Height() const { return root_ == kNull ? -1 : heights_[static_cast<size_t>(root_)]; }
    /// The summed extent (half-perimeter) of every node, leaves included, over the root's: how
    /// much a query pays for the tree's shape (lower is better; a fixed set of boxes has a floor).
    float AreaRatio() const;
    /// Checks every link, height, box and mask; false (and the first fault in `why`) when broken.
    bool Validate(const char** why = nullptr) const;

    /// Calls `visit(id)` for each leaf whose fat box overlaps `box` and whose mask shares a bit
    /// with `mask`; `visit` returns false to stop early.
    template <class Visit>
    void Query(const Aabb& box, uint32_t mask, Visit&& visit) const;
    /// Calls `visit(id)` for each leaf whose fat box the segment (x1, y1)–(x2, y2) touches.
    template <class Visit>
    void RayCast(float x1, float y1, float x2, float y2, uint32_t mask, Visit&& visit) const;

private:
    // What a query reads, in 32 bytes (two nodes to a cache line); the rest lies beside it.
    struct TreeNode {
        Aabb box;
        int parent = kNull;  // the next free node while on the free list
        int child1 = kNull;  // kNull for a leaf
        int child2 = kNull;
        uint32_t mask = 0;
        bool IsLeaf() const { return child1 == kNull; }
    };

    // A traversal stack on the caller's stack; a tree deeper than it spills to the heap (a
    // balanced tree of a billion leaves is about 45 deep).
    class Stack {
    public:
        void Push(int v) {
            if (size_ < kLocal)
                local_[size_++] = v;
            else
                PushSlow(v);
        }
        bool Empty() const { return size_ == 0; }
        int Pop() { return size_ <= kLocal ? local_[--size_] : PopSlow(); }

    private:
        static constexpr int kLocal = 128;
        void PushSlow(int v);
        int PopSlow();
        int local_[kLocal];
        int size_ = 0;
        std::vector<int> spill_;
    };

    int Allocate();
    void Release(int id);
    void InsertLeaf(int leaf);
    /// The node that the leaf with `box` is best paired with.
    int BestSibling(const Aabb& box) const;
    /// A rotation that shrinks the subtree at `index`; true when one was made.
    bool Rotate(int index);
    void RemoveLeaf(int leaf);
    /// Recomputes box, height and mask of every node from `index` up to the root, rotating
    /// where one side has grown two levels taller than the other.
    void Refit(int index);
    /// Rotates the subtree at `index` if it is out of balance; returns the subtree's new root.
    int Balance(int index);
    /// Box, height and mask of an inner node from its children; true when any of them changed.
    bool Recompute(int index);
    static Aabb Fatten(const Aabb& box, float dx, float dy);

    std::vector<TreeNode> nodes_;
    std::vector<int> heights_;  // 0 for a leaf, −1 while free
    std::vector<void*> users_;
    int root_ = kNull;
    int free_ = kNull;
    int proxyCount_ = 0;
};

template <class Visit>
void AabbTree::Query(const Aabb& box, uint32_t mask, Visit&& visit) const {
    if (root_ == kNull) return;
    Stack stack;
    stack.Push(root_);
    const TreeNode* nodes = nodes_.data();
    while (!stack.Empty()) {
        const TreeNode& n = nodes[stack.Pop()];
        if ((n.mask & mask) == 0 || !n.box.Overlaps(box)) continue;
        if (n.IsLeaf()) {
            if (!visit(static_cast<int>(&n - nodes))) return;
        } else {
            stack.Push(n.child2);
            stack.Push(n.child1);
        }
    }
}

template <class Visit>
void AabbTree::RayCast(float x1, float y1, float x2, float y2, uint32_t mask, Visit&& visit) const {
    if (root_ == kNull) return;
    const float dx = x2 - x1, dy = y2 - y1;
    // The segment's own box rules most nodes out before the slab test.
    const Aabb span{x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
    // Slab test: the parameter range [0, 1] of the segment inside the box on each axis.
    auto hits = [&](const Aabb& b) {
        float t0 = 0.0f, t1 = 1.0f;
        const float o[2] = {x1, y1}, d[2] = {dx, dy}, lo[2] = {b.minX, b.minY},
                    hi[2] = {b.maxX, b.maxY};
        for (int i = 0; i < 2; ++i) {
            if (d[i] == 0.0f) {
                if (o[i] < lo[i] || o[i] > hi[i]) return false;
                continue;
            }
            const float inv = 1.0f / d[i];
            float ta = (lo[i] - o[i]) * inv, tb = (hi[i] - o[i]) * inv;
            if (ta > tb) std::swap(ta, tb);
            if (ta > t0) t0 = ta;
            if (tb < t1) t1 = tb;
            if (t0 > t1) return false;
        }
        return true;
    };
    Stack stack;
    stack.Push(root_);
    const TreeNode* nodes = nodes_.data();
    while (!stack.Empty()) {
        const TreeNode& n = nodes[stack.Pop()];
        if ((n.mask & mask) == 0 || !n.box.Overlaps(span) || !hits(n.box)) continue;
        if (n.IsLeaf()) {
            if (!visit(static_cast<int>(&n - nodes))) return;
        } else {
            stack.Push(n.child2);
            stack.Push(n.child1);
        }
    }
}

}  // namespace engine
