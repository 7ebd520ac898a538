/*
 * Draws the projects bloc's state on the kit page and sends the user's choices back to the bloc.
 * Sorting, searching and clearing the filters go to the bloc, whose listener calls render(); that
 * fills the model, the sort menu and the subtitle and picks the body. The grid choice stays on the
 * page and goes into the preferences instead. Texts that do not depend on the state are set by
 * renderTexts(), so a change of language needs both. The first paint after loading is reported
 * once, through collectionDrawn.
 */
#include "desktop/projects/desktop_projects_page.h"

#include <functional>

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "blocs/desktop_selection_cubit.h"
#include "blocs/kit_list_source.h"
#include "blocs/list_preferences.h"
#include "blocs/projects_bloc.h"
#include "desktop/projects/desktop_projects_list_pane.h"
#include "desktop/projects/kit_sections_model.h"
#include "desktop/projects/kit_sections_view.h"
#include "desktop/tags/tag_filters.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "services/person_tags_scope.h"
#include "services/person_tags_view.h"
#include "services/projects_flow.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "utils/user_scope.h"
#include "widgets/desktop_search_field.h"
#include "widgets/desktop_toolbar.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace Sort = ProjectSortTypeExtension;

namespace {

// Adds up the sections: 3 and 2 kits give 5, and a kit listed in two sections counts twice.
// Loading, an empty library and a search without matches all give 0, so a caller that must tell
// them apart looks at the state.
int kitsShown(const ProjectsState &state)
{
    const auto *available = std::get_if<ProjectsAvailable>(&state);
    if (!available)
        return 0;
    int count = 0;
    for (const auto &section : available->sectionsWithProjects)
        count += int(section->projects.size());
    return count;
}

// Calls `drawn` once, as soon as the event in which `target` was first painted is over.
class ProjectsFirstPaintWatch final : public QObject
{
public:
    // The target owns the watch, so a target destroyed unpainted takes it along and `drawn` is
    // never called.
    ProjectsFirstPaintWatch(QWidget *target, std::function<void()> drawn)
        : QObject(target)
        , m_drawn(std::move(drawn))
    {
        target->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // Removed at the first paint, so that later paints cannot queue a second call.
            watched->removeEventFilter(this);
            // queued: the painting this event starts is part of the wait
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_drawn();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> m_drawn;
};

} // namespace

DesktopProjectsPage::DesktopProjectsPage(UserScope &scope,
                                         LocaleService &locale,
                                         DesktopInspectorFactory inspector,
                                         QWidget *parent)
    : KitPageBase(scope, std::move(inspector), {false, 250, u"picture"_s}, parent)
    , m_bloc(scope.get<ProjectsBloc>())
    , m_preferences(scope.get<ListPreferences>())
    , m_personTags(scope.get<PersonTagsView>())
    , m_locale(locale)
    // a first start without a stored choice shows the grid
    , m_gridView(m_preferences.storedGridViewForTabProjects().value_or(true))
    , m_sort(new QToolButton(m_toolbar))
    , m_sortMenu(new QMenu(m_sort))
    , m_new(new QPushButton(m_toolbar))
    , m_tagBarSlot(new QVBoxLayout)
{
    setObjectName(u"projectsPage"_s);
    m_search->setObjectName(u"projectsSearch"_s);
    m_empty->setObjectName(u"emptyLibrary"_s);
    m_sort->setObjectName(u"sortButton"_s);
    m_sort->setProperty("surface", u"sortButton"_s);
    m_sort->setPopupMode(QToolButton::InstantPopup);
    m_sort->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sort->setLayoutDirection(Qt::RightToLeft); // the arrow after the text
    m_sortMenu->setObjectName(u"sortMenu"_s);
    // One action for each sort type, in the order of Sort::values(); render() pairs them by index.
    // There is no action group: a click toggles the action's own mark, and render() sets every
    // mark anew from the bloc.
    for (const ProjectSortType type : Sort::values()) {
        QAction *action = m_sortMenu->addAction(QString());
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, type] {
            // Compared before the bloc is told, since afterwards its sort type can no longer show
            // a change.
            const bool changed = type != m_bloc.sortType();
            m_bloc.onSortChanged(type);
            render(); // the same order again emits nothing; the marks still follow the choice
            if (changed)
                showTopOfLists();
        });
        m_sortActions.append(action);
    }
    m_sort->setMenu(m_sortMenu);
    m_new->setObjectName(u"newProject"_s);
    setButtonVariant(m_new, ButtonVariant::Primary);
    m_new->setVisible(m_flow.canEdit());
    connect(m_new, &QPushButton::clicked, this, [this] { addKit(); });
    m_toolbar->addAction(m_search);
    m_toolbar->addAction(m_viewSwitch);
    m_toolbar->addAction(m_sort);
    m_toolbar->addAction(m_new);
    addCompactingButton(m_sort);
    m_tagBarSlot->setContentsMargins(20, 0, 20, 0);
    m_libraryLayout->insertLayout(1, m_tagBarSlot);
    // Without a tags scope the slot stays empty and the pane gets no bar. With one, the library
    // and the pane each have a bar of their own over the same bloc.
    if (scope.isRegistered<PersonTagsScope>()) {
        PersonTagsScope &tags = scope.get<PersonTagsScope>();
        auto *bar = new DesktopTagFilterBar(m_bloc, tags, m_locale, m_library);
        bar->setContentsMargins(0, 10, 0, 0);
        m_tagBarSlot->addWidget(bar);
        m_pane->setFilterBar(new DesktopTagFilterBar(m_bloc, tags, m_locale));
    }
    // Set directly: gridChosen() would return early, as m_gridView already holds this value. It
    // also leaves the default unsaved until the user chooses.
    m_sections->setGridMode(m_gridView);
    m_viewSwitch->setGrid(m_gridView);

    connect(&m_locale, &LocaleService::changed, this, [this] {
        renderTexts();
        render();
    });
    m_blocSubscription = m_bloc.listen([this](const ProjectsState &) {
        render();
        renderSelection();
    });
    renderTexts();
    render();
    startFollowingSelection();
}

DesktopProjectsPage::~DesktopProjectsPage() = default;

void DesktopProjectsPage::renderTexts()
{
    const auto &l10n = m_locale.localizations();
    setPageTexts({l10n.projects(),
                  l10n.newProject(),
                  l10n.noProjectsYet(),
                  l10n.noMatchingProjects(),
                  m_personTags.isEnabled() ? l10n.tagsSearchKits() : l10n.searchProjects()});
    setFullFormToolTip(m_sort, l10n.sort());
    m_new->setText(l10n.newProject());
    m_new->setAccessibleName(l10n.newProject());
    fitToolbar();
}

void DesktopProjectsPage::render()
{
    const auto &l10n = m_locale.localizations();
    const ProjectsState &state = m_bloc.state();
    setToolbarSubtitle(l10n.itemsCount(kitsShown(state)));
    // the whole collection, not what the search and filters leave
    m_pane->setSearchHint(m_personTags.isEnabled()
                              ? l10n.tagsSearchKits()
                              : l10n.filterProjects(int(m_kits.projectItems().size())));
    // the actions stay: one may be the sender of the change being drawn
    const auto &orders = Sort::values();
    for (qsizetype i = 0; i < orders.size(); ++i) {
        m_sortActions[i]->setText(Sort::localizedTitle(orders[i], l10n));
        m_sortActions[i]->setChecked(orders[i] == m_bloc.sortType());
    }
    const QString sortText = l10n.sortBy(Sort::localizedTitle(m_bloc.sortType(), l10n));
    // A state that leaves the order alone, as after a search, does not fit the toolbar again.
    if (m_sort->text() != sortText) {
        m_sort->setText(sortText);
        fitToolbar();
    }

    // An available state without sections means that the search or the filters leave nothing,
    // while ProjectsEmpty stands for a library without kits. What remains is loading.
    if (const auto *available = std::get_if<ProjectsAvailable>(&state)) {
        m_model->setSections(available->sectionsWithProjects, l10n);
        showBody(available->sectionsWithProjects.isEmpty() ? Body::NoMatches : Body::Kits);
    } else {
        m_model->setSections({}, l10n);
        showBody(std::holds_alternative<ProjectsEmpty>(state) ? Body::Empty : Body::Loading);
    }
    watchFirstCollectionPaint();
}

// Loading is passed over without setting the flag, so the first state after it is the one watched;
// the flag then keeps it to one watch for each page.
void DesktopProjectsPage::watchFirstCollectionPaint()
{
    const ProjectsState &state = m_bloc.state();
    if (m_collectionPaintWatched || std::holds_alternative<ProjectsLoading>(state))
        return;
    m_collectionPaintWatched = true;
    QWidget *body = std::holds_alternative<ProjectsEmpty>(state) ? static_cast<QWidget *>(m_empty)
                    : kitsShown(state) == 0 ? static_cast<QWidget *>(m_noMatches)
                                            : m_sections->viewport();
    // The body owns the watch, which deletes itself after its call. The count is taken now, so a
    // state that arrives before the paint does not change the number reported.
    new ProjectsFirstPaintWatch(body,
                                [this, kits = kitsShown(state)] { Q_EMIT collectionDrawn(kits); });
}

void DesktopProjectsPage::searchChanged(const QString &text)
{
    m_bloc.onSearchTextChanged(text);
}

void DesktopProjectsPage::gridChosen(bool grid)
{
    // The switch is set even when the choice is the same, so it cannot drift from the page; the
    // return then spares the view and the preferences.
    m_viewSwitch->setGrid(grid);
    if (m_gridView == grid)
        return;
    m_gridView = grid;
    m_sections->setGridMode(grid);
    m_preferences.setGridViewEnabledForTabProjects(grid);
}

// The text and the filters can each leave the list empty, so clearing only one could keep the
// message on screen.
void DesktopProjectsPage::noMatchesCleared()
{
    clearSearch();
    // also the sidebar's and the tag bar's filters
    m_bloc.onFiltersApplied(nullptr);
}

// The sort icon depends on the button's current style as well as on the theme, so it has to be
// made again when either changes.
void DesktopProjectsPage::refreshIcons()
{
    KitPageBase::refreshIcons();
    // without its label the button shows what it does, not the arrow after the label
    const bool labelled = m_sort->toolButtonStyle() != Qt::ToolButtonIconOnly;
    m_sort->setIcon(icon(labelled ? u"arrow_drop_down"_s : u"sort"_s, Tone::Muted, 18));
    m_new->setIcon(addIconOnPrimary(devicePixelRatioF()));
}

} // namespace dazz
