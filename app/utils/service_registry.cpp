/*
 * Supplies the one process-wide registry, built on the first call, whose store words its errors
 * with "service".
 */
#include "utils/service_registry.h"

using namespace Qt::StringLiterals;

namespace dazz {

QString ServiceRegistryError::typeName() const
{
    return u"ServiceRegistryError"_s;
}

ServiceRegistry::ServiceRegistry()
    : m_store(u"service"_s)
{}

ServiceRegistry &serviceRegistry()
{
    static ServiceRegistry registry;
    return registry;
}

} // namespace dazz
