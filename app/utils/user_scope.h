#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "utils/service_registry.h"
#include "utils/typed_store.h"

namespace dazz {

// The objects of one signed-in user (repositories, preferences, state holders), each made by
// its factory on first use and released in reverse order of creation when the scope ends (on
// sign-out, account switch or deletion, or destruction). A type may have a release action run
// just before its destruction (dispose, close). Factories get the scope to reach the objects
// they depend on, which are then created first and so released after them. UI thread only.
// get() of an unregistered type, or after end(), throws ServiceRegistryError.
class UserScope
{
public:
    explicit UserScope(QString userId);
    UserScope(const UserScope &) = delete;
    UserScope &operator=(const UserScope &) = delete;

    ~UserScope() { end(); }

    const QString &userId() const { return m_userId; }

    template <typename T>
    void registerFactory(std::function<std::unique_ptr<T>(UserScope &)> factory,
                         std::function<void(T &)> release = {})
    {
        detail::TypedStore::Release erasedRelease;
        if (release) {
            erasedRelease = [release = std::move(release)](void *object) {
                release(*static_cast<T *>(object));
            };
        }
        m_store.add(
            typeid(T),
            [this, factory = std::move(factory)]() -> std::shared_ptr<void> {
                return std::shared_ptr<T>(factory(*this));
            },
            std::move(erasedRelease));
    }

    template <typename T>
    T &get()
    {
        throwIfEnded();
        return *static_cast<T *>(m_store.resolve(typeid(T)));
    }

    template <typename T>
    bool isRegistered() const
    {
        return m_store.contains(typeid(T));
    }

    template <typename T>
    bool isCreated() const
    {
        return m_store.isCreated(typeid(T));
    }

    // Releases every object made so far, the last created first. Later calls do nothing.
    void end();

    bool hasEnded() const { return m_ended; }

private:
    void throwIfEnded() const;

    QString m_userId;
    detail::TypedStore m_store;
    bool m_ended = false;
};

} // namespace dazz
