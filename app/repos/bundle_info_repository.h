#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "sync/async_once.h"

namespace dazz {

// Name, identifier, version and build of the installed application.
struct AppBundleInfo
{
    QString appName;
    QString packageName;
    QString version;
    QString buildNumber;
    QString buildSignature;
    bool operator==(const AppBundleInfo &) const = default;
};

// Reads the bundle information from the platform; none or a throw when it cannot.
using AppBundleInfoReader = std::function<QCoro::Task<std::optional<AppBundleInfo>>()>;

// The platform's reading on the desktop: what this binary was built with.
QCoro::Task<std::optional<AppBundleInfo>> readPlatformBundleInfo();

// The version, "+" and the build number ("1.9.1+125").
QString appVersionText(const AppBundleInfo &info);

// The installed application's bundle information, read once from the platform. Until it has
// been read, and for good when reading fails, it answers a fallback record (version "0.0.0",
// build "0"). Lives with the root view; UI thread.
class BundleInfoRepository final
{
public:
    explicit BundleInfoRepository(AppBundleInfoReader reader);

    BundleInfoRepository(const BundleInfoRepository &) = delete;
    BundleInfoRepository &operator=(const BundleInfoRepository &) = delete;

    static AppBundleInfo fallbackBundleInfo();

    // Starts reading and returns at once; a second call reads nothing more.
    void retrieveAppBundleInfo();

    // The loaded signal: completes once reading has ended, with true when the information was
    // read and false when reading failed. Starts the reading when nobody has yet.
    QCoro::Task<bool> loaded();

    // The record read, or the fallback record.
    AppBundleInfo packageInfo() const;

private:
    AppBundleInfoReader m_reader;
    // shared with the reading, which may end after the repository
    std::shared_ptr<std::optional<AppBundleInfo>> m_info =
        std::make_shared<std::optional<AppBundleInfo>>();
    AsyncOnce<bool> m_loaded;
};

} // namespace dazz
