// An event of the plug-in (webViewClosed, download progress): subscription from any thread,
// without locks. The handler list is immutable; add and remove build a new list and publish it
// with compare-and-exchange, retrying when another thread published first. Raising takes the
// list as it stands, so a handler may subscribe or unsubscribe while it runs.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace OrvPlugin {

template <class... Args>
class PluginEvent {
public:
    using Handler = std::function<void(Args...)>;

    /// Returns the id that `Remove` takes.
    int Add(Handler handler) {
        const int id = nextId_.fetch_add(1) + 1;
        Update([&](List& l) { l.push_back({id, handler}); });
        return id;
    }
    void Remove(int id) {
        Update([id](List& l) { std::erase_if(l, [id](const Entry& e) { return e.id == id; }); });
    }
    bool HasSubscribers() const { return !list_.load()->empty(); }
    size_t SubscriberCount() const { return list_.load()->size(); }
    void Raise(Args... args) const {
        const std::shared_ptr<const List> l = list_.load();
        for (const Entry& e : *l)
            e.fn(args...);
    }

private:
    struct Entry {
        int id;
        Handler fn;
    };
    using List = std::vector<Entry>;

    template <class Change>
    void Update(Change change) {
        std::shared_ptr<const List> seen = list_.load();
        for (;;) {
            auto next = std::make_shared<List>(*seen);
            change(*next);
            if (list_.compare_exchange_weak(seen, std::shared_ptr<const List>(std::move(next))))
                return;
        }
    }

    std::atomic<std::shared_ptr<const List>> list_{std::make_shared<const List>()};
    std::atomic<int> nextId_{0};
};

}  // namespace OrvPlugin
