#pragma once

#include <functional>

#include <QString>

#include "sync/client_identity.h"

class QWidget;

namespace dazz {

class AnalyticsManager;
class DazzSharedPreferences;
class StartUpActions;
class ThemeCubit;
class UrlLauncher;
class UserRepository;
class UserScope;

// Opens the collection export from `from`.
using SettingsOpener = std::function<void(QWidget *from)>;
// The export entry of the account card for a source ("settings"): an opener while the export
// is available (its flag on and its service provided), else an empty function. Asked at every
// render of the page, which re-renders when the flags change.
using ExportOpenerFor =
    std::function<SettingsOpener(UserScope &scope, QWidget *page, const QString &source)>;

// What the settings page reads besides the signed-in user's objects; everything outlives it.
struct SettingsServices
{
    ThemeCubit *theme = nullptr;
    DazzSharedPreferences *preferences = nullptr;
    AnalyticsManager *analytics = nullptr; // null: the app's
    UserRepository *users = nullptr;
    StartUpActions *actions = nullptr;
    UrlLauncher *urlLauncher = nullptr;
    QString supportEmail;
    QString socialPageAppUrl;
    QString socialPageUrl;
    PackageInfoReader packageInfo;   // none: no version line
    ExportOpenerFor exportOpenerFor; // none: no export row
};

} // namespace dazz
