#pragma once

#include <optional>
#include <variant>

#include <QString>

#include "services/desktop_access_service.h"
#include "sync/sync_database_service.h"

namespace dazz {

enum class LoadingType
{
    General,
    AccountDeletion,
};

// Work in progress.
struct InitialLoading
{
    LoadingType type = LoadingType::General;
    bool operator==(const InitialLoading &) const = default;
};

// Start-up of a user failed; the message is shown as the error's details.
struct InitialError
{
    QString message;
    bool operator==(const InitialError &) const = default;
};

// Nobody is signed in; the e-mail to pre-fill.
struct SignInRequired
{
    std::optional<QString> email;
    bool operator==(const SignInRequired &) const = default;
};

// The signed-in account may not use the desktop app (yet). No access: the server gave no
// answer and no stored permission exists.
struct DesktopAccessRequired
{
    QString email; // empty when the account has none
    std::optional<DesktopAccess> access;
    bool operator==(const DesktopAccessRequired &) const = default;
};

// The user's local database is open.
struct InitializationComplete
{
    QString userId;
    MigrationMode syncMode = MigrationMode::Powersync;
    bool operator==(const InitializationComplete &) const = default;
};

// What the app shows from start until the signed-in user's data is open.
using InitialState = std::variant<InitialLoading,
                                  InitialError,
                                  SignInRequired,
                                  DesktopAccessRequired,
                                  InitializationComplete>;

} // namespace dazz
