/*
 * Builds the phone viewer for one kit from the desktop inspector's services, copying across what
 * both layouts use and adding factories for the tag row and the photos, colours and work-log
 * pages. The viewer calls the tag factory on each render and a page factory on a tap, passing the
 * kit as it is then. A factory left empty turns its feature off: the viewer skips the tag row, or
 * pushes a placeholder instead of the page.
 */
#include "mobile/viewer/project_viewer_entry.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "blocs/kit_tags_controller.h"
#include "desktop/kit_pane/kit_pane.h"
#include "desktop/projects/desktop_time_log_pane.h"
#include "desktop/tags/kit_tags.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "mobile/colours/project_colors_page.h"
#include "mobile/photos/progress_photos_page.h"
#include "mobile/shell/mobile_bars.h"
#include "mobile/viewer/project_viewer_page.h"
#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "services/feature_flags.h"
#include "services/person_tags_scope.h"
#include "services/photos/photo_outbox.h"
#include "utils/user_scope.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// The kit's work log: the desktop time tab under a phone app bar.
QWidget *workLogPage(const TimeLogPaneServices &services, LocaleService &locale, const Project &kit)
{
    auto *page = new QWidget;
    page->setObjectName(u"workLogsPage"_s);
    auto *bar = new MobileAppBar(false, page);
    bar->addBackButton();
    bar->setTitle(locale.localizations().timeLog());
    auto *scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the pane and, being widget-resizable, fits it to the
    // viewport's width.
    scroll->setWidget(new DesktopTimeLogPane(services, kit));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(scroll, 1);
    return page;
}

} // namespace

QWidget *mobileProjectViewerPage(UserScope &scope,
                                 LocaleService &locale,
                                 const ColorCodesService *colors,
                                 const Project &kit)
{
    const DesktopInspectorServices desktop = inspectorServicesFrom(scope, locale, colors);
    ProjectViewerServices services;
    services.projects = desktop.projects;
    services.timer = desktop.timer;
    services.flow = desktop.flow;
    services.locale = &locale;
    services.listenDefaultCurrency = desktop.listenDefaultCurrency;
    services.pictures = desktop.pictures;
    services.showInDrills = desktop.showInDrills;
    const FeatureFlagSource *flags =
        scope.isRegistered<FeatureFlags>() ? &scope.get<FeatureFlags>() : nullptr;
    services.flags = flags;
    // Captures the pointers one by one because `desktop` is a local that is gone when the factory
    // runs.
    if (TagsRepository *tags = desktop.tags; tags && desktop.personTags) {
        PersonTagsScope *person = desktop.personTags;
        ProjectsRepository *projects = desktop.projects;
        services.tagsRow = [tags, person, projects, &locale](const Project &shown) -> QWidget * {
            // Checked on each call, so switching tags on or off shows at the viewer's next render.
            // A kit without a document id gets no row either; the viewer skips a null.
            if (!person->tagsEnabled() || !shown.documentID())
                return nullptr;
            auto *row =
                new KitTagsButton(KitTagsButton::Look::Row, *tags, locale, [shown, projects, tags] {
                    // The controller is made when the button asks for it, from the copy of the kit
                    // this row was built with.
                    return KitTagsController::ofKit(
                        shown, *projects, *tags, AnalyticsManager::instance());
                });
            row->chips()->setTagIds(shown.tags());
            return row;
        };
    }
    if (scope.isRegistered<PhotoOutbox>()) {
        services.photosPage = [&scope, &locale](const Project &shown) -> QWidget * {
            return new ProgressPhotosPage(progressPhotosPageServicesFrom(scope, locale), shown);
        };
    }
    // Without colour codes the factory stays empty, so `*colors` is never reached with a null
    // pointer.
    if (colors) {
        services.colorsPage = [&scope, &locale, colors](const Project &shown) {
            return projectColorsPageWithController(scope, locale, *colors, shown);
        };
    }
    TimeLogPaneServices timeLog{desktop.projects, desktop.timer};
    timeLog.flags = flags;
    // `timeLog` is captured by value, since the local ends with this call; the objects its
    // pointers name must outlive the viewer.
    services.workLogPage = [timeLog, &locale](const Project &shown) {
        return workLogPage(timeLog, locale, shown);
    };
    return new ProjectViewerPage(std::move(services), kit);
}

} // namespace dazz
