/*
 * Ties a callback's registration to the lifetime of a move-only handle. ListenerList::add() keeps
 * the callback in a shared entry and returns a Subscription whose cancel action holds only weak
 * pointers to the entry and its list, so the handle keeps neither alive. Delivery walks a copy of
 * the list and checks each entry's active flag, which cancelling and clear() turn off.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace dazz {

// Ends a listener's registration when destroyed or cancelled. Safe after the source is gone.
class [[nodiscard]] Subscription
{
public:
    Subscription() = default;

    explicit Subscription(std::function<void()> cancel)
        : m_cancel(std::move(cancel))
    {}

    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;

    Subscription(Subscription &&other) noexcept
        : m_cancel(std::exchange(other.m_cancel, {}))
    {}

    Subscription &operator=(Subscription &&other) noexcept
    {
        // Without this check a self-move would cancel the registration it is meant to keep.
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }

    ~Subscription() { cancel(); }

    void cancel()
    {
        // Emptied before the action runs, so a second or nested call finds nothing to do.
        if (auto cancel = std::exchange(m_cancel, {}))
            cancel();
    }

    // Stays true after the source is cleared or destroyed, since neither touches m_cancel.
    bool isActive() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

namespace detail {

// Listeners of one source. A listener removed while values are delivered is not called again,
// and one added meanwhile waits for the next value.
template <typename T>
class ListenerList
{
public:
    using Listener = std::function<void(const T &)>;

    Subscription add(Listener listener)
    {
        auto entry = std::make_shared<Entry>(Entry{std::move(listener), true});
        m_entries->push_back(entry);
        return Subscription([weakEntries = std::weak_ptr<Entries>(m_entries),
                             weakEntry = std::weak_ptr<Entry>(entry)] {
            const auto entries = weakEntries.lock();
            const auto found = weakEntry.lock();
            if (!entries || !found)
                return;
            found->active = false;
            std::erase(*entries, found);
        });
    }

    void notify(const T &value) const
    {
        // Listeners may change the list while it is walked. With A, B and C listening, if A
        // cancels B and adds D, the copy still holds A, B, C: B is skipped by its flag and D is
        // not reached.
        const Entries snapshot = *m_entries;
        for (const auto &entry : snapshot) {
            if (entry->active)
                entry->listener(value);
        }
    }

    void clear()
    {
        for (const auto &entry : *m_entries)
            entry->active = false;
        m_entries->clear();
    }

    bool isEmpty() const { return m_entries->empty(); }

    std::size_t size() const { return m_entries->size(); }

private:
    struct Entry
    {
        Listener listener;
        bool active = true;
    };

    using Entries = std::vector<std::shared_ptr<Entry>>;
    std::shared_ptr<Entries> m_entries = std::make_shared<Entries>();
};

} // namespace detail
} // namespace dazz
