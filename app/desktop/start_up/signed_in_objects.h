#pragma once

#include <functional>
#include <memory>

#include <QString>

class QWidget;

#include "desktop/settings/settings_services.h"
#include "desktop/shell/desktop_pages.h"
#include "services/feature_flags.h"
#include "utils/user_scope.h"

namespace dazz {

class AnalyticsManager;
class CanvasSizesAnalytics;
class LocaleService;
class ProjectsFlow;
class Clock;
class ColorCodesService;
class DazzSharedPreferences;
class DeepLinksCubit;
class DesktopUpdateCubit;
class ImageUploadsService;
class StartUpActions;
class SyncDatabase;
class UserRepository;

// What the signed-in user's objects are made from; everything outlives the scope.
struct SignedInEnvironment
{
    // The user's open local database; throws StateError "Sync database is not open".
    std::function<std::shared_ptr<SyncDatabase>()> database;
    DazzSharedPreferences *preferences = nullptr;
    Clock *clock = nullptr;
    std::function<FeatureFlagsEnvironment()> featureFlags;
    // The colour catalogues and the analytics the canvas sizes screens start from.
    ColorCodesService *colors = nullptr;
    CanvasSizesAnalytics *canvasSizesAnalytics = nullptr;
    // Sign-out and the account actions; set by the initial page.
    StartUpActions *actions = nullptr;
    // The photo service and the folder the per-user photo outbox lives under; without them the
    // scope has no outbox.
    ImageUploadsService *photoUploads = nullptr;
    QString dataFolder;
    UserRepository *users = nullptr;       // set by the initial page
    DeepLinksCubit *deepLinks = nullptr;   // the root's; null: no links
    DesktopUpdateCubit *updates = nullptr; // the root's; null: no restart entry
    AnalyticsManager *analytics = nullptr; // null: the app's
    // The tab pages and the kit editor the desktop shell shows.
    DesktopRegistry desktop;
    // Another layout's first page of the signed-in navigator and its projects flow (the phone
    // preview's); none: the desktop shell and the desktop flow.
    std::function<QWidget *(UserScope &, const SignedInEnvironment &, LocaleService &)> shell;
    std::function<std::unique_ptr<ProjectsFlow>(UserScope &)> projectsFlow;
    // What the settings page reads; the theme comes from the root, the user repository and
    // the actions from the fields above.
    SettingsServices settings;
};

// Logs that the signed-in tree released the object named `name`.
void logReleased(const QString &name);

// Registers `T` in the signed-in scope: made by `make` on first use, released by `release` (if
// any) when the scope ends, innermost first, with one log line naming `name`.
template <typename T>
void registerPerUser(UserScope &scope,
                     QString name,
                     std::function<std::unique_ptr<T>(UserScope &)> make,
                     std::function<void(T &)> release = {})
{
    scope.registerFactory<T>(std::move(make),
                             [name = std::move(name), release = std::move(release)](T &object) {
                                 if (release)
                                     release(object);
                                 logReleased(name);
                             });
}

// Every per-user object of the signed-in tree, one registration each.
void registerSignedInObjects(UserScope &scope, const SignedInEnvironment &environment);

} // namespace dazz
