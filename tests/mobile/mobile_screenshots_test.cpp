// Pictures of the phone layout's screens at 390 x 844 in light, dark and German, for review.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "mobile/filters/projects_filters_page.h"
#include "mobile/filters/tags_sheet.h"
#include "mobile/projects/hint_bubble.h"
#include "mobile/projects/mobile_kit_sections_view.h"
#include "mobile/projects/projects_sort_sheet.h"
#include "mobile/projects/tab_projects.h"
#include "mobile/shell/mobile_bars.h"
#include "mobile/shell/mobile_tab_shell.h"
#include "mobile/widgets/pull_to_reveal_scroll_view.h"
#include "mobile/widgets/text_scale.h"
#include "mobile/wishlist/tab_wishlist.h"
#include "mobile_fixture.h"
#include "overlays/overlay_route.h"
#include "services/feature_flags.h"
#include "started_task.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

using S = ProjectStatusTypes;

// Each test brings the phone window into a state and passes it to both() for the pictures. The
// assertions in between make sure the state was reached, so that a picture does not show the wrong
// screen unnoticed.
class MobileScreenshotsTest : public MobileFixture
{
protected:
    // Six kits over five statuses, stored one by one through the repository, so an open tab would
    // get them from its watch query as it does in the app.
    void storeCollection()
    {
        const QList<std::tuple<QString, S, double, double>> kits = {
            {u"Harbour at Dawn"_s, S::Started, 40, 50},
            {u"Meadow Fox"_s, S::Started, 30, 40},
            {u"Lighthouse"_s, S::OnHold, 60, 80},
            {u"Blue Bay"_s, S::ReceivedNotStarted, 25, 35},
            {u"Autumn Forest"_s, S::CompletedKept, 50, 65},
            {u"Night Owl"_s, S::NotReceived, 20, 30},
        };
        for (const auto &[name, status, width, height] : kits) {
            Project::Changes changes;
            changes.dimensions = PictureDimensions(width, height, SizeMeasureUnit::Cm);
            // One kit carries seven tags while m_tags below names three, which leaves t4 to t7
            // without a name or colour.
            if (name == u"Meadow Fox"_s)
                changes.tags =
                    QStringList{u"t1"_s, u"t2"_s, u"t3"_s, u"t4"_s, u"t5"_s, u"t6"_s, u"t7"_s};
            store(phoneKit(name, status, changes));
        }
        m_tags.tags = {{u"t1"_s, u"Gift"_s}, {u"t2"_s, u"Animals"_s}, {u"t3"_s, u"Big"_s}};
        m_tags.colors = {
            {u"t1"_s, TagColor::Red}, {u"t2"_s, TagColor::Green}, {u"t3"_s, TagColor::Blue}};
    }

    // Takes the pictures in English and then German. `prepare` is handed on to writeScreenshot.
    // English is set again at the end, so the steps that follow start from the same language.
    void both(QWidget &widget, const QString &name, const std::function<void()> &prepare = {})
    {
        for (const QString &language : {u"en"_s, u"de"_s}) {
            m_locale.setLocale(language);
            // The new texts change sizes, so the layout has to settle before the picture is taken.
            settleAll();
            writeScreenshot(widget, name, language, prepare);
        }
        m_locale.setLocale(u"en"_s);
    }

    TabProjects &showProjects() { return show(new TabProjects(projectsTabServices())); }
};

TEST_F(MobileScreenshotsTest, ProjectsTab)
{
    storeCollection();
    TabProjects &tab = showProjects();
    // Opened by a call instead of a pull gesture, so that the pulled-down part is in the picture.
    tab.pullView().setRevealed(true);
    both(*m_window, u"mobile_projects_list"_s);
    QTest::mouseClick(tab.layoutButton(), Qt::LeftButton);
    settleAll();
    both(*m_window, u"mobile_projects_grid"_s);
    ASSERT_TRUE(tab.kitList().isGridMode());
}

TEST_F(MobileScreenshotsTest, KitCheckHint)
{
    // Switched on before the tab is built, so the tab finds the flag from its first question on.
    m_flags.on.insert(kKitCheckFlag.toString());
    storeCollection();
    TabProjects &tab = show(new TabProjects(projectsTabServices()));
    tab.pullView().setRevealed(true);
    settleAll();
    ASSERT_TRUE(tab.kitCheckHint()->isVisible());
    both(*m_window, u"mobile_kit_check_hint"_s);
}

TEST_F(MobileScreenshotsTest, EmptyProjectsAndSortSheet)
{
    m_flags.on.insert(kKitAutofillFlag.toString());
    TabProjects &tab = showProjects();
    both(*m_window, u"mobile_projects_empty"_s);
    // StartedTask holds the running sheet, whose task ends when the sheet is answered or
    // dismissed. Awaiting it here would leave no chance to take the picture.
    StartedTask<std::optional<ProjectSortType>> shown(ProjectsSortBottomSheet::show(
        &tab, ProjectSortType::activeFirst, m_locale.localizations(), m_clock));
    settleAll();
    both(*m_window, u"mobile_sort_sheet"_s);
    // The sheet was given m_clock, so a second is let pass between its opening and the tap on the
    // barrier. That tap must end the task.
    m_clock.advance(std::chrono::seconds(1));
    layer().top()->barrierTapped();
    ASSERT_TRUE(shown.ended());
}

TEST_F(MobileScreenshotsTest, FiltersPage)
{
    storeCollection();
    auto *tab = new QLabel;
    show(tab);
    // The null pointer means that no filters are in force yet. The label serves just as the page
    // the flow starts from.
    StartedTask<FilterSelectionsPtr> opened(
        m_flow->openFilters(tab, nullptr, m_repository->projectItems()));
    settleAll();
    ASSERT_NE(m_filtersPage, nullptr);
    // Choices are made through the page's bloc, so the picture shows a page in use. Index 2 needs
    // at least three status options.
    m_filtersPage->bloc().updateProjectStatuses(
        m_filtersPage->bloc().allOptions().statusOptions.at(2), true);
    m_filtersPage->bloc().updateTags({u"t1"_s, u"t3"_s});
    settleAll();
    both(*m_window, u"mobile_filters_page"_s);
    QTest::mouseClick(m_filtersPage->addTagChip(), Qt::LeftButton);
    settleAll();
    ASSERT_NE(m_filtersPage->tagsSheet(), nullptr);
    both(*m_window, u"mobile_tags_sheet"_s);
    // The tags sheet goes first and the page after it; cancelling the page must then end the task
    // started above.
    layer().pop();
    settleAll();
    QTest::mouseClick(m_filtersPage->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(opened.ended());
}

TEST_F(MobileScreenshotsTest, WishlistTab)
{
    // Assigns the whole set, which replaces whatever keys were in it.
    m_flags.on = {
        kCanvasSizesFlag.toString(), kKitCheckFlag.toString(), kKitAutofillFlag.toString()};
    auto *empty =
        new TabWishlistWithBloc(*m_source,
                                *m_listPreferences,
                                TabWishlistServicesBase{*m_flow, m_tags, m_locale, &m_flags});
    show(empty);
    both(*m_window, u"mobile_wishlist_empty"_s);
    // Stored while the tab is already on screen: the same tab must move from its empty state to
    // the list without being rebuilt.
    store(phoneKit(u"Starry Night"_s, S::WishList));
    store(phoneKit(u"Koi Pond"_s, S::WishList));
    empty->tab().pullView().setRevealed(true);
    settleAll();
    both(*m_window, u"mobile_wishlist"_s);
    // text half as large again: the tiles and the header grow
    setTextScale(*m_window, 1.5);
    settleAll();
    // Asked for again after the larger text has been laid out, so the header is open at its new
    // height.
    empty->tab().pullView().setRevealed(true);
    settleAll();
    both(*m_window, u"mobile_wishlist_large_text"_s);
}

TEST_F(MobileScreenshotsTest, ShellWithDrawer)
{
    storeCollection();
    // This test builds its own window, because show() would wrap the page in a navigator.
    // m_navigator therefore stays null and layer() cannot be used; the overlay layer is looked up
    // from the shell instead.
    UserScope &scope = m_scope;
    MobileShellServices services;
    services.analytics = &m_analytics;
    services.accountEmail = [] { return u"ana@example.com"_s; };
    // Pages are given as builders by name. Their order is that of the bottom bar, so button(1)
    // below is the wishlist.
    services.pages = {{u"projects"_s,
                       [this](MobileTabContext &) -> QWidget * {
                           return new TabProjects(projectsTabServices());
                       }},
                      {u"wishlist"_s, [this](MobileTabContext &) -> QWidget * {
                           return new TabWishlistWithBloc(
                               *m_source,
                               *m_listPreferences,
                               TabWishlistServicesBase{*m_flow, m_tags, m_locale, &m_flags});
                       }}};
    m_window = new QWidget;
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *shell = new MobileTabShell(scope, std::move(services), m_locale, m_window);
    layout->addWidget(shell);
    new OverlayLayer(m_window);
    m_window->setFixedSize(kPhone);
    m_window->show();
    settleAll();
    ASSERT_EQ(shell->tabs().tabs().size(), 2);
    both(*m_window, u"mobile_shell"_s);
    shell->openDrawer();
    settleAll();
    both(*m_window, u"mobile_drawer"_s);
    OverlayLayer::nearest(shell)->popAll();
    // the bottom bar switches to the wishlist, built on first show
    QTest::mouseClick(shell->bottomBar().button(1), Qt::LeftButton);
    settleAll();
    EXPECT_NE(shell->page(u"wishlist"_s), nullptr);
    EXPECT_TRUE(shell->page(u"wishlist"_s)->isVisible());
    delete m_window;
    // TearDown deletes m_window as well; null turns that into a step without effect instead of a
    // second delete.
    m_window = nullptr;
}

} // namespace
} // namespace dazz::test
