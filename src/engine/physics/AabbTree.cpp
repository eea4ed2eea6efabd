#include "engine/physics/AabbTree.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

namespace {
// A fat box this much looser (in half-perimeter) than a fresh one is refreshed, so that a box
// left stretched by a fast move or a shrunk collider does not slow every query near it.
constexpr float kLooseSlack = 8.0f * AabbTree::kMargin;
}  // namespace

void AabbTree::Stack::PushSlow(int v) {
    // size_ counts both stores, and Pop picks the store from it alone, so it must change with
    // every push and pop of spill_.
    spill_.push_back(v);
    ++size_;
}

int AabbTree::Stack::PopSlow() {
    --size_;
    const int v = spill_.back();
    spill_.pop_back();
    return v;
}

AabbTree::AabbTree() {
    nodes_.reserve(16);
    heights_.reserve(16);
    users_.reserve(16);
}

int AabbTree::Allocate() {
    if (free_ == kNull) {
        // The array doubles and the new nodes join the free list, lowest index first.
        const size_t old = nodes_.size();
        const size_t grown = std::max<size_t>(16, old * 2);
        nodes_.resize(grown);
        heights_.resize(grown, -1);
        users_.resize(grown, nullptr);
        for (size_t i = grown; i-- > old;) {
            nodes_[i].parent = free_;
            free_ = static_cast<int>(i);
        }
    }
    const int id = free_;
    TreeNode& n = nodes_[static_cast<size_t>(id)];
    // The next free index lives in parent, so it must be read before the node is reset.
    free_ = n.parent;
    n = TreeNode{};
    heights_[static_cast<size_t>(id)] = 0;
    users_[static_cast<size_t>(id)] = nullptr;
    return id;
}

void AabbTree::Release(int id) {
    TreeNode& n = nodes_[static_cast<size_t>(id)];
    n = TreeNode{};
    n.parent = free_;
    heights_[static_cast<size_t>(id)] = -1;
    users_[static_cast<size_t>(id)] = nullptr;
    free_ = id;
}

Aabb AabbTree::Fatten(const Aabb& box, float dx, float dy) {
    Aabb f{box.minX - kMargin, box.minY - kMargin, box.maxX + kMargin, box.maxY + kMargin};
    // Only the side the move heads for is stretched. A box from 0 to 1 on both axes with dx = 0.5
    // gets x from -0.2 to 1.2 + 4 * 0.5 = 3.2, and y from -0.2 to 1.2.
    const float px = kPredict * dx, py = kPredict * dy;
    (px < 0.0f ? f.minX : f.maxX) += px;
    (py < 0.0f ? f.minY : f.maxY) += py;
    return f;
}

int AabbTree::CreateProxy(const Aabb& box, void* user, uint32_t mask) {
    const int id = Allocate();
    TreeNode& n = nodes_[static_cast<size_t>(id)];
    n.box = Fatten(box, 0.0f, 0.0f);
    n.mask = mask;
    users_[static_cast<size_t>(id)] = user;
    // Box and mask must be set by now: InsertLeaf chooses the place by the box, and Refit merges
    // both into the ancestors.
    InsertLeaf(id);
    ++proxyCount_;
    return id;
}

void AabbTree::DestroyProxy(int id) {
    // Unlinking comes first, because RemoveLeaf needs the parent link that Release overwrites.
    RemoveLeaf(id);
    Release(id);
    --proxyCount_;
}

bool AabbTree::MoveProxy(int id, const Aabb& box, float dx, float dy) {
    const Aabb wanted = Fatten(box, dx, dy);
    TreeNode& leaf = nodes_[static_cast<size_t>(id)];
    // The real box is tested, not the stretched one, so the leaf rests until its margin is used
    // up. The size test catches leftovers: a unit box moved by 0.5 has a fat half-perimeter of
    // 4.8; once it stops, a fresh one needs 2.8, and 4.8 exceeds 2.8 + 1.6.
    if (leaf.box.Contains(box) && leaf.box.HalfPerimeter() <= wanted.HalfPerimeter() + kLooseSlack)
        return false;
    // Still inside its parent's box: it keeps its place beside its sibling, and only the boxes
    // above it are refitted. Most moves of objects that wander about end here.
    const int parent = leaf.parent;
    if (parent != kNull) {
        const int grand = nodes_[static_cast<size_t>(parent)].parent;
        // The limit is the grandparent's box, or the parent's when that is the root. The parent
        // may grow within it, but boxes further up can only stay or shrink.
        const int frame = grand != kNull ? grand : parent;
        if (nodes_[static_cast<size_t>(frame)].box.Contains(wanted)) {
            leaf.box = wanted;
            Refit(parent);
            return true;
        }
    }
    // RemoveLeaf frees the old parent and InsertLeaf takes a node again, so a move does not grow
    // the array. The leaf keeps its id, mask and user pointer.
    RemoveLeaf(id);
    nodes_[static_cast<size_t>(id)].box = wanted;
    InsertLeaf(id);
    return true;
}

void AabbTree::SetMask(int id, uint32_t mask) {
    TreeNode& leaf = nodes_[static_cast<size_t>(id)];
    if (leaf.mask == mask) return;
    leaf.mask = mask;
    // Only the mask unions are redone, up to the first that comes out unchanged. With a sibling of
    // mask 2, changing 1 to 2 takes the parent from 3 to 2.
    for (int p = leaf.parent; p != kNull;) {
        TreeNode& n = nodes_[static_cast<size_t>(p)];
        const uint32_t joined =
            nodes_[static_cast<size_t>(n.child1)].mask | nodes_[static_cast<size_t>(n.child2)].mask;
        if (joined == n.mask) break;
        n.mask = joined;
        p = n.parent;
    }
}

void AabbTree::InsertLeaf(int leaf) {
    if (root_ == kNull) {
        root_ = leaf;
        nodes_[static_cast<size_t>(leaf)].parent = kNull;
        return;
    }
    const int index = BestSibling(nodes_[static_cast<size_t>(leaf)].box);
    const int sibling = index;
    const int oldParent = nodes_[static_cast<size_t>(sibling)].parent;
    const int parent = Allocate();  // may move the array: no references are held across it
    TreeNode& p = nodes_[static_cast<size_t>(parent)];
    p.parent = oldParent;
    p.child1 = sibling;
    p.child2 = leaf;
    nodes_[static_cast<size_t>(sibling)].parent = parent;
    nodes_[static_cast<size_t>(leaf)].parent = parent;
    if (oldParent == kNull) {
        root_ = parent;
    } else {
        TreeNode& op = nodes_[static_cast<size_t>(oldParent)];
        (op.child1 == sibling ? op.child1 : op.child2) = parent;
    }
    Refit(parent);
}

int AabbTree::BestSibling(const Aabb& box) const {
    // Pairing the leaf with node N costs the pair's box plus what every node above N grows by
    // (the tree's total extent grows by that much). A depth-first search prices each child as it
    // is reached and opens an inner child only when the cheapest pairing below it (the leaf's own
    // extent plus what the child and the nodes above it grow by) could beat the best found; the
    // child that grows less is searched first. A greedy walk down, by contrast, misses the better
    // siblings under a node that grows more at first.
    const float own = box.HalfPerimeter();
    const TreeNode& root = nodes_[static_cast<size_t>(root_)];
    int best = root_;
    float bestCost = Aabb::Union(root.box, box).HalfPerimeter();
    if (root.IsLeaf()) return best;
    struct Item {
        int index;
        float inherited;  // what the nodes above the item's children grow by
    };
    constexpr int kOpen = 96;
    Item open[kOpen];
    int count = 0;
    open[count++] = {root_, bestCost - root.box.HalfPerimeter()};
    while (count > 0) {
        const Item item = open[--count];
        if (item.inherited + own >= bestCost) continue;
        const TreeNode& n = nodes_[static_cast<size_t>(item.index)];
        Item next[2];
        int opened = 0;
        for (const int c : {n.child1, n.child2}) {
            const TreeNode& ch = nodes_[static_cast<size_t>(c)];
            const float joined = Aabb::Union(ch.box, box).HalfPerimeter();
            if (joined + item.inherited < bestCost) {
                bestCost = joined + item.inherited;
                best = c;
            }
            if (!ch.IsLeaf())
                next[opened++] = {c, item.inherited + joined - ch.box.HalfPerimeter()};
        }
        if (opened == 2 && next[0].inherited < next[1].inherited) std::swap(next[0], next[1]);
        for (int i = 0; i < opened && count < kOpen; ++i)
            if (next[i].inherited + own < bestCost) open[count++] = next[i];
    }
    return best;
}

void AabbTree::RemoveLeaf(int leaf) {
    if (leaf == root_) {
        root_ = kNull;
        return;
    }
    const int parent = nodes_[static_cast<size_t>(leaf)].parent;
    const TreeNode& p = nodes_[static_cast<size_t>(parent)];
    const int grand = p.parent;
    // An inner node must have two children, so the sibling moves up into the parent's place. These
    // links are read before Release wipes p.
    const int sibling = p.child1 == leaf ? p.child2 : p.child1;
    nodes_[static_cast<size_t>(sibling)].parent = grand;
    if (grand == kNull) {
        root_ = sibling;
    } else {
        TreeNode& g = nodes_[static_cast<size_t>(grand)];
        (g.child1 == parent ? g.child1 : g.child2) = sibling;
    }
    Release(parent);
    nodes_[static_cast<size_t>(leaf)].parent = kNull;
    if (grand != kNull) Refit(grand);
}

bool AabbTree::Recompute(int index) {
    TreeNode& n = nodes_[static_cast<size_t>(index)];
    const TreeNode& a = nodes_[static_cast<size_t>(n.child1)];
    const TreeNode& b = nodes_[static_cast<size_t>(n.child2)];
    const Aabb box = Aabb::Union(a.box, b.box);
    const uint32_t mask = a.mask | b.mask;
    int& height = heights_[static_cast<size_t>(index)];
    const int h = 1 + std::max(heights_[static_cast<size_t>(n.child1)],
                               heights_[static_cast<size_t>(n.child2)]);
    // Exact float comparison works because a union copies its children's corners without
    // arithmetic. It must run before the old values are overwritten.
    const bool same = h == height && mask == n.mask && box.minX == n.box.minX &&
                      box.minY == n.box.minY && box.maxX == n.box.maxX && box.maxY == n.box.maxY;
    n.box = box;
    n.mask = mask;
    height = h;
    return !same;
}

void AabbTree::Refit(int index) {
    while (index != kNull) {
        // Once a node comes out as it was, nothing above it changes either.
        bool changed = Recompute(index);
        const int top = Balance(index);
        // A subtree already balanced by height may still be improved in extent. Its own box stays
        // the same, so the nodes above only hear of it when its height changed.
        if (top == index) {
            const int height = heights_[static_cast<size_t>(index)];
            if (Rotate(index) && heights_[static_cast<size_t>(index)] != height) changed = true;
        }
        if (!changed && top == index) return;
        index = nodes_[static_cast<size_t>(top)].parent;
    }
}

int AabbTree::Balance(int index) {
    TreeNode& a = nodes_[static_cast<size_t>(index)];
    if (a.IsLeaf() || heights_[static_cast<size_t>(index)] < 2) return index;
    const int h1 = heights_[static_cast<size_t>(a.child1)];
    const int h2 = heights_[static_cast<size_t>(a.child2)];
    if (h1 - h2 <= 1 && h2 - h1 <= 1) return index;

    // The taller child U takes A's place; A moves down into U, keeping its shorter child and
    // taking U's shorter child, while U keeps its taller child. Both sides end within one level.
    const int up = h1 > h2 ? a.child1 : a.child2;
    TreeNode& u = nodes_[static_cast<size_t>(up)];
    const int f = u.child1, g = u.child2;
    const bool fTaller = heights_[static_cast<size_t>(f)] >= heights_[static_cast<size_t>(g)];
    const int tall = fTaller ? f : g;
    const int low = fTaller ? g : f;

    u.parent = a.parent;
    if (u.parent == kNull) {
        root_ = up;
    } else {
        TreeNode& pp = nodes_[static_cast<size_t>(u.parent)];
        (pp.child1 == index ? pp.child1 : pp.child2) = up;
    }
    (a.child1 == up ? a.child1 : a.child2) = low;
    nodes_[static_cast<size_t>(low)].parent = index;
    a.parent = up;
    u.child1 = index;
    u.child2 = tall;
    Recompute(index);
    // A leaf paired with a tall subtree leaves a gap of more than two levels, and then A, which
    // took U's lower child, may itself be out of balance: it is balanced in turn (the gap shrinks
    // each level down), and U again above it.
    Balance(index);
    Recompute(up);
    return Balance(up);
}

float AabbTree::AreaRatio() const {
    if (root_ == kNull) return 0.0f;
    const float rootExtent = nodes_[static_cast<size_t>(root_)].box.HalfPerimeter();
    if (rootExtent <= 0.0f) return 0.0f;
    double total = 0.0;
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (heights_[i] >= 0) total += nodes_[i].box.HalfPerimeter();
    return static_cast<float>(total / rootExtent);
}

bool AabbTree::Rotate(int index) {
    // Swaps one child of `index` with a grandchild on the other side when that shrinks the inner
    // node between them (the box of `index` itself stays the same); the swap that shrinks it most
    // wins. Kept only where both touched nodes stay balanced within one level.
    TreeNode& a = nodes_[static_cast<size_t>(index)];
    if (a.IsLeaf()) return false;
    const int b = a.child1, c = a.child2;
    float bestGain = 0.0f;
    int moveOut = kNull, moveIn = kNull, inner = kNull;
    auto consider = [&](int single, int side) {
        // `single` (one child of A) trades places with a child of `side` (A's other child).
        const TreeNode& s = nodes_[static_cast<size_t>(side)];
        if (s.IsLeaf()) return;
        const float before = s.box.HalfPerimeter();
        const int hs = heights_[static_cast<size_t>(single)];
        for (int k = 0; k < 2; ++k) {
            const int out = k == 0 ? s.child1 : s.child2;
            const int stay = k == 0 ? s.child2 : s.child1;
            const float after = Aabb::Union(nodes_[static_cast<size_t>(single)].box,
                                            nodes_[static_cast<size_t>(stay)].box)
                                    .HalfPerimeter();
            const float gain = before - after;
            if (gain <= bestGain) continue;
            const int hStay = heights_[static_cast<size_t>(stay)];
            const int hOut = heights_[static_cast<size_t>(out)];
            const int hSide = 1 + std::max(hs, hStay);
            if (std::abs(hs - hStay) > 1 || std::abs(hSide - hOut) > 1) continue;
            bestGain = gain;
            moveOut = out;
            moveIn = single;
            inner = side;
        }
    };
    consider(b, c);
    consider(c, b);
    if (inner == kNull) return false;
    TreeNode& s = nodes_[static_cast<size_t>(inner)];
    (s.child1 == moveOut ? s.child1 : s.child2) = moveIn;
    nodes_[static_cast<size_t>(moveIn)].parent = inner;
    TreeNode& top = nodes_[static_cast<size_t>(index)];
    (top.child1 == moveIn ? top.child1 : top.child2) = moveOut;
    nodes_[static_cast<size_t>(moveOut)].parent = index;
    Recompute(inner);
    Recompute(index);
    return true;
}

bool AabbTree::Validate(const char** why) const {
    auto fail = [&](const char* w) {
        if (why != nullptr) *why = w;
        return false;
    };
    size_t freeCount = 0;
    for (int i = free_; i != kNull; i = nodes_[static_cast<size_t>(i)].parent) {
        if (heights_[static_cast<size_t>(i)] != -1) return fail("used node on the free list");
        // The count bounds the walk, so a looping list ends in a fault instead of running forever.
        if (++freeCount > nodes_.size()) return fail("free list loops");
    }
    if (root_ == kNull) {
        if (proxyCount_ != 0 || freeCount != nodes_.size()) return fail("empty tree holds nodes");
        return true;
    }
    if (nodes_[static_cast<size_t>(root_)].parent != kNull) return fail("root has a parent");
    size_t reached = 0;
    int leaves = 0;
    std::vector<int> stack{root_};
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        if (++reached > nodes_.size()) return fail("tree loops");
        const TreeNode& n = nodes_[static_cast<size_t>(i)];
        const int height = heights_[static_cast<size_t>(i)];
        if (n.IsLeaf()) {
            if (n.child2 != kNull || height != 0) return fail("malformed leaf");
            ++leaves;
            continue;
        }
        const TreeNode& a = nodes_[static_cast<size_t>(n.child1)];
        const TreeNode& b = nodes_[static_cast<size_t>(n.child2)];
        if (a.parent != i || b.parent != i) return fail("child does not point back to its parent");
        const int ha = heights_[static_cast<size_t>(n.child1)];
        const int hb = heights_[static_cast<size_t>(n.child2)];
        if (height != 1 + std::max(ha, hb)) return fail("wrong height");
        if (std::abs(ha - hb) > 1) return fail("out of balance");
        const Aabb u = Aabb::Union(a.box, b.box);
        if (u.minX != n.box.minX || u.minY != n.box.minY || u.maxX != n.box.maxX ||
            u.maxY != n.box.maxY)
            return fail("inner box is not the union of its children");
        if (n.mask != (a.mask | b.mask)) return fail("inner mask is not the union of its children");
        stack.push_back(n.child1);
        stack.push_back(n.child2);
    }
    if (leaves != proxyCount_) return fail("leaf count differs from the proxy count");
    // Every slot must be either free or reached. Three proxies take 3 leaves and 2 inner nodes, so
    // of 16 slots 11 are free.
    if (reached + freeCount != nodes_.size()) return fail("nodes lost");
    return true;
}

}  // namespace engine
