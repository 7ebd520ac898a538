#pragma once

#include <functional>
#include <memory>

#include "utils/error.h"
#include "utils/typed_store.h"

namespace dazz {

// A service or per-user object that nobody registered, one registered twice, or a factory
// that needs its own type.
class ServiceRegistryError : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// The process-wide services, filled by the composition root only (everything else takes its
// dependencies through its constructor). Typed get<T>(); registration by owning pointer or by a
// factory run on first use. Services are released in reverse order of creation by reset() and
// at exit. UI thread only. get() of a type nobody registered throws ServiceRegistryError.
class ServiceRegistry
{
public:
    ServiceRegistry();

    // Registers `service` under T, which may be an interface it implements.
    template <typename T>
    void registerService(std::unique_ptr<T> service)
    {
        m_store.addInstance(typeid(T), std::shared_ptr<T>(std::move(service)), {});
    }

    // Registers a factory that makes T the first time someone asks for it.
    template <typename T>
    void registerFactory(std::function<std::unique_ptr<T>()> factory)
    {
        m_store.add(typeid(T),
                    [factory = std::move(factory)]() -> std::shared_ptr<void> {
                        return std::shared_ptr<T>(factory());
                    },
                    {});
    }

    template <typename T>
    T &get()
    {
        return *static_cast<T *>(m_store.resolve(typeid(T)));
    }

    template <typename T>
    bool isRegistered() const
    {
        return m_store.contains(typeid(T));
    }

    // Releases every service, the last created first, and forgets every registration.
    void reset() { m_store.clear(); }

private:
    detail::TypedStore m_store;
};

// The one registry of the process.
ServiceRegistry &serviceRegistry();

} // namespace dazz
