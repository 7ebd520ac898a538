#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "utils/subscription.h"

namespace dazz {

// A publish-only stream (the repositories' lists): listeners get only values added after
// they started listening. UI thread only.
template <typename T>
class Subject
{
public:
    using Listener = std::function<void(const T &)>;

    Subscription listen(Listener listener) { return m_listeners.add(std::move(listener)); }

    void add(T value)
    {
        if (m_closed)
            return;
        const auto held = std::make_shared<const T>(std::move(value));
        m_listeners.notify(*held);
    }

    void close()
    {
        m_closed = true;
        m_listeners.clear();
    }

    bool isClosed() const { return m_closed; }

    bool hasListeners() const { return !m_listeners.isEmpty(); }

private:
    detail::ListenerList<T> m_listeners;
    bool m_closed = false;
};

// A stream that replays its latest value to each new listener at once. UI thread only.
template <typename T>
class BehaviorSubject
{
public:
    using Listener = std::function<void(const T &)>;

    BehaviorSubject() = default;

    explicit BehaviorSubject(T initial)
        : m_value(std::make_shared<const T>(std::move(initial)))
    {}

    Subscription listen(Listener listener)
    {
        if (m_value && !m_closed) {
            const auto held = m_value;
            listener(*held);
        }
        return m_listeners.add(std::move(listener));
    }

    void add(T value)
    {
        if (m_closed)
            return;
        const auto held = std::make_shared<const T>(std::move(value));
        m_value = held;
        m_listeners.notify(*held);
    }

    bool hasValue() const { return static_cast<bool>(m_value); }

    // The latest value; only valid when hasValue().
    const T &value() const { return *m_value; }

    void close()
    {
        m_closed = true;
        m_listeners.clear();
    }

    bool isClosed() const { return m_closed; }

private:
    std::shared_ptr<const T> m_value;
    detail::ListenerList<T> m_listeners;
    bool m_closed = false;
};

} // namespace dazz
