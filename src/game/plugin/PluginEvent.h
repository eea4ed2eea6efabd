// An event of the plug-in (webViewClosed, download progress): subscription from any thread,
// without locks. Each handler list is immutable once published; add and remove build a new list
// and publish it with compare-and-exchange, retrying when another thread published first.
// Replaced lists are kept until the event goes (subscriptions are few), so a raise that is still
// walking an old list never reads freed memory, and a handler may subscribe or unsubscribe while
// it runs.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

namespace OrvPlugin {

template <class... Args>
class PluginEvent {
public:
    using Handler = std::function<void(Args...)>;

    PluginEvent() = default;
    PluginEvent(const PluginEvent&) = delete;
    PluginEvent& operator=(const PluginEvent&) = delete;
    ~PluginEvent() {
        delete current_.load();
        for (List* l = retired_.load(); l != nullptr;) {
            List* next = l->retiredNext;
            delete l;
            l = next;
        }
    }

    /// Returns the id that `Remove` takes.
    int Add(Handler handler) {
        const int id = nextId_.fetch_add(1) + 1;
        Update([&](std::vector<Entry>& l) { l.push_back({id, handler}); });
        return id;
    }
    void Remove(int id) {
        Update([id](std::vector<Entry>& l) {
            std::erase_if(l, [id](const Entry& e) { return e.id == id; });
        });
    }
    bool HasSubscribers() const {
        return !current_.load(std::memory_order_acquire)->entries.empty();
    }
    size_t SubscriberCount() const {
        return current_.load(std::memory_order_acquire)->entries.size();
    }
    void Raise(Args... args) const {
        const List* l = current_.load(std::memory_order_acquire);
        for (const Entry& e : l->entries)
            e.fn(args...);
    }

private:
    struct Entry {
        int id;
        Handler fn;
    };
    struct List {
        std::vector<Entry> entries;
        List* retiredNext = nullptr;
    };

    template <class Change>
    void Update(Change change) {
        List* seen = current_.load(std::memory_order_acquire);
        for (;;) {
            auto* next = new List{seen->entries, nullptr};
            change(next->entries);
            if (current_.compare_exchange_weak(seen, next, std::memory_order_acq_rel,
                                               std::memory_order_acquire)) {
                Retire(seen);
                return;
            }
            delete next;  // another thread published first: build again from its list
        }
    }
    void Retire(List* old) {
        old->retiredNext = retired_.load(std::memory_order_relaxed);
        while (!retired_.compare_exchange_weak(old->retiredNext, old, std::memory_order_release,
                                               std::memory_order_relaxed)) {
        }
    }

    std::atomic<List*> current_{new List{}};
    std::atomic<List*> retired_{nullptr};
    std::atomic<int> nextId_{0};
};

}  // namespace OrvPlugin
