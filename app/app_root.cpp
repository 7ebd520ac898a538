/*
 * Builds the objects that live as long as the root widget, lays the initial page and the overlay
 * layer over them, and takes all of it down in a fixed order. The constructor makes the state
 * holders from the services, starts their asynchronous parts without waiting for them, and lends
 * the page plain pointers to some of them. The update objects are optional as a group: without a
 * messenger none is made, and the prompts that need them are skipped too. On destruction the
 * readers of the state holders go first, then the holders are closed.
 */
#include "app_root.h"

#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "blocs/deep_links_cubit.h"
#include "blocs/desktop_update_cubit.h"
#include "blocs/desktop_update_policy_cubit.h"
#include "blocs/remote_configuration_cubit.h"
#include "blocs/start_up_bundle_info.h"
#include "blocs/theme_cubit.h"
#include "desktop/start_up/app_theme_switch.h"
#include "desktop/start_up/initial_page.h"
#include "desktop/updates/desktop_update_prompts.h"
#include "desktop/updates/root_update_prompt_layer.h"
#include "l10n/locale_service.h"
#include "overlays/overlay_layer.h"
#include "overlays/snack_bar.h"
#include "repos/user_repository.h"
#include "services/desktop_updater.h"
#include "utils/fire_and_forget.h"
#include "utils/url_launcher.h"

using namespace Qt::StringLiterals;

namespace dazz {

AppRoot::AppRoot(AppRootServices services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(u"appRoot"_s);
    setWindowTitle(u"DazzLoom"_s);
    // the root's objects in the order the views below rely on them
    m_services.locale->initialize();
    // Without a client m_remoteConfig stays null, which its accessor passes on and the destructor
    // checks for.
    if (m_services.remoteConfig) {
        m_remoteConfig = std::make_unique<RemoteConfigurationCubit>(*m_services.remoteConfig);
        fireAndForget(m_remoteConfig->init(), u"remote configuration"_s);
    }
    m_deepLinks = std::make_unique<DeepLinksCubit>(*m_services.deepLinks, *m_services.urlLauncher);
    fireAndForget(m_deepLinks->initialize(), u"deep link reception"_s);
    m_theme = std::make_unique<ThemeCubit>(*m_services.preferences);
    m_themeSwitch = std::make_unique<AppThemeSwitch>(
        *m_theme, m_services.systemScheme, m_services.applyTheme, *this);
    // Made before startUpdates() and readBundleInfoAtStartUp(), since both are built around this
    // one shared repository.
    m_bundleInfo = std::make_shared<BundleInfoRepository>(
        m_services.bundleInfoReader ? m_services.bundleInfoReader : readPlatformBundleInfo);
    m_bundleInfo->retrieveAppBundleInfo();
    // above the initial page, so they outlive sign-outs
    startUpdates();
    // Works on a copy that is then moved into the cubit, so m_services.startUp keeps its own
    // values.
    InitialCubitDependencies startUp = m_services.startUp;
    readBundleInfoAtStartUp(startUp, m_bundleInfo);
    m_initial = std::make_unique<InitialCubit>(std::move(startUp));
    // The pointers put in here are borrowed, so the theme, the deep links and startUpdates() have
    // to come first. The updates pointer is null when startUpdates() made nothing.
    SignedInEnvironment signedIn = m_services.signedIn;
    signedIn.deepLinks = m_deepLinks.get();
    signedIn.updates = m_update.get();
    signedIn.settings.theme = m_theme.get();
    m_page = new InitialPage(*m_initial,
                             *m_services.locale,
                             *m_services.users,
                             std::move(signedIn),
                             m_services.closeApplication,
                             this);
    auto *layout = new QVBoxLayout(this);
    // Without this the style's default margins would leave a border around the page.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    // whole-window overlays (popovers, the update prompts) and the window's messages stand
    // over every page
    auto *rootLayer = new OverlayLayer(this);
    new SnackBarHost(this);
    placeUpdatePrompts(*rootLayer);
    // Started last, when the page, the overlay layer and the prompts are in place to follow the
    // state machine.
    fireAndForget(m_initial->init(), u"start-up"_s);
}

AppRoot::~AppRoot()
{
    // the prompts' overlays and the page with its signed-in tree read the state holders below
    m_updatePrompts.reset();
    m_updatePromptLayer.reset();
    // Deleted by hand because QWidget removes its children only after this class's members are
    // gone; the page would then outlive the cubits it points to.
    delete m_page;
    // The switch was built on the theme cubit, so it goes before that cubit is closed.
    m_themeSwitch.reset();
    m_initial->close();
    m_theme->close();
    if (m_updatePolicy)
        m_updatePolicy->close();
    if (m_update)
        m_update->close();
    m_deepLinks->close();
    if (m_remoteConfig)
        m_remoteConfig->close();
}

// Leaves every update pointer null when there is no messenger. With one, the http client, clock
// and analytics are dereferenced unchecked, so they must be set as well, and m_bundleInfo must
// already exist.
void AppRoot::startUpdates()
{
    const AppRootUpdates &updates = m_services.updates;
    if (updates.messenger == nullptr)
        return;
    // asked anew at each request, so a call after a sign-in or sign-out carries the right user
    UserRepository *users = m_services.users;
    // Captures the repository pointer and not the root, so the function does not depend on the
    // root being alive. Signed out, it gives no id.
    const auto userId = [users]() -> std::optional<QString> {
        const auto &user = users->currentUser();
        if (!user)
            return std::nullopt;
        return user->uid;
    };
    m_updater = std::make_unique<DesktopUpdater>(*updates.messenger, updates.feedUrl);
    m_update = std::make_unique<DesktopUpdateCubit>(
        *m_updater, userId, *updates.analytics, *updates.clock);
    fireAndForget(m_update->start(), u"desktop update start"_s);
    m_updatePolicyClient = std::make_unique<DesktopUpdatePolicyClient>(
        *updates.http, *updates.clock, updates.policyUrl);
    m_updatePolicy = std::make_unique<DesktopUpdatePolicyCubit>(*m_updatePolicyClient,
                                                                *m_services.preferences,
                                                                *updates.clock,
                                                                loadedBundleVersion(m_bundleInfo),
                                                                updates.installId,
                                                                userId);
    fireAndForget(m_updatePolicy->start(), u"desktop update policy start"_s);
}

// Does nothing unless startUpdates() has made both cubits, so it has to run after it.
void AppRoot::placeUpdatePrompts(OverlayLayer &layer)
{
    if (!m_update || !m_updatePolicy)
        return;
    UrlLauncher *launcher = m_services.urlLauncher;
    const QUrl website(m_services.updates.websiteUrl);
    // The launcher and the address are captured by value; with no launcher or an invalid address
    // the callback does nothing.
    m_updatePromptLayer =
        std::make_unique<RootUpdatePromptLayer>(layer, *m_update, [launcher, website] {
            if (launcher && website.isValid())
                fireAndForget(launcher->openExternally(website), u"open website"_s);
        });
    // The prompts must be set before the timer fires, as its callback dereferences them. The root
    // is the timer's context object, so the callback is dropped if the root is destroyed first.
    m_updatePrompts = std::make_unique<DesktopUpdatePrompts>(
        *m_update, *m_updatePolicy, *m_updatePromptLayer, *m_services.updates.clock);
    // after the first frame, so a stored "required" covers a window that is already there
    QTimer::singleShot(0, this, [this] { m_updatePrompts->start(); });
}

} // namespace dazz
