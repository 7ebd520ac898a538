/*
 * Moves the phone navigator between kit pages: it builds the editor, viewer and filters pages with
 * the MobileFlowPages functions and pushes them on the navigator found above the calling widget.
 * When the editor ends, onEditorFinished turns its result into pops or a replacement of the top
 * page. The filters page is a round trip: openFilters pushes it with an outcome attached and
 * waits, onFiltersClosed or the page's destruction finishes that outcome, and changeListFilters
 * passes the answer to the bloc.
 */
#include "mobile/flow/mobile_projects_flow.h"

#include <QLabel>
#include <QVBoxLayout>

#include "blocs/projects_bloc.h"
#include "desktop/leftovers/leftovers_flow.h"
#include "mobile/shell/mobile_navigator.h"
#include "mobile/shell/mobile_overlays.h"
#include "overlays/overlay_route.h"
#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Name of the dynamic property that ties a filters page to its waiting openFilters call, so the
// flow keeps no list of open pages.
const char *const kFiltersOutcome = "filtersOutcome";

// Gives null for a null caller and for one that is no widget; the methods here then do nothing.
MobileNavigator *navigatorOf(QObject *caller)
{
    auto *widget = qobject_cast<QWidget *>(caller);
    return widget ? MobileNavigator::of(widget) : nullptr;
}

} // namespace

MobileProjectsFlow::MobileProjectsFlow(UserScope &scope,
                                       ProjectsRepository &projects,
                                       AnalyticsManager &analytics,
                                       LocaleService &locale,
                                       MobileFlowPages pages)
    : m_scope(scope)
    , m_projects(projects)
    , m_analytics(analytics)
    , m_locale(locale)
    , m_pages(std::move(pages))
{}

MobileProjectsFlow::~MobileProjectsFlow() = default;

QString MobileProjectsFlow::viewerRouteName(const Project &project)
{
    return project.isWishList() ? u"WishList Item Viewer Page"_s : u"Project Viewer Page"_s;
}

// Nothing is awaited and a QCoro::Task starts at once, so the page has been pushed by the time the
// call returns.
QCoro::Task<> MobileProjectsFlow::createProject(QPointer<QObject> caller,
                                                bool isWishList,
                                                QString origin,
                                                std::optional<QString> cover)
{
    MobileNavigator *navigator = caller ? navigatorOf(caller) : nullptr;
    auto *shown = qobject_cast<QWidget *>(caller.data());
    // a screen that is no longer shown opens nothing and counts nothing
    if (!navigator || !shown || !shown->isVisible())
        co_return;
    // A wish-list item, or a kit that comes with a cover, is not a first kit even when
    // projectItems() is empty. Worked out here because `cover` is moved into the request below.
    const bool firstKit = !isWishList && !cover && m_projects.projectItems().isEmpty();
    m_analytics.addFormOpened(origin, isWishList, firstKit);
    if (!m_pages.editor) {
        logger().warning(u"no kit editor to open"_s);
        co_return;
    }
    const MobileEditorRequest request{std::nullopt, isWishList, std::move(cover), firstKit};
    navigator->push(m_pages.editor(m_scope, request),
                    isWishList ? u"WishList Item Adder"_s : u"Project Editor"_s);
}

// Does nothing without an editor function, the same condition that canEdit() reports.
void MobileProjectsFlow::editProject(QObject *caller, const Project &project)
{
    MobileNavigator *navigator = navigatorOf(caller);
    if (!navigator || !m_pages.editor)
        return;
    const MobileEditorRequest request{project, project.isWishList(), std::nullopt, false};
    // Wish-list items are edited under this route name too; only createProject has a separate one
    // for them.
    navigator->push(m_pages.editor(m_scope, request), u"Project Editor"_s);
}

// Without a viewer function the page is a plain label with the project's name, blank if it has
// none, so callers get a page to push in either case. It has no parent until the navigator takes
// it.
QWidget *MobileProjectsFlow::viewerPage(const Project &project)
{
    if (m_pages.viewer)
        return m_pages.viewer(m_scope, project);
    auto *page = new QLabel(project.projectName().value_or(QString()));
    page->setAlignment(Qt::AlignCenter);
    return page;
}

void MobileProjectsFlow::openProject(QObject *caller, const Project &project)
{
    if (MobileNavigator *navigator = navigatorOf(caller))
        navigator->push(viewerPage(project), viewerRouteName(project));
}

// The editor is expected to be the top page, since the pops take whatever is on top. The navigator
// is looked up first because the editor may be gone after a pop.
void MobileProjectsFlow::onEditorFinished(QObject *editor, const ProjectEditorResult &result)
{
    MobileNavigator *navigator = navigatorOf(editor);
    if (!navigator)
        return;
    std::visit(
        [this, navigator](const auto &r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, ProjectEditorCancelled>) {
                navigator->pop();
            } else if constexpr (std::is_same_v<R, ProjectEditorUpdated>) {
                navigator->pop();
                // After a move between lists the pages under the editor go as well, down to the
                // root route.
                if (r.movedBetweenLists)
                    navigator->popUntil(MobileNavigator::rootRoute());
                // Comes after the pops, so that the offer lies over the page the user ends up on.
                if (r.offerLeftoversFor)
                    offerLeftovers(navigator, *r.offerLeftoversFor);
            } else if constexpr (std::is_same_v<R, ProjectEditorInserted>) {
                // the user lands on the new kit's page
                navigator->replaceTop(viewerPage(r.project), viewerRouteName(r.project));
            } else {
                // the editor and the viewer of the deleted kit below it
                navigator->pop();
                navigator->pop();
            }
        },
        result);
}

void MobileProjectsFlow::offerLeftovers(QWidget *navigator, const Project &kit)
{
    // the plain offer: the leftovers page full-screen over the phone navigator
    startLeftoversOffer(
        navigator, kit, m_scope, m_locale, m_analytics, [](QWidget *over, QWidget *page) {
            openMobileFullScreenDialog(over, page, u"Add Leftovers"_s);
        });
}

QCoro::Task<FilterSelectionsPtr> MobileProjectsFlow::openFilters(QPointer<QWidget> caller,
                                                                 FilterSelectionsPtr inForce,
                                                                 QList<Project> kits)
{
    MobileNavigator *navigator = caller ? MobileNavigator::of(caller) : nullptr;
    if (!navigator || !m_pages.filters)
        co_return FilterSelectionsPtr();
    QWidget *page = m_pages.filters(m_scope, std::move(inForce), kits);
    // ended by onFiltersClosed, or with none when the page goes otherwise (the back action)
    auto outcome = std::make_shared<RouteOutcome>();
    page->setProperty(kFiltersOutcome, QVariant::fromValue(outcome));
    // The lambda holds its own share of the outcome, so it does not depend on the dying page's
    // property. isDone() keeps a page already closed through onFiltersClosed from finishing it
    // twice. The empty QVariant set here reads back below as a null FilterSelectionsPtr.
    QObject::connect(page, &QObject::destroyed, page, [outcome] {
        if (!outcome->isDone())
            outcome->finish({});
    });
    navigator->push(page, u"Filters"_s, PageTransition::SlideUp);
    RouteOutcome::Awaiter awaiter{outcome};
    const QVariant value = co_await awaiter;
    co_return value.value<FilterSelectionsPtr>();
}

void MobileProjectsFlow::onFiltersClosed(QWidget *page, FilterSelectionsPtr result)
{
    // A page without the property yields a null pointer here, and then there is nothing to finish.
    const auto outcome = page->property(kFiltersOutcome).value<std::shared_ptr<RouteOutcome>>();
    // Must come before the pop: if the page were destroyed first, its destroyed handler would
    // finish the outcome with none and the result would be lost.
    if (outcome && !outcome->isDone())
        outcome->finish(QVariant::fromValue(std::move(result)));
    // Pops only while this page is on top, so a late or repeated close cannot remove some other
    // page.
    if (MobileNavigator *navigator = MobileNavigator::of(page);
        navigator && navigator->topPage() == navigator->pageOf(page))
        navigator->pop();
}

QCoro::Task<> MobileProjectsFlow::changeListFilters(QPointer<QWidget> caller, ProjectsBloc *bloc)
{
    // Stays null, meaning no filters, while the bloc's state is anything but ProjectsAvailable.
    FilterSelectionsPtr inForce;
    if (const auto *available = std::get_if<ProjectsAvailable>(&bloc->state()))
        inForce = available->filtersApplied;
    FilterSelectionsPtr result = co_await openFilters(caller, inForce, m_projects.projectItems());
    // Selections that apply no filter become null, so the bloc sees a single form of "none". The
    // back action gives null too and is passed on in the same way.
    if (result && result->numberOfAppliedFilters() == 0)
        result = nullptr;
    // the page goes before the signed-in objects, so a live caller means a live list
    if (caller)
        bloc->onFiltersApplied(std::move(result));
}

} // namespace dazz
