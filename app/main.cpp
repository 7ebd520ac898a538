// The application module's entry point; the engine calls it once the module is loaded.

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "app_root.h"
#include "auth/auth_session_store.h"
#include "auth/rest_auth_client.h"
#include "blocs/deep_links_cubit.h"
#include "blocs/start_up_adapters.h"
#include "desktop/settings/export_opener.h"
#include "desktop/shell/desktop_pages.h"
#include "desktop/start_up/theme_seam.h"
#include "engine/module.h"
#include "l10n/locale_service.h"
#include "models/currency.h"
#include "module_start.h"
#include "repos/user_repository.h"
#include "services/analytics_manager.h"
#include "services/app_check_service.h"
#include "services/app_crash_reporter.h"
#include "services/collection_export/keep_awake.h"
#include "services/color_codes_service.h"
#include "services/desktop_access_service.h"
#include "services/desktop_update_policy_client.h"
#include "services/event_collector.h"
#include "services/host_deep_links.h"
#include "services/local_kit_symbols_store.h"
#include "services/photos/app_image_cache.h"
#include "services/photos/image_uploads_service.h"
#include "services/photos/temporary_pictures.h"
#include "services/platform_check_service.h"
#include "styles/icons.h"
#include "styles/system_color_scheme.h"
#include "sync/client_identity.h"
#include "sync/dazz_sync_connector.h"
#include "sync/sync_database_service.h"
#include "utils/app_config.h"
#include "utils/clock.h"
#include "utils/crash_reporter.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/http_client.h"
#include "utils/json_preferences_store.h"
#include "utils/logger.h"
#include "utils/remote_config_client.h"
#include "utils/service_registry.h"
#include "utils/url_launcher.h"
#include "widgets/photo_image_cache.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// A process-wide hook (default currency, analytics sink) that is taken back before the object
// behind it goes with the registry.
template <typename T>
class Installed final
{
public:
    Installed(std::shared_ptr<T> object, std::function<void()> uninstall)
        : m_object(std::move(object))
        , m_uninstall(std::move(uninstall))
    {}

    ~Installed() { m_uninstall(); }

    Installed(const Installed &) = delete;
    Installed &operator=(const Installed &) = delete;

    T &get() { return *m_object; }

    // Connections made with it end with the hook.
    QObject *context() { return &m_context; }

private:
    QObject m_context;
    std::shared_ptr<T> m_object;
    std::function<void()> m_uninstall;
};

// What the module shows sits under this widget. When the engine releases the view, the
// module's widgets go first, since pages hold references into the services, then the
// process-wide services, the last created first, on the UI thread while the process and Qt
// are still whole. Left to static destruction, the crash reporter's uninstall ran after the
// reporter slot it writes to was gone.
class ModuleRoot final : public QWidget
{
public:
    explicit ModuleRoot(QWidget &view)
        : QWidget(&view)
    {
        setObjectName(u"moduleRoot"_s);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    ~ModuleRoot() override
    {
        closeNetwork();
        finishWrites();
        while (!children().isEmpty())
            delete children().constFirst();
        serviceRegistry().reset();
    }

    ModuleRoot(const ModuleRoot &) = delete;
    ModuleRoot &operator=(const ModuleRoot &) = delete;

private:
    // Writes still on their way finish, and their awaiters resume, while all they return to
    // exists; otherwise the event loop that would resume them is gone.
    static void finishWrites()
    {
        ServiceRegistry &registry = serviceRegistry();
        if (!registry.isRegistered<PreferencesStore>())
            return;
        if (auto *store = dynamic_cast<JsonPreferencesStore *>(&registry.get<PreferencesStore>()))
            store->waitForWrites();
        QCoreApplication::sendPostedEvents();
    }

    // A request still on its way would leave the coroutine awaiting it suspended for good once
    // the network goes; ended first, each ends with its error while all it returns to exists,
    // and one that a finished write starts below fails at once.
    static void closeNetwork()
    {
        ServiceRegistry &registry = serviceRegistry();
        if (!registry.isRegistered<HttpClient>())
            return;
        if (auto *http = dynamic_cast<NetworkHttpClient *>(&registry.get<HttpClient>()))
            http->close();
    }
};

// The installed crash reporter with a network stack of its own, so that it can outlive every
// other service and report failures while they are released.
class CrashReporting final
{
public:
    CrashReporting(const QString &dsn, engine::BinaryMessenger *messenger)
        : m_http(m_network, systemClock())
        , m_reporter(std::make_shared<AppCrashReporter>(
              m_http, systemClock(), dsn, platformPackageInfo(), messenger))
    {
        m_reporter->start();
        setCrashReporter(m_reporter);
    }

    ~CrashReporting()
    {
        setCrashReporter(nullptr);
        // reports still on their way end while the reporter that counts them lives
        m_http.close();
    }

    CrashReporting(const CrashReporting &) = delete;
    CrashReporting &operator=(const CrashReporting &) = delete;

    AppCrashReporter &reporter() { return *m_reporter; }

private:
    QNetworkAccessManager m_network;
    NetworkHttpClient m_http;
    std::shared_ptr<AppCrashReporter> m_reporter;
};

AppLifecycleState lifecycleStateOf(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::Resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::Inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::Hidden;
    case Qt::ApplicationSuspended:
        break;
    }
    return AppLifecycleState::Paused;
}

QString appDataFolder()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/DazzLoom"_s;
    if (!QDir().mkpath(folder))
        throw Error(u"cannot create the application folder "_s + folder);
    return folder;
}

QString preferencesFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + u"/DazzLoom/preferences.json"_s;
}

// The process-wide services, in the order every later part relies on.
void setupLocator(ServiceRegistry &registry,
                  const AppConfig &config,
                  const QString &crashDsn,
                  engine::BinaryMessenger *messenger,
                  const QStringList &arguments)
{
    // first, so that every later failure is reported, and so released last
    registry.registerService(std::make_unique<CrashReporting>(crashDsn, messenger));
    AppCrashReporter &crash = registry.get<CrashReporting>().reporter();

    auto network = std::make_unique<QNetworkAccessManager>();
    auto http = std::make_unique<NetworkHttpClient>(*network, systemClock());
    registry.registerService(std::move(network));
    registry.registerService<HttpClient>(std::move(http));
    HttpClient &httpClient = registry.get<HttpClient>();

    auto platform = std::make_unique<PlatformCheckService>();
    registry.registerService(std::make_unique<ColorCodesService>());
    registry.registerService<PreferencesStore>(
        std::make_unique<JsonPreferencesStore>(preferencesFilePath()));
    registry.registerService(
        std::make_unique<DazzSharedPreferences>(registry.get<PreferencesStore>(), systemClock()));
    DazzSharedPreferences &preferences = registry.get<DazzSharedPreferences>();
    setDefaultCurrencyCodeSource([&preferences] { return preferences.selectedCurrency(); });
    registry.registerService(std::make_unique<Installed<DefaultCurrencyCodeSource>>(
        nullptr, [] { setDefaultCurrencyCodeSource({}); }));
    registry.registerService(std::move(platform));
    registry.registerService(
        std::make_unique<LocaleService>([&preferences] { return preferences.selectedLanguage(); }));
    registry.get<LocaleService>().install();

    registry.registerService(
        std::make_unique<AuthSessionStore>(AuthSessionStore::defaultFilePath()));
    registry.registerService<AuthClient>(
        std::make_unique<RestAuthClient>(RestAuthSettings::from(config),
                                         httpClient,
                                         systemClock(),
                                         registry.get<AuthSessionStore>()));
    AuthClient &auth = registry.get<AuthClient>();
    registry.registerService<AccountEventSink>(std::make_unique<AnalyticsAccountEvents>(
        AnalyticsManager::instance(),
        [&crash](const QString &uid) { crash.setUserIdentifier(uid); }));
    registry.registerService(std::make_unique<UserRepository>(
        auth, httpClient, config.backendUrl(), registry.get<AccountEventSink>()));

    registry.registerService(std::make_unique<ImageUploadsService>(
        httpClient,
        photoTokenSource(auth),
        [] { return clientHeaders(); },
        systemClock(),
        config.backendUrl(),
        AnalyticsManager::instance()));

    // one picture cache for every screen; the decoded pictures go before the files
    registry.registerService(std::make_unique<AppImageCacheManager>(
        httpClient, systemClock(), ImageCacheSettings::standard()));
    AppImageCacheManager::setInstance(&registry.get<AppImageCacheManager>());
    registry.registerService(std::make_unique<PhotoImageCache>(registry.get<AppImageCacheManager>(),
                                                               config.photoHost()));
    PhotoImageCache::setInstance(&registry.get<PhotoImageCache>());
    removeOldTemporaryPictures(QDir::tempPath(), std::chrono::system_clock::now());

    registry.registerService(std::make_unique<DesktopAccessService>(
        httpClient, systemClock(), config.backendUrl(), auth));
    registry.registerService<DesktopAccessAllowances>(
        std::make_unique<PreferencesAccessAllowances>(preferences));
    registry.registerService(
        std::make_unique<AppCheckService>(registry.get<PlatformCheckService>()));

    const SyncConnectorSettings syncSettings{config.backendUrl(), config.backendUrl()};
    registry.registerService(std::make_unique<SyncDatabaseService>(
        appDataFolder,
        [syncSettings, &auth, &httpClient](const QString &userId) {
            return std::make_shared<DazzSyncConnector>(
                userId,
                syncSettings,
                auth,
                httpClient,
                clientIdentity(),
                [](const QString &error, const QString &stackTrace, const QString &reason) {
                    crashReporter()->recordError(error, stackTrace, reason);
                });
        },
        systemClock()));
    registry.registerService<KitSymbolsStore>(std::make_unique<LocalKitSymbolsStore>(
        appDataFolder, [](const QString &error, const QString &reason) {
            crashReporter()->recordError(error, QString(), reason);
        }));

    // the adapters the start-up state machine works through
    registry.registerService(
        std::make_unique<UserRepositoryAccount>(registry.get<UserRepository>()));
    registry.registerService(
        std::make_unique<SyncDatabaseStartUp>(registry.get<SyncDatabaseService>(), appDataFolder));
    registry.registerService(std::make_unique<DesktopAccessStartUpGate>(
        registry.get<DesktopAccessService>(), registry.get<DesktopAccessAllowances>()));
    if (messenger)
        registry.registerService<DeepLinkSource>(
            std::make_unique<HostDeepLinks>(*messenger, arguments));
    else
        registry.registerService<DeepLinkSource>(std::make_unique<ArgumentDeepLinks>(arguments));
    registry.registerService(std::make_unique<RemoteConfigClient>(
        httpClient, config.remoteConfigUrl(), registry.get<PreferencesStore>(), systemClock()));
}

// The app's analytics uploader as the sink of every event; needs the loaded preferences.
void startEventCollector(ServiceRegistry &registry, const AppConfig &config)
{
    AuthTokenSource *tokens = &registry.get<AuthClient>();
    EventCollector::Providers providers;
    providers.idToken = [tokens] { return signedInIdToken(tokens); };
    auto collector = std::make_shared<EventCollector>(registry.get<HttpClient>(),
                                                      config.eventCollectorUrl(),
                                                      registry.get<PreferencesStore>(),
                                                      systemClock(),
                                                      std::move(providers));
    AnalyticsManager &analytics = AnalyticsManager::instance();
    analytics.setSink(*collector);
    auto installed = std::make_unique<Installed<EventCollector>>(
        collector, [&analytics] { analytics.setSink(tracingAnalyticsSink()); });
    EventCollector *events = collector.get();
    QObject *context = installed->context();
    registry.registerService(std::move(installed));
    QObject::connect(qGuiApp,
                     &QGuiApplication::applicationStateChanged,
                     context,
                     [events](Qt::ApplicationState state) {
                         events->onLifecycleChanged(lifecycleStateOf(state));
                     });
    QObject::connect(qGuiApp, &QCoreApplication::aboutToQuit, context, [events] {
        events->onLifecycleChanged(AppLifecycleState::Detached);
    });
    analytics.startCollector();
}

QCoro::Task<> waitForStartUpData(ColorCodesService *colors)
{
    co_await colors->colorsFuture();
}

AppRootUpdates updateServices(ServiceRegistry &registry,
                              const AppConfig &config,
                              engine::BinaryMessenger *messenger)
{
    AppRootUpdates updates;
    updates.messenger = messenger;
    updates.feedUrl = config.updateFeedUrl();
    updates.policyUrl = desktopUpdatePolicyUrl(config.backendUrl());
    updates.http = &registry.get<HttpClient>();
    updates.clock = &systemClock();
    updates.analytics = &AnalyticsManager::instance();
    PreferencesStore *store = &registry.get<PreferencesStore>();
    updates.installId = [store] { return EventCollector::storedDeviceId(*store); };
    updates.websiteUrl = config.websiteUrl();
    return updates;
}

AppRootServices
rootServices(ServiceRegistry &registry, const AppConfig &config, engine::BinaryMessenger *messenger)
{
    DazzSharedPreferences &preferences = registry.get<DazzSharedPreferences>();
    AppRootServices services;
    services.preferences = &preferences;
    services.locale = &registry.get<LocaleService>();
    services.users = &registry.get<UserRepository>();
    services.remoteConfig = &registry.get<RemoteConfigClient>();
    services.startUp.account = &registry.get<UserRepositoryAccount>();
    services.startUp.database = &registry.get<SyncDatabaseStartUp>();
    services.startUp.access = &registry.get<DesktopAccessStartUpGate>();
    services.startUp.preferences = &preferences;
    services.startUp.analytics = &AnalyticsManager::instance();
    services.startUp.clock = &systemClock();
    ColorCodesService *colors = &registry.get<ColorCodesService>();
    services.startUp.waitForStartUpData = [colors] { return waitForStartUpData(colors); };

    SyncDatabaseService *databases = &registry.get<SyncDatabaseService>();
    services.signedIn.database = [databases] { return databases->database(); };
    services.signedIn.preferences = &preferences;
    services.signedIn.clock = &systemClock();
    services.signedIn.photoUploads = &registry.get<ImageUploadsService>();
    services.signedIn.dataFolder = appDataFolder();
    services.signedIn.colors = &registry.get<ColorCodesService>();
    services.signedIn.canvasSizesAnalytics = &AnalyticsManager::instance();
    HttpClient *http = &registry.get<HttpClient>();
    const QString flagsUrl = config.featureFlagsUrl();
    const QString flagsKey = config.featureFlagsClientKey();
    services.signedIn.featureFlags = [http, flagsUrl, flagsKey, &preferences] {
        FeatureFlagsEnvironment environment;
        environment.http = http;
        environment.apiHost = flagsUrl;
        environment.clientKey = flagsKey;
        const PackageInfo package = platformPackageInfo();
        environment.versionName = package.version;
        environment.buildNumber = package.buildNumber;
        environment.chosenLanguage = preferences.selectedLanguage();
        environment.systemLanguage = QLocale::system().name().section(u'_', 0, 0);
        environment.experimentViewed = [](const QString &experiment, const QString &variation) {
            AnalyticsManager::instance().experimentViewed(experiment, variation);
        };
        return environment;
    };
    services.signedIn.desktop = defaultDesktopRegistry();
    SettingsServices &settings = services.signedIn.settings;
    settings.preferences = &preferences;
    settings.urlLauncher = &systemUrlLauncher();
    settings.supportEmail = config.supportEmail();
    settings.socialPageAppUrl = config.socialPageAppUrl();
    settings.socialPageUrl = config.socialPageUrl();
    ExportPageServices exportServices;
    exportServices.keepAwake = keepDisplayAwake;
    settings.exportOpenerFor = exportOpenerFor(registry.get<LocaleService>(), exportServices);
    settings.packageInfo = readPlatformPackageInfo;
    services.deepLinks = &registry.get<DeepLinkSource>();
    services.urlLauncher = &systemUrlLauncher();
    services.applyTheme = [](bool dark) {
        if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
            applyAppTheme(*application, dark);
    };
    // read before the first theme replaces the platform's palette
    registry.registerService(
        std::make_unique<SystemColorScheme>(platformColorSchemeSource(), systemPrefersDark()));
    services.systemScheme = &registry.get<SystemColorScheme>();
    services.updates = updateServices(registry, config, messenger);
    return services;
}

QCoro::Task<> prepareAndShow(QPointer<QWidget> view,
                             engine::BinaryMessenger *messenger,
                             QStringList arguments,
                             SignedInLayout layout)
{
    const AppConfig config = AppConfig::load();
    // the host's setting, so that the module and the native reporter report to one project
    const QString crashDsn = co_await hostCrashDsn(messenger);
    if (!view)
        co_return;
    ServiceRegistry &registry = serviceRegistry();
    registry.registerService(std::make_unique<AppConfig>(config));
    setupLocator(registry, config, crashDsn, messenger, arguments);
    // completes at once on the desktop
    co_await registry.get<AppCheckService>().activate();
    if (!view)
        co_return;

    DazzSharedPreferences &preferences = registry.get<DazzSharedPreferences>();
    // a window closed meanwhile has released the services
    co_await preferences.initialize();
    if (!view)
        co_return;
    // before the start-up stores the first launch time: a fresh installation starts with the
    // system theme, one that predates the setting keeps the light one
    co_await preferences.saveDefaultThemeIfUnset();
    if (!view)
        co_return;
    startEventCollector(registry, config);
    AppRootServices services = rootServices(registry, config, messenger);
    if (layout)
        layout(services.signedIn);
    // the host runs its own message loop and ends when its window closes; quit() would wait
    // for an exec() that never runs, so "Press back again to exit" did not exit
    services.closeApplication = [view] {
        if (view)
            view->window()->close();
    };
    auto *root = new AppRoot(std::move(services), view);
    view->layout()->addWidget(root);
    root->show();
}

// Without this a failure before the root view leaves a blank window.
void showFatalMessage(QWidget &view, const QString &failure)
{
    auto *message = new QLabel(&view);
    message->setObjectName(u"fatalMessage"_s);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setText(u"DazzLoom could not start.\n\n"_s + failure);
    view.layout()->addWidget(message);
    message->show();
}

QCoro::Task<> startModule(QPointer<QWidget> view,
                          engine::BinaryMessenger *messenger,
                          QStringList arguments,
                          SignedInLayout layout)
{
    QString failure;
    try {
        co_await prepareAndShow(view, messenger, std::move(arguments), std::move(layout));
    } catch (const std::exception &e) {
        failure = describeException(e);
    }
    if (failure.isEmpty())
        co_return;
    logger().error(u"start-up failed before the first screen: "_s + failure);
    if (view)
        showFatalMessage(*view, failure);
}

} // namespace

void startAppModule(QWidget &view,
                    engine::BinaryMessenger *messenger,
                    const std::string &assetsPath,
                    QStringList arguments,
                    SignedInLayout layout)
{
    // first, so "app_ready" measures the whole start
    AnalyticsManager::instance().startStopwatch();
    forwardQtMessagesToLogger();
    // the icon font and any bundled text fonts, before the first screen measures text
    loadBundledFonts(QString::fromStdString(assetsPath) + QStringLiteral("/fonts"));
    auto *layoutOfView = new QVBoxLayout(&view);
    layoutOfView->setContentsMargins(0, 0, 0, 0);
    auto *root = new ModuleRoot(view);
    layoutOfView->addWidget(root);
    fireAndForget(
        startModule(QPointer<QWidget>(root), messenger, std::move(arguments), std::move(layout)),
        QStringLiteral("module start-up"));
}

} // namespace dazz

extern "C" DAZZ_MODULE_EXPORT void dazzModuleMain(dazz::engine::ModuleContext &context)
{
    QStringList arguments;
    for (const std::string &argument : context.arguments)
        arguments.append(QString::fromStdString(argument));
    dazz::startAppModule(
        context.view, &context.messenger, context.assetsPath, std::move(arguments));
}
