#pragma once

#include <memory>

#include <QObject>
#include <QPointer>

namespace dazz {

// Lives inside an owner that is not a QObject; guards made from it turn false once it dies.
class LifeToken
{
public:
    LifeToken() = default;
    LifeToken(const LifeToken &) = delete;
    LifeToken &operator=(const LifeToken &) = delete;

    ~LifeToken() { *m_alive = false; }

    std::weak_ptr<const bool> watch() const { return m_alive; }

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Tells a coroutine that resumed after co_await whether its owner still lives.
class OwnerGuard
{
public:
    explicit OwnerGuard(const QObject *owner)
        : m_object(owner)
        , m_isObject(true)
    {}

    explicit OwnerGuard(const LifeToken &token)
        : m_token(token.watch())
    {}

    explicit operator bool() const
    {
        if (m_isObject)
            return !m_object.isNull();
        const auto alive = m_token.lock();
        return alive && *alive;
    }

private:
    QPointer<const QObject> m_object;
    std::weak_ptr<const bool> m_token;
    bool m_isObject = false;
};

} // namespace dazz
