#pragma once
// A list of subscribers to one kind of change. Subscribing returns an id to unsubscribe with;
// a subscriber may unsubscribe itself (or others) while being called.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace calmora {

using SubscriptionId = std::uint64_t;

template <typename... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    SubscriptionId subscribe(Handler handler) {
        const SubscriptionId id = ++m_last_id;
        m_handlers.push_back({id, std::move(handler)});
        return id;
    }

    void unsubscribe(SubscriptionId id) {
        for (auto& entry : m_handlers)
            if (entry.first == id) entry.second = nullptr;
    }

    void emit(Args... args) {
        // Index loop over a snapshot of the size: handlers added while emitting wait for the
        // next emit, and removed ones are only cleared; the list is compacted only by the
        // outermost emit, so a handler that emits again (closing a sibling window, say) cannot
        // shift the entries under an emit in progress.
        ++m_emitting;
        const std::size_t count = m_handlers.size();
        for (std::size_t i = 0; i < count; ++i) {
            auto handler = m_handlers[i].second;
            if (handler) handler(args...);
        }
        if (--m_emitting == 0) std::erase_if(m_handlers, [](const auto& entry) { return !entry.second; });
    }

    bool empty() const {
        for (const auto& entry : m_handlers)
            if (entry.second) return false;
        return true;
    }

private:
    SubscriptionId m_last_id = 0;
    int m_emitting = 0;
    std::vector<std::pair<SubscriptionId, Handler>> m_handlers;
};

}  // namespace calmora
