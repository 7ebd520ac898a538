#pragma once

#include <functional>
#include <memory>

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include "blocs/initial_cubit.h"
#include "desktop/start_up/signed_in_objects.h"
#include "repos/bundle_info_repository.h"

class QApplication;

namespace dazz::engine {
class BinaryMessenger;
}

namespace dazz {

class AnalyticsManager;
class AppThemeSwitch;
class Clock;
class DazzSharedPreferences;
class DeepLinkSource;
class DeepLinksCubit;
class DesktopUpdateCubit;
class DesktopUpdatePolicyClient;
class DesktopUpdatePolicyCubit;
class DesktopUpdatePrompts;
class DesktopUpdater;
class HttpClient;
class InitialPage;
class LocaleService;
class OverlayLayer;
class RemoteConfigClient;
class RemoteConfigurationCubit;
class RootUpdatePromptLayer;
class SystemColorScheme;
class ThemeCubit;
class UrlLauncher;
class UserRepository;

// Applies the light or the dark theme to the whole application.
using ThemeApplier = std::function<void(bool dark)>;

// What the update state and the update policy are built from.
struct AppRootUpdates
{
    engine::BinaryMessenger *messenger = nullptr; // the module side; none: no update objects
    QString feedUrl;
    QString policyUrl;
    HttpClient *http = nullptr;
    Clock *clock = nullptr;
    AnalyticsManager *analytics = nullptr;
    std::function<QCoro::Task<QString>()> installId;
    QString websiteUrl; // opened by the forced-update dialog
};

// What the root view is built from; everything outlives it.
struct AppRootServices
{
    DazzSharedPreferences *preferences = nullptr;
    LocaleService *locale = nullptr;
    UserRepository *users = nullptr;
    RemoteConfigClient *remoteConfig = nullptr; // none: no remote configuration
    // its app version comes from the bundle information
    InitialCubitDependencies startUp;
    AppBundleInfoReader bundleInfoReader; // none: the platform's
    SignedInEnvironment signedIn;
    DeepLinkSource *deepLinks = nullptr;
    UrlLauncher *urlLauncher = nullptr;
    ThemeApplier applyTheme;
    // What the "system" theme mode follows; none: light.
    SystemColorScheme *systemScheme = nullptr;
    std::function<void()> closeApplication;
    AppRootUpdates updates;
};

// The root of the module's view: the objects that live as long as the app (language, deep
// links, theme, the update state and policy, the start-up state machine) and the initial page
// under them. Sign-outs and
// account switches happen below it. UI thread.
class AppRoot final : public QWidget
{
    Q_OBJECT
public:
    explicit AppRoot(AppRootServices services, QWidget *parent = nullptr);
    ~AppRoot() override;

    ThemeCubit &theme() { return *m_theme; }

    // Null without a remote configuration client.
    RemoteConfigurationCubit *remoteConfiguration() { return m_remoteConfig.get(); }

    DeepLinksCubit &deepLinks() { return *m_deepLinks; }

    InitialCubit &initialCubit() { return *m_initial; }

    InitialPage &initialPage() { return *m_page; }

    // Null without the host's messenger.
    DesktopUpdateCubit *desktopUpdate() { return m_update.get(); }

    DesktopUpdatePolicyCubit *desktopUpdatePolicy() { return m_updatePolicy.get(); }

    BundleInfoRepository &bundleInfo() { return *m_bundleInfo; }

    // Null without the update objects.
    DesktopUpdatePrompts *desktopUpdatePrompts() { return m_updatePrompts.get(); }

private:
    void startUpdates();
    void placeUpdatePrompts(OverlayLayer &layer);

    AppRootServices m_services;
    std::unique_ptr<RemoteConfigurationCubit> m_remoteConfig;
    std::unique_ptr<DeepLinksCubit> m_deepLinks;
    // shared with the lookups of the start-up and the update policy, which may resume after
    // the root is gone
    std::shared_ptr<BundleInfoRepository> m_bundleInfo;
    std::unique_ptr<ThemeCubit> m_theme;
    std::unique_ptr<AppThemeSwitch> m_themeSwitch;
    std::unique_ptr<DesktopUpdater> m_updater;
    std::unique_ptr<DesktopUpdateCubit> m_update;
    std::unique_ptr<DesktopUpdatePolicyClient> m_updatePolicyClient;
    std::unique_ptr<DesktopUpdatePolicyCubit> m_updatePolicy;
    std::unique_ptr<RootUpdatePromptLayer> m_updatePromptLayer;
    std::unique_ptr<DesktopUpdatePrompts> m_updatePrompts;
    std::unique_ptr<InitialCubit> m_initial;
    InitialPage *m_page = nullptr;
};

} // namespace dazz
