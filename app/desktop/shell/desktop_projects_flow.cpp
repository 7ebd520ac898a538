/*
 * Turns requests to create, edit or open a kit into a dialog on the overlay layer nearest the
 * caller, or into a change of the shared selection. Creating and editing meet in showEditor, which
 * has the injected factory build the editor widget. The editor later reports to onEditorFinished,
 * which closes the dialog first and then brings the selection in line with the result. No pointer
 * to the open editor is kept: its route is found again from the widget that reports.
 */
#include "desktop/shell/desktop_projects_flow.h"

#include <QFrame>

#include "blocs/desktop_selection_cubit.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "services/analytics_manager.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// The layer over the navigator that shows `caller`; null once the caller left the window.
OverlayLayer *layerOf(QObject *caller)
{
    // The cast yields null for a null caller and for an object that is not a widget, so both end
    // as "no layer".
    auto *widget = qobject_cast<QWidget *>(caller);
    return widget ? OverlayLayer::nearest(widget) : nullptr;
}

} // namespace

DesktopProjectsFlow::DesktopProjectsFlow(UserScope &scope,
                                         DesktopSelectionCubit &selection,
                                         AnalyticsManager &analytics,
                                         DesktopProjectEditorFactory editor)
    : m_scope(scope)
    , m_selection(selection)
    , m_analytics(analytics)
    , m_editor(std::move(editor))
{}

// The parameters come by value because a coroutine keeps its own copies in its frame; the QPointer
// reads null once the caller is destroyed.
QCoro::Task<> DesktopProjectsFlow::createProject(QPointer<QObject> caller,
                                                 bool isWishList,
                                                 QString origin,
                                                 std::optional<QString> cover)
{
    // a view that went away opens nothing and counts nothing
    if (!caller || !layerOf(caller))
        co_return;
    m_analytics.addFormOpened(origin, isWishList, false);
    showEditor(qobject_cast<QWidget *>(caller.data()),
               DesktopEditorRequest{std::nullopt, isWishList, std::move(cover)});
}

void DesktopProjectsFlow::editProject(QObject *caller, const Project &project)
{
    // The kit's own wishlist flag goes into the request, since showEditor picks the dialog's name
    // from it.
    showEditor(qobject_cast<QWidget *>(caller),
               DesktopEditorRequest{project, project.isWishList(), std::nullopt});
}

void DesktopProjectsFlow::showEditor(QWidget *caller, DesktopEditorRequest request)
{
    OverlayLayer *layer = caller ? OverlayLayer::nearest(caller) : nullptr;
    if (!layer)
        return;
    // The layer and the factory are both checked before the editor is built, so no widget is
    // created without a dialog to hold it.
    if (!m_editor) {
        logger().warning(u"no kit editor to open"_s);
        return;
    }
    const QString name = request.isWishList ? u"WishList Item Adder"_s : u"Project Editor"_s;
    QFrame *frame =
        overlaySurface(u"projectEditorDialog"_s, u"pageDialog"_s, m_editor(m_scope, request));
    // only the editor's own result closes it: a stray click must not lose the edits
    pushDialogOverlay(*layer, name, BarrierRule::Block, frame, kEditorMaxSize, kEditorInset);
}

void DesktopProjectsFlow::openProject(QObject *caller, const Project &project)
{
    // Open overlays are closed before the selection changes, so they don't cover the kit being
    // shown. A caller without a layer skips this step and the kit is still selected.
    if (OverlayLayer *layer = layerOf(caller))
        layer->popAll();
    // A kit without a document id has nothing to select by, so the selection stays as it was.
    if (project.documentID())
        m_selection.select(*project.documentID(), project.isWishList());
}

void DesktopProjectsFlow::onEditorFinished(QObject *editor, const ProjectEditorResult &result)
{
    auto *widget = qobject_cast<QWidget *>(editor);
    OverlayRoute *route = widget ? OverlayRoute::of(widget) : nullptr;
    // Read before the pop, because the route may no longer lead to its layer afterwards; the
    // leftovers offer below needs this widget.
    QWidget *navigator = route && route->layer() ? route->layer()->parentWidget() : nullptr;
    if (route)
        route->pop();
    std::visit(
        [this, navigator](const auto &r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, ProjectEditorInserted>) {
                if (r.project.documentID())
                    m_selection.select(*r.project.documentID(), r.project.isWishList());
            } else if constexpr (std::is_same_v<R, ProjectEditorDeleted>) {
                // The selection is cleared without comparing ids, as this branch doesn't look at
                // which kit was deleted.
                m_selection.clear();
            } else if constexpr (std::is_same_v<R, ProjectEditorUpdated>) {
                // A copy of the state, so its id and flag stay readable while select() replaces
                // the selection. A kit selected as (id, false) that moved lists becomes (id,
                // true).
                const std::optional<DesktopSelection> selected = m_selection.state();
                if (r.movedBetweenLists && selected)
                    m_selection.select(selected->documentId, !selected->isWishList);
                if (r.offerLeftoversFor && m_offerLeftovers && navigator)
                    m_offerLeftovers(navigator, *r.offerLeftoversFor);
            }
        },
        result);
}

} // namespace dazz
