// The phone layout's frame: the page stack and its back rule, the overlays along the edges,
// and the projects flow's pages and answers.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "mobile/mobile_layout.h"
#include "mobile/shell/mobile_bars.h"
#include "mobile/shell/mobile_overlays.h"
#include "mobile/shell/mobile_placeholder.h"
#include "mobile_fixture.h"
#include "overlays/overlay_route.h"
#include "started_task.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

using S = ProjectStatusTypes;

class MobileShellTest : public MobileFixture
{};

// Going back has an order: the top overlay, then the top page, then nothing. goBack() is used for
// the first step and the Escape key for the others, so both ways in are covered.
TEST_F(MobileShellTest, EscClosesTheTopOverlayThenThePageAndStopsAtTheFirstPage)
{
    auto *tabs = new QLabel(u"tabs"_s);
    show(tabs);
    m_navigator->push(new QLabel(u"viewer"_s), u"Project Viewer Page"_s);
    auto *sheet = new QLabel(u"sheet"_s);
    OverlayRoute *route = openMobileBottomSheet(m_navigator, sheet, u"sheet"_s);
    ASSERT_NE(route, nullptr);
    settleAll();
    // the sheet stands along the bottom edge, as wide as the window
    const QRect sheetRect = route->content()->geometry();
    // QRect::bottom() is the last row inside the box, so a sheet touching the lower edge of an 844
    // high window ends at 843.
    EXPECT_EQ(sheetRect.width(), kPhone.width());
    EXPECT_EQ(sheetRect.bottom(), kPhone.height() - 1);

    // the grab bar, centred above the content
    auto *handle = route->content()->findChild<QWidget *>(u"sheetHandle"_s);
    ASSERT_NE(handle, nullptr);
    EXPECT_LT(handle->geometry().bottom(), sheet->geometry().top());
    // One pixel of slack for rounding: in a content 390 wide, half the width is 195, while
    // QRect::center() of a full-width box from 0 to 389 gives 194.
    EXPECT_NEAR(handle->geometry().center().x(), route->content()->width() / 2, 1);

    m_navigator->goBack();
    settleAll();
    // The sheet took the whole step back: the layer is empty, yet the viewer page is still on the
    // stack.
    EXPECT_TRUE(layer().isEmpty());
    EXPECT_EQ(m_navigator->routeNames(), QStringList({u"/"_s, u"Project Viewer Page"_s}));

    QTest::keyClick(m_navigator, Qt::Key_Escape);
    settleAll();
    EXPECT_EQ(m_navigator->routeNames(), QStringList({u"/"_s}));
    EXPECT_EQ(m_navigator->topPage(), tabs);
    // nothing more to go back to: the first page stays
    QTest::keyClick(m_navigator, Qt::Key_Escape);
    settleAll();
    EXPECT_EQ(m_navigator->topPage(), tabs);
}

TEST_F(MobileShellTest, BackArrowLeadsThePageBarAndGoesBack)
{
    auto *tabs = new QLabel(u"tabs"_s);
    show(tabs);
    showMobilePlaceholder(tabs, u"Kit Check"_s, u"Kit Check"_s);
    settleAll();
    // Read after the push has settled, so this is the placeholder page and not the label below it.
    QWidget *page = m_navigator->topPage();
    auto *bar = page->findChild<MobileAppBar *>();
    ASSERT_NE(bar, nullptr);
    auto *back = bar->findChild<QToolButton *>(u"backButton"_s);
    ASSERT_NE(back, nullptr);
    // on the leading edge, before the title, as on any phone
    EXPECT_LT(back->geometry().left(), 8);
    EXPECT_LT(back->geometry().right(), bar->title()->geometry().left());

    QTest::mouseClick(back, Qt::LeftButton);
    settleAll();
    EXPECT_EQ(m_navigator->routeNames(), QStringList({u"/"_s}));
}

TEST_F(MobileShellTest, PreviewWindowTitleFollowsTheLanguage)
{
    QWidget window;
    // Called once. The later titles must come from the language change alone, without a second
    // call.
    showPreviewTitle(window, m_locale);
    EXPECT_EQ(window.windowTitle(), u"DazzLoom \u2013 Phone Preview"_s);
    m_locale.setLocale(u"de"_s);
    EXPECT_EQ(window.windowTitle(), u"DazzLoom \u2013 Handy-Vorschau"_s);
    m_locale.setLocale(u"en"_s);
}

TEST_F(MobileShellTest, PopUntilStopsAtTheNamedPageOrTheFirst)
{
    show(new QLabel(u"tabs"_s));
    m_navigator->push(new QLabel, u"Project Viewer Page"_s);
    m_navigator->push(new QLabel, u"Project Editor"_s);
    m_navigator->push(new QLabel, u"Add Leftovers"_s);
    // Two pages go at once and the named one stays. With a name that is not on the stack, the next
    // call goes down to the first page and stops there.
    m_navigator->popUntil(u"Project Viewer Page"_s);
    EXPECT_EQ(m_navigator->routeNames(), QStringList({u"/"_s, u"Project Viewer Page"_s}));
    m_navigator->popUntil(u"nowhere"_s);
    EXPECT_EQ(m_navigator->routeNames(), QStringList({u"/"_s}));
}

// The form counts as the first kit's when the collection is empty, no cover was handed in and the
// kit is not for the wishlist. Each row of the table changes one of these conditions, and the last
// step changes the collection.
TEST_F(MobileShellTest, NewKitFormCountsTheFirstKitOnlyForAnEmptyCollection)
{
    auto *tabs = new QLabel(u"tabs"_s);
    show(tabs);

    struct Case
    {
        const char *what;
        bool wishList;
        std::optional<QString> cover;
        bool firstKit;
        QString route;
    };

    const std::vector<Case> cases = {
        {"empty collection", false, std::nullopt, true, u"Project Editor"_s},
        {"with a cover", false, u"/tmp/cover.png"_s, false, u"Project Editor"_s},
        {"wishlist item", true, std::nullopt, false, u"WishList Item Adder"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so the single request and the single event found below belong to
        // this call.
        m_sink.events.clear();
        m_editorRequests.clear();
        runTask(m_flow->createProject(QPointer<QObject>(tabs), c.wishList, u"fab"_s, c.cover));
        ASSERT_EQ(m_editorRequests.size(), 1u);
        EXPECT_EQ(m_editorRequests.front().firstKit, c.firstKit);
        EXPECT_EQ(m_navigator->routeNames().constLast(), c.route);
        // The event's name depends on the kind of kit, and its first_kit parameter must agree with
        // the request the editor received.
        const AnalyticsParameters parameters =
            m_sink.only(c.wishList ? u"wishlist_add_opened"_s : u"project_add_opened"_s);
        EXPECT_NE(std::find(parameters.begin(),
                            parameters.end(),
                            std::pair<QString, AnalyticsValue>(u"first_kit"_s, c.firstKit)),
                  parameters.end());
        // Back to the first page, so that the pages of the cases do not pile up.
        m_navigator->popUntil(MobileNavigator::rootRoute());
    }
    // one kit in the collection: no longer the first
    store(phoneKit(u"Meadow"_s));
    m_editorRequests.clear();
    // Same arguments as the first row, which gave true; the one stored kit alone turns the answer
    // to false.
    runTask(m_flow->createProject(QPointer<QObject>(tabs), false, u"fab"_s, std::nullopt));
    ASSERT_EQ(m_editorRequests.size(), 1u);
    EXPECT_FALSE(m_editorRequests.front().firstKit);
}

TEST_F(MobileShellTest, EditorResultsMoveThroughThePages)
{
    auto *tabs = new QLabel(u"tabs"_s);
    show(tabs);
    // Never stored in the database: the flow's page changes need just the object.
    const Project stored = phoneKit(u"Harbour"_s, S::Started, {.documentID = u"k1"_s});
    // Starts from the first page each time, because the outcomes leave different stacks behind.
    // Opening the editor also puts the newest label into m_editor, so the next onEditorFinished()
    // speaks of the right page.
    const auto openEditorOverViewer = [&] {
        m_navigator->popUntil(MobileNavigator::rootRoute());
        m_flow->openProject(tabs, stored);
        m_flow->editProject(m_navigator->topPage(), stored);
        settleAll();
        EXPECT_EQ(m_navigator->routeNames(),
                  QStringList({u"/"_s, u"Project Viewer Page"_s, u"Project Editor"_s}));
    };

    openEditorOverViewer();
    // A cancel removes the editor alone and the viewer stays. The update and the deletion below go
    // back to the first page, past the viewer.
    m_flow->onEditorFinished(m_editor, ProjectEditorCancelled{});
    EXPECT_EQ(m_navigator->routeNames(), QStringList({u"/"_s, u"Project Viewer Page"_s}));

    openEditorOverViewer();
    m_flow->onEditorFinished(m_editor, ProjectEditorUpdated{true, std::nullopt});
    EXPECT_EQ(m_navigator->routeNames(), QStringList({u"/"_s}));

    openEditorOverViewer();
    m_flow->onEditorFinished(m_editor, ProjectEditorDeleted{});
    EXPECT_EQ(m_navigator->routeNames(), QStringList({u"/"_s}));

    // a new wishlist item: the user lands on its page
    m_flow->editProject(tabs, stored);
    const Project wish = phoneKit(u"Wish"_s, S::WishList, {.documentID = u"w1"_s});
    // Opened straight from the tabs, so the editor's place is taken by the viewer of the inserted
    // item. The label's text proves it is the new wish and not the kit that was being edited.
    m_flow->onEditorFinished(m_editor, ProjectEditorInserted{wish});
    settleAll();
    EXPECT_EQ(m_navigator->routeNames(), QStringList({u"/"_s, u"WishList Item Viewer Page"_s}));
    EXPECT_EQ(qobject_cast<QLabel *>(m_navigator->topPage())->text(), u"Wish"_s);
}

} // namespace
} // namespace dazz::test
