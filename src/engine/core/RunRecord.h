// A record kept for the whole run (log lines, sounds started, analytics events) that must not
// grow without bound over hours of play: past its capacity the oldest half is dropped at once
// (so an addition costs O(1) on average), and the number dropped is counted.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

template <class T>
class RunRecord {
public:
    explicit RunRecord(size_t capacity) : capacity_(capacity < 2 ? 2 : capacity) {}

    void Add(T item) {
        if (items_.size() >= capacity_) {
            const size_t drop = capacity_ / 2;
            items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(drop));
            dropped_ += static_cast<long>(drop);
        }
        items_.push_back(std::move(item));
    }
    void Clear() {
        items_.clear();
        dropped_ = 0;
    }
    /// The newest entries, oldest first.
    const std::vector<T>& items() const { return items_; }
    /// How many older entries were dropped since the last Clear.
    long dropped() const { return dropped_; }
    size_t capacity() const { return capacity_; }

private:
    size_t capacity_;
    std::vector<T> items_;
    long dropped_ = 0;
};

}  // namespace engine
