/*
 * Supplies the platform, version and build values that identify this client to the backend.
 * Package information is read once and shared by the header list and the version string, and the
 * header list is memoised on top of it. The free functions at the end forward to one process-wide
 * instance.
 */
#include "sync/client_identity.h"

using namespace Qt::StringLiterals;

namespace dazz {

PackageInfo platformPackageInfo()
{
    return PackageInfo{QStringLiteral(DAZZ_VERSION), QStringLiteral(DAZZ_BUILD_NUMBER)};
}

QCoro::Task<std::optional<PackageInfo>> readPlatformPackageInfo()
{
    co_return platformPackageInfo();
}

ClientIdentity::ClientIdentity(PackageInfoReader reader)
    : m_reader(std::move(reader))
{}

QCoro::Task<std::optional<PackageInfo>> ClientIdentity::packageInfo()
{
    auto read = [this]() -> QCoro::Task<std::optional<PackageInfo>> {
        // An exception escaping from here would leave the memo without a value and its waiters
        // suspended, so a failed read becomes an empty result.
        try {
            co_return co_await m_reader();
        } catch (const std::exception &) {
            co_return std::nullopt; // no package information, for the rest of the process
        }
    };
    co_return co_await m_packageInfo.get(read);
}

// Builds the list anew on each call; clientHeaders() is the memoised way in.
QCoro::Task<HttpHeaders> ClientIdentity::readClientHeaders()
{
    HttpHeaders headers;
    headers.append(
        std::pair<QByteArray, QByteArray>("x-dazzloom-platform", clientPlatform().toUtf8()));
    const auto info = co_await packageInfo();
    if (info && !info->buildNumber.isEmpty())
        headers.append(
            std::pair<QByteArray, QByteArray>("x-dazzloom-build", info->buildNumber.toUtf8()));
    co_return headers;
}

QCoro::Task<HttpHeaders> ClientIdentity::clientHeaders()
{
    auto compute = [this] { return readClientHeaders(); };
    co_return co_await m_headers.get(compute);
}

QCoro::Task<QString> ClientIdentity::clientAppVersion()
{
    const auto info = co_await packageInfo();
    if (!info)
        co_return u"unknown"_s;
    if (info->buildNumber.isEmpty())
        co_return info->version;
    // Version 1.4.0 with build 52 gives "1.4.0+52".
    co_return info->version + u"+"_s + info->buildNumber;
}

QString ClientIdentity::clientPlatform()
{
    return u"windows"_s;
}

ClientIdentity &clientIdentity()
{
    // Built on first use and kept until the process ends, so a pending task never outlives it in
    // normal running.
    static ClientIdentity identity(readPlatformPackageInfo);
    return identity;
}

QCoro::Task<HttpHeaders> clientHeaders()
{
    return clientIdentity().clientHeaders();
}

QCoro::Task<QString> clientAppVersion()
{
    return clientIdentity().clientAppVersion();
}

QString clientPlatform()
{
    return ClientIdentity::clientPlatform();
}

} // namespace dazz
