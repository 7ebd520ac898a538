/*
 * Forwards activation to the attestation provider, and completes without doing anything on a
 * desktop platform or when the provider pointer is null.
 */
#include "services/app_check_service.h"

#include "services/platform_check_service.h"

namespace dazz {

AppCheckService::AppCheckService(const PlatformCheckService &platform, AppAttestation *attestation)
    : m_platform(platform)
    , m_attestation(attestation)
{}

QCoro::Task<> AppCheckService::activate()
{
    if (m_platform.isDesktop() || !m_attestation)
        co_return;
    co_await m_attestation->activate();
}

} // namespace dazz
