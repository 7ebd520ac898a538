#pragma once

#include <functional>
#include <memory>

#include "utils/owner_guard.h"
#include "utils/subscription.h"

namespace dazz {

// Base of the app's state holders (…Cubit, …Bloc). UI thread only.
// emit() skips a state equal to the current one and does nothing after close().
template <typename S>
class StateHolder
{
public:
    using Listener = std::function<void(const S &)>;

    explicit StateHolder(S initial)
        : m_state(std::make_shared<const S>(std::move(initial)))
    {}

    StateHolder(const StateHolder &) = delete;
    StateHolder &operator=(const StateHolder &) = delete;
    virtual ~StateHolder() = default;

    const S &state() const { return *m_state; }

    bool isClosed() const { return m_closed; }

    // Called with each later state; the current one is read through state().
    Subscription listen(Listener listener) { return m_listeners.add(std::move(listener)); }

    virtual void close()
    {
        m_closed = true;
        m_listeners.clear();
    }

    // For coroutines of subclasses: false once this holder is destroyed.
    const LifeToken &lifeToken() const { return m_lifeToken; }

protected:
    void emit(S next)
    {
        if (m_closed || next == *m_state)
            return;
        // listeners get a state that stays alive even if one of them emits again
        const auto current = std::make_shared<const S>(std::move(next));
        m_state = current;
        m_listeners.notify(*current);
    }

private:
    std::shared_ptr<const S> m_state;
    detail::ListenerList<S> m_listeners;
    bool m_closed = false;
    LifeToken m_lifeToken;
};

} // namespace dazz
