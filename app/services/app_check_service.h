#pragma once

#include <QCoroTask>

namespace dazz {

class PlatformCheckService;

// The platform's app attestation provider (mobile platforms); throws when activation fails.
class AppAttestation
{
public:
    virtual ~AppAttestation() = default;
    virtual QCoro::Task<> activate() = 0;
};

// App attestation for the backend's requests. The desktop has none: activating completes at
// once and asks for no token. Process-wide, in the registry; UI thread.
class AppCheckService final
{
public:
    // `attestation` may be null where the platform offers none.
    explicit AppCheckService(const PlatformCheckService &platform,
                             AppAttestation *attestation = nullptr);

    const PlatformCheckService &platform() const { return m_platform; }

    QCoro::Task<> activate();

private:
    const PlatformCheckService &m_platform;
    AppAttestation *m_attestation;
};

} // namespace dazz
