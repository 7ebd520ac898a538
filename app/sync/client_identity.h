#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "sync/async_once.h"
#include "utils/http_client.h"

namespace dazz {

// The application's version and build number as the package information gives them.
struct PackageInfo
{
    QString version;
    QString buildNumber;
};

// Reads the package information; none when it cannot be read (never throws).
using PackageInfoReader = std::function<QCoro::Task<std::optional<PackageInfo>>()>;

// The installed application's version and build number as the platform tells them; on the
// desktop, the ones this binary was built with.
PackageInfo platformPackageInfo();
QCoro::Task<std::optional<PackageInfo>> readPlatformPackageInfo();

// The client identity values that backend requests carry, each computed once per instance
// (the process has one, clientIdentity()). UI thread.
class ClientIdentity
{
public:
    explicit ClientIdentity(PackageInfoReader reader);

    // x-dazzloom-platform, then x-dazzloom-build when the build number is known.
    QCoro::Task<HttpHeaders> clientHeaders();
    QCoro::Task<HttpHeaders> readClientHeaders();
    // The version, "+" and the build number when there is one; "unknown" without package info.
    QCoro::Task<QString> clientAppVersion();
    static QString clientPlatform();

private:
    QCoro::Task<std::optional<PackageInfo>> packageInfo();

    PackageInfoReader m_reader;
    AsyncOnce<std::optional<PackageInfo>> m_packageInfo;
    AsyncOnce<HttpHeaders> m_headers;
};

// The process-wide identity, over the version and build number this binary was built with.
ClientIdentity &clientIdentity();
QCoro::Task<HttpHeaders> clientHeaders();
QCoro::Task<QString> clientAppVersion();
QString clientPlatform();

} // namespace dazz
