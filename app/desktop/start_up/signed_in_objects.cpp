/*
 * Lists how each object of a signed-in user is made and released. The factories run on first use
 * and fetch what they need from the same scope, so the calls to get set the order of creation and,
 * reversed, of release. ProjectsBloc, for one, brings in KitListSource, which brings in
 * ProjectsRepository; at the end the bloc closes first and the repository goes last. Some entries
 * exist only if the environment has the service behind them.
 */
#include "desktop/start_up/signed_in_objects.h"

#include "blocs/desktop_selection_cubit.h"
#include "blocs/projects_bloc.h"
#include "blocs/repository_kit_list_source.h"
#include "blocs/running_timer_cubit.h"
#include "blocs/shared_list_preferences.h"
#include "blocs/start_up_adapters.h"
#include "desktop/shell/desktop_projects_flow.h"
#include "repos/custom_colors_repository.h"
#include "repos/drills_stock_repository.h"
#include "repos/projects_repository_powersync.h"
#include "repos/tags_repository_powersync.h"
#include "services/account_preferences.h"
#include "services/analytics_manager.h"
#include "services/canvas_sizes/canvas_picture.h"
#include "services/canvas_sizes/dmc_color_set.h"
#include "services/collection_export/collection_export_service.h"
#include "services/person_tags.h"
#include "services/person_tags_scope.h"
#include "services/photos/editor_photo_service.h"
#include "services/photos/photo_outbox.h"
#include "utils/crash_reporter.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
void logReleased(const QString &name)
{
    logger().info(u"signed-in tree released "_s + name);
}

// The lambdas capture `env` by value, so they can run after the caller's environment is gone; what
// its pointers point to must still outlive the scope. A factory that needs another object should
// get it from the scope rather than capture it, or the release order no longer covers it.
void registerSignedInObjects(UserScope &scope, const SignedInEnvironment &env)
{
    // Each object finds what it needs in the scope, which makes those first and so releases
    // them after it: the state holders go before the repositories they read.
    registerPerUser<ProjectsRepository>(
        scope,
        u"ProjectsRepository"_s,
        [env](UserScope &) {
            // The database is asked for when the repository is first used, not at registration, so
            // it has to be open by then.
            return std::make_unique<PowerSyncProjectsRepository>(env.database());
        },
        [](ProjectsRepository &repository) { repository.dispose(); });
    registerPerUser<CustomColorsRepository>(
        scope,
        u"CustomColorsRepository"_s,
        [env](UserScope &s) {
            return std::make_unique<PowerSyncCustomColorsRepository>(
                s.userId(), env.database(), [](const QString &error, const QString &reason) {
                    crashReporter()->recordError(error, QString(), reason);
                });
        },
        [](CustomColorsRepository &repository) { repository.dispose(); });
    registerPerUser<DrillsStockRepository>(
        scope,
        u"DrillsStockRepository"_s,
        [env](UserScope &) {
            return std::make_unique<PowerSyncDrillsStockRepository>(env.database());
        },
        [](DrillsStockRepository &repository) { repository.dispose(); });
    registerPerUser<AccountPreferences>(
        scope,
        u"AccountPreferences"_s,
        [env](UserScope &s) {
            auto preferences = std::make_unique<AccountPreferences>(
                env.database(), *env.preferences, s.userId(), *env.clock);
            // Initialized inside the factory, so whoever gets the preferences from the scope has
            // them ready. The signed-in tree gets them right after registration, ahead of the
            // pages.
            preferences->initialize();
            return preferences;
        },
        [](AccountPreferences &preferences) { preferences.dispose(); });
    // The flags' environment is asked for at first use; an empty env.featureFlags would throw
    // std::bad_function_call there.
    registerPerUser<FeatureFlags>(
        scope,
        u"FeatureFlags"_s,
        [env](UserScope &s) { return FeatureFlags::start(false, s.userId(), env.featureFlags()); },
        [](FeatureFlags &flags) { flags.dispose(); });
    registerPerUser<TagsRepository>(
        scope,
        u"TagsRepository"_s,
        [env](UserScope &) { return std::make_unique<PowerSyncTagsRepository>(env.database()); },
        [](TagsRepository &repository) { repository.dispose(); });
    // Registered under the interface that ProjectsBloc asks for, not under the class made here. It
    // keeps plain pointers to the repository and the flags, which stay valid because the scope
    // makes both first.
    registerPerUser<PersonTagsView>(scope, u"PersonTags"_s, [](UserScope &s) {
        return std::make_unique<PersonTags>(&s.get<TagsRepository>(), &s.get<FeatureFlags>());
    });
    registerPerUser<PersonTagsScope>(
        scope,
        u"PersonTagsScope"_s,
        [](UserScope &s) {
            return std::make_unique<PersonTagsScope>(&s.get<TagsRepository>(),
                                                     &s.get<FeatureFlags>());
        },
        [](PersonTagsScope &tags) { tags.dispose(); });
    registerPerUser<ListPreferences>(scope, u"ListPreferences"_s, [env](UserScope &) {
        return std::make_unique<SharedListPreferences>(*env.preferences);
    });
    // closing the kit list disposes this source
    registerPerUser<KitListSource>(scope, u"KitListSource"_s, [](UserScope &s) {
        return std::make_unique<RepositoryKitListSource>(s.get<ProjectsRepository>());
    });
    registerPerUser<ProjectsBloc>(
        scope,
        u"ProjectsBloc"_s,
        [](UserScope &s) {
            auto bloc = std::make_unique<ProjectsBloc>(
                s.get<KitListSource>(), s.get<PersonTagsView>(), s.get<ListPreferences>());
            // The watch starts with the first get of the bloc; registering it starts nothing.
            bloc->watchAllStarted();
            return bloc;
        },
        [](ProjectsBloc &bloc) { bloc.close(); });
    registerPerUser<RunningTimerCubit>(
        scope,
        u"RunningTimerCubit"_s,
        [env](UserScope &s) {
            return std::make_unique<RunningTimerCubit>(
                *env.preferences, s.get<ProjectsRepository>(), *env.clock, s.userId());
        },
        [](RunningTimerCubit &timer) { timer.close(); });
    // Without a photo service neither of the two is registered, so code that can run without one
    // must ask isRegistered before get, as the signed-in tree does. They share the condition
    // because the editor's service needs the outbox.
    if (env.photoUploads) {
        registerPerUser<PhotoOutbox>(scope, u"PhotoOutbox"_s, [env](UserScope &s) {
            // The folder depends on the user's id as well as the data folder, which ties the
            // outbox to this user.
            auto outbox =
                std::make_unique<PhotoOutbox>(PhotoOutbox::folderFor(env.dataFolder, s.userId()),
                                              *env.photoUploads,
                                              s.get<ProjectsRepository>(),
                                              AnalyticsManager::instance(),
                                              *env.clock);
            outbox->resume(); // what an earlier session left goes first
            return outbox;
        });
        // the kit editor's covers: uploaded at once, else left with the outbox
        registerPerUser<EditorPhotoService>(scope, u"EditorPhotoService"_s, [env](UserScope &s) {
            return std::make_unique<OutboxEditorPhotoService>(*env.photoUploads,
                                                              s.get<PhotoOutbox>());
        });
    }
    // what a canvas sizes screen starts a controller from; the screen adds whether it is mounted
    registerPerUser<CanvasSizesSources>(scope, u"CanvasSizesSources"_s, [env](UserScope &s) {
        auto sources = std::make_unique<CanvasSizesSources>();
        // left empty without catalogues, so that starting fails with a clear error
        if (ColorCodesService *colors = env.colors)
            sources->colorSet = [colors] { return dmcColorSet(*colors); };
        // A plain pointer is enough: getting the repository here makes it before the sources, so
        // it is released after them.
        const ProjectsRepository *kits = &s.get<ProjectsRepository>();
        // Reads both lists at each call, so a controller started later gets the kits as they are
        // then. Three project kits and two wishlist kits give five entries, projects first; a kit
        // found in both lists would appear twice.
        sources->kits = [kits] {
            QList<CanvasKit> all;
            // Goes over the addresses of the two lists, which avoids copying them into the
            // initializer list.
            for (const QList<Project> *list : {&kits->projectItems(), &kits->wishlistItems()}) {
                for (const Project &kit : *list)
                    all.append(canvasKitOf(kit));
            }
            return all;
        };
        sources->analytics = env.canvasSizesAnalytics;
        return sources;
    });
    registerPerUser<DesktopSelectionCubit>(
        scope,
        u"DesktopSelectionCubit"_s,
        [](UserScope &) { return std::make_unique<DesktopSelectionCubit>(); },
        [](DesktopSelectionCubit &selection) { selection.close(); });
    // Registered only with the colour catalogues, since the factory dereferences them.
    // CanvasSizesSources is registered either way and merely lacks its colour set.
    if (env.colors) {
        registerPerUser<CollectionExportService>(
            scope, u"CollectionExportService"_s, [env](UserScope &s) {
                CollectionExportOptions options;
                options.clock = env.clock;
                options.reportUnreadable = [](const QString &problem) {
                    crashReporter()->recordError(problem, QString(), u"export custom colours"_s);
                };
                return std::make_unique<CollectionExportService>(
                    s.userId(), env.database(), *env.colors, std::move(options));
            });
    }
    registerPerUser<SettingsServices>(scope, u"SettingsServices"_s, [env](UserScope &) {
        // Starts from a copy of the caller's settings. The users and the actions replace whatever
        // it held, even with null, while the analytics only fill a gap: a value already in the
        // settings wins.
        auto settings = std::make_unique<SettingsServices>(env.settings);
        settings->users = env.users;
        settings->actions = env.actions;
        if (!settings->analytics)
            settings->analytics = env.analytics;
        return settings;
    });
    registerPerUser<ProjectsFlow>(
        scope, u"ProjectsFlow"_s, [env](UserScope &s) -> std::unique_ptr<ProjectsFlow> {
            // A flow supplied by the environment is returned as it is; the editor and the
            // leftovers offer below apply to the desktop flow alone. The return type is spelled
            // out because the two returns have different pointer types.
            if (env.projectsFlow)
                return env.projectsFlow(s);
            auto flow = std::make_unique<DesktopProjectsFlow>(
                s,
                s.get<DesktopSelectionCubit>(),
                env.analytics ? *env.analytics : AnalyticsManager::instance(),
                env.desktop.projectEditor);
            if (const DesktopLeftoversOffer offer = env.desktop.leftoversOffer) {
                // A pointer, because capturing the reference by value would copy the scope. The
                // flow belongs to this scope, so the pointer holds for as long as the flow does.
                UserScope *owner = &s;
                flow->setLeftoversOffer([offer, owner](QWidget *navigator, const Project &kit) {
                    offer(navigator, *owner, kit);
                });
            }
            return flow;
        });
}

} // namespace dazz
