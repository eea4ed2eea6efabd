/*
 * Gathers one camera's draw commands into a DrawList and sorts them for a backend. BuildDrawList
 * clears the list, walks every root with one running order counter, lets each live drawable append
 * its commands, then sorts. Commands hold index ranges into the list's shared vertex, index and
 * run pools, so sorting moves only commands and never geometry. Picture paths are interned into a
 * process-wide table, and the backend's image reader sits in a single global slot.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <ostream>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"

namespace engine {

namespace {
IImageInfo*& ImageInfoSlot() {
    static IImageInfo* info = nullptr;
    return info;
}

// Pre-order over active nodes; the counter is the hierarchy order of each node.
void Collect(Node* node, const Camera& camera, long& order, DrawList& out) {
    // Returning here skips the whole subtree, and skipped nodes use up no order number.
    if (!node->activeInHierarchy() || node->IsDestroyPending()) return;
    // Taken before the children are visited, so a parent sorts before its descendants when the
    // other keys tie.
    const long mine = order++;
    for (const auto& c : node->components()) {
        if (!c->isActiveAndEnabled() || c->IsDestroyPending()) continue;
        if (auto* d = dynamic_cast<IDrawable*>(c.get())) d->CollectDraw(camera, mine, out);
    }
    for (size_t i = 0; i < node->childCount(); ++i)
        Collect(node->GetChild(i), camera, order, out);
}
}  // namespace

namespace {
// Interned picture paths; index 0 is the empty path. A deque keeps the strings in place.
struct ImageTable {
    std::deque<std::string> paths{std::string()};
    // Each id is the index of its string in paths, so the two containers must grow together; both
    // start with the empty path as 0.
    std::unordered_map<std::string, int> ids{{std::string(), 0}};
};
ImageTable& Images() {
    static ImageTable table;
    return table;
}
int Intern(const std::string& path) {
    ImageTable& t = Images();
    if (auto it = t.ids.find(path); it != t.ids.end()) return it->second;
    // The size before the push is the index the new path will get: the first real path becomes 1.
    const int id = static_cast<int>(t.paths.size());
    t.paths.push_back(path);
    t.ids.emplace(path, id);
    return id;
}
}  // namespace

ImageId::ImageId(const std::string& path) : value_(path.empty() ? 0 : Intern(path)) {}
ImageId::ImageId(const char* path) : ImageId(std::string(path != nullptr ? path : "")) {}

const std::string& ImageId::path() const {
    // The reference stays valid as more paths are interned, since push_back on a deque does not
    // move its elements.
    return Images().paths[static_cast<size_t>(value_)];
}

std::ostream& operator<<(std::ostream& out, ImageId id) {
    return out << '"' << id.path() << '"';
}

void DrawList::Clear() {
    commands.clear();
    vertices_.clear();
    indices_.clear();
    // Only the counter is reset; runs_ keeps its elements so that AddRun can hand them out again.
    runsUsed_ = 0;
}

DrawCommand& DrawList::Add() {
    // The reference lasts until the next Add, which may reallocate the vector, so a command should
    // be filled before another is begun.
    DrawCommand& cmd = commands.emplace_back();
    cmd.sequence = static_cast<int>(commands.size()) - 1;
    return cmd;
}

DrawVertex* DrawList::AddVertices(DrawCommand& cmd, int count) {
    cmd.firstVertex = static_cast<int>(vertices_.size());
    cmd.vertexCount = count;
    vertices_.resize(vertices_.size() + static_cast<size_t>(count));
    // The pointer is good until the next AddVertices call; the command stores an offset, which
    // survives reallocation.
    return vertices_.data() + cmd.firstVertex;
}

int* DrawList::AddIndices(DrawCommand& cmd, int count) {
    cmd.firstIndex = static_cast<int>(indices_.size());
    cmd.indexCount = count;
    indices_.resize(indices_.size() + static_cast<size_t>(count));
    return indices_.data() + cmd.firstIndex;
}

void DrawList::SetQuad(DrawCommand& cmd, Vector2 bl, Vector2 br, Vector2 tr, Vector2 tl, Rect uv) {
    const float u0 = uv.x, u1 = uv.x + uv.width, v0 = uv.y, v1 = uv.y + uv.height;
    DrawVertex* v = AddVertices(cmd, 4);
    // World y grows upwards but v grows downwards, so the bottom corners take v1 and the top ones
    // v0. With the default uv, bl gets (0, 1) and tl gets (0, 0).
    v[0] = {bl, {u0, v1}};
    v[1] = {br, {u1, v1}};
    v[2] = {tr, {u1, v0}};
    v[3] = {tl, {u0, v0}};
    int* i = AddIndices(cmd, 6);
    // Two triangles sharing the bl-tr diagonal, numbered from the command's own first vertex.
    constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
    std::copy(std::begin(kQuad), std::end(kQuad), i);
}

TextRun& DrawList::AddRun(DrawCommand& cmd) {
    // A command stores just a start and a count, so runs added to another command in between would
    // fall inside its range.
    if (cmd.runCount == 0) cmd.firstRun = static_cast<int>(runsUsed_);
    ++cmd.runCount;
    // A reused run still holds its earlier text and style, so the caller must set every field.
    if (runsUsed_ == runs_.size()) runs_.emplace_back();
    return runs_[runsUsed_++];
}

void DrawList::Sort() {
    // World first, by the draw-order keys; screen-space overlays keep their emitted order.
    // The emission index as the last key makes an unstable sort stable without the buffer
    // that std::stable_sort allocates.
    std::sort(commands.begin(), commands.end(), [](const DrawCommand& a, const DrawCommand& b) {
        if (a.screenSpace != b.screenSpace) return !a.screenSpace;
        if (!a.screenSpace) {
            if (a.sortingGroupOrder != b.sortingGroupOrder)
                return a.sortingGroupOrder < b.sortingGroupOrder;
            if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
            if (a.z != b.z) return a.z > b.z;  // farther (larger z) first
            if (a.hierarchyOrder != b.hierarchyOrder) return a.hierarchyOrder < b.hierarchyOrder;
        }
        return a.sequence < b.sequence;
    });
}

void BuildDrawList(const Camera& camera, DrawList& out) {
    out.Clear();
    // Shared by all roots, so the numbering continues from one root's tree into the next.
    long order = 0;
    Engine::Instance().ForEachRoot([&](Node* root) { Collect(root, camera, order, out); });
    out.Sort();
}

void SetImageInfo(IImageInfo* info) {
    ImageInfoSlot() = info;
}
IImageInfo* GetImageInfo() {
    return ImageInfoSlot();
}

}  // namespace engine
