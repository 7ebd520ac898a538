#pragma once

#include <variant>

#include <QString>

namespace dazz {

// Not installed by the installer, the host's status failed, or not asked yet.
struct DesktopUpdateUnavailable
{
    bool operator==(const DesktopUpdateUnavailable &) const = default;
};

// Installed; no newer version found (or none looked for yet).
struct DesktopUpdateUpToDate
{
    bool operator==(const DesktopUpdateUpToDate &) const = default;
};

struct DesktopUpdateChecking
{
    bool operator==(const DesktopUpdateChecking &) const = default;
};

struct DesktopUpdateDownloading
{
    QString version;
    int percent = 0; // 0 to 100
    bool operator==(const DesktopUpdateDownloading &) const = default;
};

// A downloaded update waits for a restart.
struct DesktopUpdateReadyToRestart
{
    QString version;
    bool operator==(const DesktopUpdateReadyToRestart &) const = default;
};

// The last check, download or restart failed.
struct DesktopUpdateFailed
{
    QString stage; // "check", "download" or "restart"
    bool operator==(const DesktopUpdateFailed &) const = default;
};

using DesktopUpdateState = std::variant<DesktopUpdateUnavailable,
                                        DesktopUpdateUpToDate,
                                        DesktopUpdateChecking,
                                        DesktopUpdateDownloading,
                                        DesktopUpdateReadyToRestart,
                                        DesktopUpdateFailed>;

} // namespace dazz
