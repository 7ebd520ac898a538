/*
 * Drives the desktop projects page with simulated clicks and keys, and checks what the user would
 * then see. Kits enter through m_source, the page shows them as the library or, with a collection
 * kit selected, as a workspace with a list pane and an inspector. Tests read the result back from
 * child widgets found by object name, from the page's model, and from the shared selection, bloc,
 * preferences and analytics sink. Changes that arrive through the event loop need settle() before
 * they are checked.
 */
#include "desktop/projects/desktop_projects_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "blocs/desktop_selection_cubit.h"
#include "desktop/projects/desktop_projects_list_pane.h"
#include "desktop/projects/kit_sections_model.h"
#include "desktop/projects/kit_sections_view.h"
#include "desktop/shell/desktop_shell.h"
#include "desktop/shell/desktop_sidebar.h"
#include "layout_check.h"
#include "models/project_sort_type.h"
#include "projects_page_fixture.h"
#include "widget_helpers.h"
#include "widgets/desktop_search_field.h"

using namespace Qt::StringLiterals;
using ::testing::ElementsAre;

namespace dazz::test {
namespace {

using S = ProjectStatusTypes;

class DesktopProjectsPageTest : public ProjectsPageFixture
{
protected:
    DesktopProjectsPage &makePage()
    {
        m_page = new DesktopProjectsPage(m_scope, m_locale, {});
        return show(m_page);
    }

    // Takes the first stack under the library that has a current widget, and null if there is
    // none. Tests tell the bodies apart by object name: emptyLibrary, noMatches or kitSections.
    QWidget *shownBody() const
    {
        const auto *library = child<QWidget>(*m_page, u"library"_s);
        for (auto *stack : library->findChildren<QStackedWidget *>()) {
            if (stack->currentWidget())
                return stack->currentWidget();
        }
        return nullptr;
    }

    // isVisible() also needs every parent to be shown, so this is false whenever the window itself
    // is hidden.
    bool inWorkspace() const { return child<QWidget>(*m_page, u"workspace"_s)->isVisible(); }

    QString subtitle() const { return child<QLabel>(*m_page, u"toolbarSubtitle"_s)->text(); }

    QLineEdit *search() const
    {
        return child<DesktopSearchField>(*m_page, u"projectsSearch"_s)->lineEdit();
    }

    QLineEdit *paneSearch() const
    {
        return child<DesktopSearchField>(*m_page, u"listPaneSearch"_s)->lineEdit();
    }

    // Counts the project_add_opened events whose source parameter equals the given one. The value
    // is read as a QString only under the source key, so parameters of other types don't make
    // std::get throw.
    int addsOpened(const QString &source) const
    {
        int count = 0;
        for (const auto &[name, parameters] : m_sink.events) {
            if (name != u"project_add_opened"_s)
                continue;
            for (const auto &[key, value] : parameters) {
                if (key == u"source"_s && std::get<QString>(value) == source)
                    ++count;
            }
        }
        return count;
    }

    // Three kits with three different statuses, so the status order puts each in a section of its
    // own. Tests rely on the ids a, b and c and on this order: mid(1) drops Aster, and [1] is
    // Birch.
    QList<Project> someKits() const
    {
        return {pageKit(u"a"_s, u"Aster"_s, S::Started),
                pageKit(u"b"_s, u"Birch"_s, S::NotReceived),
                pageKit(u"c"_s, u"Cedar"_s, S::CompletedSold, {.drillType = DrillType::Round})};
    }

    DesktopProjectsPage *m_page = nullptr;
};

TEST_F(DesktopProjectsPageTest, EmptyCollectionShowsTheEmptyLibraryWithUsableControls)
{
    m_source->publishProjects({});
    makePage();
    EXPECT_EQ(shownBody()->objectName(), u"emptyLibrary"_s);
    EXPECT_EQ(subtitle(), u"0 items"_s);
    EXPECT_TRUE(search()->isEnabled());
    EXPECT_TRUE(child<QToolButton>(*m_page, u"viewList"_s)->isEnabled());
    auto *sort = child<QToolButton>(*m_page, u"sortButton"_s);
    EXPECT_TRUE(sort->isEnabled());
    EXPECT_EQ(sort->text(), u"Sort: Active First"_s);
    // Other tests trigger sort actions by position, up to index 9, so a change to the menu's
    // length or order has to be carried over to them.
    ASSERT_EQ(sort->menu()->actions().size(), 10);
    EXPECT_TRUE(sort->menu()->actions().first()->isChecked());

    // The button in the empty library reports the same source as the toolbar's own add button.
    QTest::mouseClick(child<CentredMessage>(*m_page, u"emptyLibrary"_s)->button(), Qt::LeftButton);
    EXPECT_EQ(addsOpened(u"toolbar"_s), 1);
}

// The list is published before the page exists, so the page has to read the current state when it
// is built and can't wait for the next change.
TEST_F(DesktopProjectsPageTest, PageMadeAfterTheFirstListShowsIt)
{
    m_source->publishProjects(someKits());
    makePage();
    EXPECT_EQ(shownBody()->objectName(), u"kitSections"_s);
    EXPECT_EQ(subtitle(), u"3 items"_s);
}

// The start-up's own figure ends at this report, so it must not come before the user can see
// the collection: not while the list is loading, not while the page is hidden, and once.
TEST_F(DesktopProjectsPageTest, ReportsTheCollectionDrawnOnceAfterItsFirstPaint)
{
    makePage();
    QSignalSpy drawn(m_page, &DesktopProjectsPage::collectionDrawn);
    settle();
    EXPECT_EQ(drawn.count(), 0) << "reported while loading";

    m_window->hide();
    m_source->publishProjects(someKits());
    settle();
    EXPECT_EQ(drawn.count(), 0) << "reported while hidden";

    m_window->show();
    // show() only schedules the paint; it is delivered when settle() runs the event loop. A report
    // at this point would have come before anything was drawn.
    EXPECT_EQ(drawn.count(), 0) << "reported before the paint";
    settle();
    ASSERT_EQ(drawn.count(), 1);
    // The signal's first argument is the number of kits drawn.
    EXPECT_EQ(drawn.front().front().toInt(), 3);

    // A changed list of two kits and a forced repaint would both be occasions for a second report,
    // yet the count must stay at one.
    m_source->publishProjects(someKits().mid(1));
    m_window->update();
    settle();
    EXPECT_EQ(drawn.count(), 1);
}

TEST_F(DesktopProjectsPageTest, NoMatchesClearAllDropsSearchSidebarAndTagFilters)
{
    m_source->publishProjects(someKits());
    makePage();
    // Sets a status filter and a tag filter behind the page's back; the search text typed next is
    // the third kind. One click on the button must drop them all.
    bloc().changeFilters([](ProjectsFilterSelections &selections) {
        selections.projectStatusTypes.append(
            std::make_shared<ProjectStatusFilterOption>(S::Started));
        selections.showKitsWithTags({u"t1"_s});
    });
    QTest::keyClicks(search(), u"zzz"_s);
    EXPECT_EQ(shownBody()->objectName(), u"noMatches"_s);
    EXPECT_EQ(subtitle(), u"0 items"_s);

    auto *noMatches = child<CentredMessage>(*m_page, u"noMatches"_s);
    EXPECT_EQ(noMatches->message()->text(), u"No projects match the current filters"_s);
    QTest::mouseClick(noMatches->button(), Qt::LeftButton);
    EXPECT_EQ(bloc().filtersApplied(), nullptr);
    EXPECT_TRUE(search()->text().isEmpty());
    // Clearing the text must not pull the keyboard focus into the search field.
    EXPECT_FALSE(search()->hasFocus());
    EXPECT_EQ(subtitle(), u"3 items"_s);
}

TEST_F(DesktopProjectsPageTest, CtrlNOpensTheEditorFromBothViewsAndEscClears)
{
    m_source->publishProjects(someKits());
    makePage();
    // The shortcut is sent to the page itself, so the page takes the focus first. The same is done
    // again after each editor is cancelled.
    m_page->setFocus();
    QTest::keyClick(m_page, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(addsOpened(u"toolbar"_s), 1);
    cancelEditor();

    selection().select(u"b"_s, false);
    settle();
    ASSERT_TRUE(inWorkspace());
    EXPECT_EQ(child<QLabel>(*m_page, u"inspectorPlaceholder"_s)->text(), u"Birch"_s);
    m_page->setFocus();
    // The first add used Ctrl+N from the library; this one uses Meta+N from the workspace, so both
    // modifiers and both views are covered.
    QTest::keyClick(m_page, Qt::Key_N, Qt::MetaModifier);
    EXPECT_EQ(addsOpened(u"toolbar"_s), 2);
    ASSERT_EQ(m_requests.size(), 2u);
    EXPECT_FALSE(m_requests[1].isWishList);
    cancelEditor();
    m_page->setFocus();

    QTest::keyClick(m_page, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(paneSearch()->hasFocus());
    // Escape is pressed inside the pane's search field and still has to reach the page's handling,
    // which clears the selection and so leaves the workspace.
    QTest::keyClick(paneSearch(), Qt::Key_Escape);
    EXPECT_EQ(selection().state(), std::nullopt);
    EXPECT_FALSE(inWorkspace());
}

TEST_F(DesktopProjectsPageTest, SelectionPicksTheView)
{
    m_source->publishProjects(someKits());
    m_source->publishWishlist({pageKit(u"w"_s, u"Wish"_s, S::WishList)});
    makePage();

    struct Case
    {
        const char *name;
        std::optional<DesktopSelection> selection;
        bool workspace;
    };

    // The order matters: the first case opens the workspace, so the second one proves that an
    // unknown id closes it again. The wishlist id w does exist, but a wishlist item has no place
    // on this page.
    const Case cases[] = {
        {"a collection kit", DesktopSelection{u"c"_s, false}, true},
        {"an id no kit has", DesktopSelection{u"gone"_s, false}, false},
        {"a wishlist item", DesktopSelection{u"w"_s, true}, false},
        {"nothing", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.selection)
            selection().select(c.selection->documentId, c.selection->isWishList);
        else
            selection().clear();
        settle();
        EXPECT_EQ(inWorkspace(), c.workspace);
    }
    // the kit deleted while shown: back to the library
    selection().select(u"a"_s, false);
    // Publishes Birch alone, so Aster disappears while it is the selected kit.
    m_source->publishProjects({someKits()[1]});
    settle();
    EXPECT_FALSE(inWorkspace());
}

TEST_F(DesktopProjectsPageTest, SearchTextIsSharedWithTheListPane)
{
    m_source->publishProjects(someKits());
    makePage();
    QTest::keyClicks(search(), u"ced"_s);
    selection().select(u"c"_s, false);
    settle();
    EXPECT_EQ(paneSearch()->text(), u"ced"_s);
    // The placeholder counts the whole collection, not the matches: it says 3 while "ced" leaves
    // only Cedar in the model.
    EXPECT_EQ(paneSearch()->placeholderText(), u"Filter 3 projects"_s);
    EXPECT_EQ(m_page->model().kitCount(), 1);
    // Typing goes the other way here, from the pane to the toolbar. "cedx" matches no kit, so the
    // shared model becomes empty.
    QTest::keyClicks(paneSearch(), u"x"_s);
    EXPECT_EQ(search()->text(), u"cedx"_s);
    EXPECT_EQ(m_page->model().kitCount(), 0);
    EXPECT_TRUE(inWorkspace()); // the inspector keeps its kit while the list hides it
}

TEST_F(DesktopProjectsPageTest, ListPaneClickSelectsTheKit)
{
    m_source->publishProjects(someKits());
    makePage();
    selection().select(u"a"_s, false);
    settle();
    auto *list = child<QTreeView>(*m_page, u"listPaneKits"_s);
    const QModelIndex birch = m_page->model().indexOfDocument(u"b"_s);
    // visualRect() is in viewport coordinates, so the click has to go to the viewport and not to
    // the tree view itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(birch).center());
    settle(); // the first kit's inspector goes
    EXPECT_EQ(selection().state(), (DesktopSelection{u"b"_s, false}));
    EXPECT_EQ(child<QLabel>(*m_page, u"inspectorPlaceholder"_s)->text(), u"Birch"_s);
}

// The list beside an open kit opens each section as it arrives, also the ones that came
// while the list was hidden, and after a reset.
TEST_F(DesktopProjectsPageTest, ListPaneKeepsEverySectionOpen)
{
    m_source->publishProjects(someKits());
    makePage();
    // while the grid is shown: a section more
    auto kits = someKits();
    // OnHold is a status none of the first three kits has, which is what adds the section.
    kits.append(pageKit(u"d"_s, u"Dahlia"_s, S::OnHold));
    m_source->publishProjects(kits);
    settle();
    selection().select(u"a"_s, false);
    settle();
    auto *list = child<QTreeView>(*m_page, u"listPaneKits"_s);
    // Checks both the expanded flag of each section and that each kit has a rectangle, since a row
    // under a collapsed parent has an empty one. A failed ASSERT leaves only this lambda, not the
    // test.
    const auto expectAllOpen = [&] {
        auto &model = m_page->model();
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_TRUE(list->isExpanded(model.index(row, 0))) << row;
        for (const auto &id : {u"a"_s, u"b"_s, u"c"_s, u"d"_s}) {
            const QModelIndex index = model.indexOfDocument(id);
            ASSERT_TRUE(index.isValid()) << id.toStdString();
            EXPECT_FALSE(list->visualRect(index).isEmpty()) << id.toStdString();
        }
    };
    expectAllOpen();
    // while it is shown: one section by name in place of the status sections, then back
    bloc().onSortChanged(ProjectSortType::nameAZ);
    settle();
    expectAllOpen();
    bloc().onSortChanged(ProjectSortType::activeFirst);
    settle();
    expectAllOpen();
}

TEST_F(DesktopProjectsPageTest, ClickOnACardOpensTheKit)
{
    m_source->publishProjects(someKits());
    makePage();
    auto *view = child<KitSectionsView>(*m_page, u"kitSections"_s);
    const QModelIndex cedar = m_page->model().indexOfDocument(u"c"_s);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cedar).center());
    settle();
    EXPECT_EQ(selection().state(), (DesktopSelection{u"c"_s, false}));
    EXPECT_TRUE(inWorkspace());
}

// The keyboard walk: Tab from the search field reaches the cards, the arrows move the marked
// kit across the sections (one kit each here), Enter opens it; in the list beside the
// inspector the arrows go on from the open kit over the headings and Enter opens another.
TEST_F(DesktopProjectsPageTest, TheKeyboardOpensAnExistingKit)
{
    m_source->publishProjects(someKits());
    makePage();
    // QApplication::focusWidget() is null without an active window, and the Tab loop below sends
    // its keys to that widget.
    QApplication::setActiveWindow(m_page->window());
    auto *view = child<KitSectionsView>(*m_page, u"kitSections"_s);
    search()->setFocus(Qt::TabFocusReason);
    // The limit of 20 ends the loop if the cards can't be reached by Tab; the assertion after it
    // then fails instead of the test hanging.
    for (int i = 0; i < 20 && !view->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(view->hasFocus());
    // A heading has no kit and gives an empty string, so comparing with an id also proves that the
    // current row is not a heading.
    const auto currentKit = [this](const QAbstractItemView &shown) {
        const auto *kit = m_page->model().kitAt(shown.currentIndex());
        return kit ? kit->documentId : QString();
    };
    // The expected order is read from the model, section by section, so the walk doesn't depend on
    // how the sort arranges the three statuses.
    QStringList order;
    for (int section = 0; section < m_page->model().rowCount(); ++section) {
        const QModelIndex parent = m_page->model().index(section, 0);
        for (int row = 0; row < m_page->model().rowCount(parent); ++row)
            order.append(m_page->model().kitAt(m_page->model().index(row, 0, parent))->documentId);
    }
    ASSERT_EQ(order.size(), 3);
    EXPECT_EQ(currentKit(*view), order[0]);
    // With one card per section, Right and Down both have to cross a heading: from order[0] to
    // order[1], then to order[2].
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(currentKit(*view), order[1]);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(currentKit(*view), order[2]);
    QTest::keyClick(view, Qt::Key_Down); // the last stays
    EXPECT_EQ(currentKit(*view), order[2]);
    writeScreenshot(*m_page->window(), u"projects_keyboard_focus"_s, u"en"_s);
    QTest::keyClick(view, Qt::Key_Return);
    settle();
    EXPECT_EQ(selection().state(), (DesktopSelection{order[2], false}));
    ASSERT_TRUE(inWorkspace());

    auto *list = child<QTreeView>(*m_page, u"listPaneKits"_s);
    EXPECT_TRUE(list->focusPolicy() & Qt::TabFocus);
    list->setFocus(Qt::TabFocusReason);
    // The list starts at the kit that is open, not at its first row.
    EXPECT_EQ(currentKit(*list), order[2]);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(currentKit(*list), order[1]);
    QTest::keyClick(list, Qt::Key_Up);
    // The press before has already reached order[0]. Only the heading lies above it, and the
    // current row must not move onto that.
    QTest::keyClick(list, Qt::Key_Up); // the first stays
    EXPECT_EQ(currentKit(*list), order[0]);
    writeScreenshot(*m_page->window(), u"projects_list_pane_keyboard_focus"_s, u"en"_s);
    QTest::keyClick(list, Qt::Key_Space);
    settle();
    EXPECT_EQ(selection().state(), (DesktopSelection{order[0], false}));
}

TEST_F(DesktopProjectsPageTest, ViewModeStartsAsGridAndSurvivesANewPage)
{
    m_source->publishProjects(someKits());
    makePage();
    EXPECT_TRUE(m_page->isGridView());
    // The default grid is not written to the preferences; a value is stored only once the user
    // picks a view.
    EXPECT_EQ(m_preferences->projectsGrid, std::nullopt);
    QTest::mouseClick(child<QToolButton>(*m_page, u"viewList"_s), Qt::LeftButton);
    EXPECT_FALSE(m_page->isGridView());
    EXPECT_FALSE(child<KitSectionsView>(*m_page, u"kitSections"_s)->isGridMode());
    EXPECT_EQ(m_preferences->projectsGrid, std::optional<bool>(false));

    // A second page in the same scope, never shown, must take the list view from the stored
    // preference while it is built.
    DesktopProjectsPage again(m_scope, m_locale, {});
    EXPECT_FALSE(again.isGridView());
}

TEST_F(DesktopProjectsPageTest, SortMenuAppliesTheOrder)
{
    m_source->publishProjects(someKits());
    makePage();
    auto *sort = child<QToolButton>(*m_page, u"sortButton"_s);
    sort->menu()->actions().at(7)->trigger(); // Name Z to A
    EXPECT_EQ(bloc().sortType(), ProjectSortType::nameZA);
    EXPECT_EQ(m_preferences->sortType, std::optional<QString>(u"nameZA"_s));
    EXPECT_TRUE(sort->menu()->actions().at(7)->isChecked());
    EXPECT_FALSE(sort->menu()->actions().at(0)->isChecked());
    QStringList names;
    // Sorting by name puts all the kits in one section, so the first section holds the complete
    // order.
    for (const auto &row : m_page->model().sections().front().rows)
        names.append(row->name);
    EXPECT_THAT(names, ElementsAre(u"Cedar"_s, u"Birch"_s, u"Aster"_s));
}

TEST_F(DesktopProjectsPageTest, ANewOrderStartsAtItsTopUnderItsOwnHeading)
{
    // Sixty kits make the view long enough to scroll. Odd numbers are Started and even ones
    // OnHold, and padding to two digits gives names such as "Kit 07".
    QList<Project> kits;
    for (int i = 0; i < 60; ++i) {
        kits.append(pageKit(u"k%1"_s.arg(i, 2, 10, QChar(u'0')),
                            u"Kit %1"_s.arg(i, 2, 10, QChar(u'0')),
                            i % 2 ? S::Started : S::OnHold));
    }
    m_source->publishProjects(kits);
    // In English the localized title and sectionTitle() could read the same; German lets the last
    // check in the loop tell them apart.
    m_locale.setLocale(u"de"_s);
    makePage();
    auto *sections = child<KitSectionsView>(*m_page, u"kitSections"_s);
    auto *sort = child<QToolButton>(*m_page, u"sortButton"_s);

    struct Case
    {
        int action;
        ProjectSortType type;
    };

    const Case cases[] = {
        {8, ProjectSortType::highestRating},
        {3, ProjectSortType::recentlyStarted},
        {9, ProjectSortType::mostTimeSpent},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        // the user has scrolled well down the old order
        sections->verticalScrollBar()->setValue(sections->verticalScrollBar()->maximum() / 2);
        // Without a position below the top, the later check for zero would pass even if the new
        // order never scrolled the view.
        ASSERT_GT(sections->verticalScrollBar()->value(), 0);
        sort->menu()->actions().at(c.action)->trigger();
        settle();
        ASSERT_EQ(bloc().sortType(), c.type);
        EXPECT_EQ(sections->verticalScrollBar()->value(), 0);
        // the heading reads in the language shown, as the sort menu does
        const QString heading = m_page->model().sections().front().name;
        EXPECT_EQ(heading,
                  ProjectSortTypeExtension::localizedTitle(c.type, m_locale.localizations()));
        EXPECT_NE(heading, ProjectSortTypeExtension::sectionTitle(c.type));
    }
    m_locale.setLocale(u"en"_s);
}

TEST_F(DesktopProjectsPageTest, ASmallWindowShowsTheWholeKitRatherThanTheListBesideIt)
{
    m_source->publishProjects(someKits());
    // an inspector that needs more room than a small window leaves beside the list
    DesktopInspectorFactory wide = [](const Project &, std::function<void()>, QWidget *parent) {
        auto *inspector = new QWidget(parent);
        inspector->setObjectName(u"wideInspector"_s);
        // Wide enough that the inspector and the list can't both fit in the smallest window. The
        // stretch pushes the Edit button to the right edge, where a lack of room would show first.
        inspector->setMinimumWidth(560);
        auto *row = new QHBoxLayout(inspector);
        row->addStretch(1);
        row->addWidget(new QPushButton(u"Edit"_s, inspector));
        return inspector;
    };
    // Built directly and not through makePage(), which passes an empty inspector factory.
    m_page = new DesktopProjectsPage(m_scope, m_locale, wide);
    show(m_page);
    // the pages' room in the smallest window: less the sidebar and its divider
    m_window->resize(kDesktopMinimumWindowSize.width() - DesktopSidebar::kWidth - 1,
                     kDesktopMinimumWindowSize.height());
    m_scope.get<DesktopSelectionCubit>().select(u"a"_s, false);
    settle();
    auto *inspector = child<QWidget>(*m_page, u"wideInspector"_s);
    ASSERT_NE(inspector, nullptr);
    // An empty report means the layout check found no fault in the window.
    EXPECT_EQ(layoutFaultReport(*m_window), "");
    EXPECT_FALSE(child<DesktopProjectsListPane>(*m_page, u"listPane"_s)->isVisible());
    EXPECT_GE(inspector->width(), 560);

    // with room again the list comes back beside the kit
    m_window->resize(1280, 720);
    settle();
    EXPECT_TRUE(child<DesktopProjectsListPane>(*m_page, u"listPane"_s)->isVisible());
    EXPECT_EQ(layoutFaultReport(*m_window), "");
}

} // namespace
} // namespace dazz::test
