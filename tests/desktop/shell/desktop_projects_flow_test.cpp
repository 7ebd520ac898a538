/*
 * Checks how opening and ending a project editor affects the overlays, the current selection and
 * the recorded analytics. The fixture puts a page under an overlay layer in a real window and
 * gives the flow a factory that records each request and returns a plain button as the editor. A
 * test opens an editor through the flow, then plays its ending by calling onEditorFinished with a
 * result of its choice. The outcome is read from the layer's routes, the selection state and the
 * recording sink.
 */
#include "desktop/shell/desktop_projects_flow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "blocs/desktop_selection_cubit.h"
#include "desktop_test_support.h"
#include "fake_clock.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "services/analytics_manager.h"
#include "start_up_fakes.h"
#include "utils/fire_and_forget.h"
#include "utils/user_scope.h"

using namespace Qt::StringLiterals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace dazz::test {
namespace {

// Kits differ just in id and list; type, coverage and status are fixed, so they cannot explain a
// difference between two cases.
Project kit(const QString &id, bool wishList)
{
    Project::Changes changes;
    changes.documentID = id;
    changes.isWishList = wishList;
    return Project(
        DrillType::Square, FullOrPartialDrillType::Full, ProjectStatusTypes::Started, changes);
}

class DesktopProjectsFlowTest : public ::testing::Test
{
protected:
    // This body runs after all members are built, m_flow included. The flow is therefore
    // constructed before the texts are installed and before the window has an overlay layer.
    DesktopProjectsFlowTest()
    {
        m_locale.install();
        m_locale.initialize();
        auto *layout = new QVBoxLayout(&m_window);
        // The layout hands m_page to m_window, which deletes it; the fixture must not.
        layout->addWidget(m_page);
        new OverlayLayer(&m_window);
        m_window.resize(1280, 720);
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        settle();
    }

    // Keeps the request for later checks and remembers the newest editor. The lambda holds `this`,
    // so it must not outlive the fixture.
    DesktopProjectEditorFactory editorFactory()
    {
        return [this](UserScope &, const DesktopEditorRequest &request) {
            m_requests.push_back(request);
            auto *editor = new QPushButton(u"Save"_s);
            editor->setObjectName(u"fakeEditor"_s);
            m_editor = editor;
            return editor;
        };
    }

    OverlayLayer &layer() { return *OverlayLayer::nearest(m_page); }

    FakeClock m_clock;
    RecordingSink m_sink;
    AnalyticsManager m_analytics{m_sink, m_clock};
    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    UserScope m_scope{u"alice"_s};
    DesktopSelectionCubit m_selection;
    std::vector<DesktopEditorRequest> m_requests;
    // Becomes null by itself once the editor widget is destroyed, so a test can see whether a live
    // editor exists.
    QPointer<QWidget> m_editor;
    QWidget m_window;
    QWidget *m_page = new QWidget;
    // Declared last because it takes the scope, the selection and the analytics by reference, and
    // its factory writes to m_requests and m_editor. It is also destroyed first.
    DesktopProjectsFlow m_flow{m_scope, m_selection, m_analytics, editorFactory()};
};

// All rows share one flow and one selection, so each row sets its own starting selection before
// opening the editor.
TEST_F(DesktopProjectsFlowTest, EditorEndMovesTheSelection)
{
    struct Case
    {
        const char *name;
        std::optional<DesktopSelection> before;
        ProjectEditorResult result;
        std::optional<DesktopSelection> after;
    };

    // In ProjectEditorUpdated the first field reports a move to the other list: the selected {a,
    // true} becomes {a, false}. The same result without a selection must not create one.
    const Case cases[] = {
        {"a new wishlist item is selected as one",
         std::nullopt,
         ProjectEditorInserted{kit(u"new"_s, true)},
         DesktopSelection{u"new"_s, true}},
        {"a new kit is selected",
         DesktopSelection{u"a"_s, true},
         ProjectEditorInserted{kit(u"new"_s, false)},
         DesktopSelection{u"new"_s, false}},
        {"a deleted kit leaves nothing selected",
         DesktopSelection{u"a"_s, false},
         ProjectEditorDeleted{},
         std::nullopt},
        {"a moved kit stays selected in its new list",
         DesktopSelection{u"a"_s, true},
         ProjectEditorUpdated{true, std::nullopt},
         DesktopSelection{u"a"_s, false}},
        {"a move without a selection selects nothing",
         std::nullopt,
         ProjectEditorUpdated{true, std::nullopt},
         std::nullopt},
        {"an update in place changes nothing",
         DesktopSelection{u"a"_s, false},
         ProjectEditorUpdated{false, std::nullopt},
         DesktopSelection{u"a"_s, false}},
        {"cancelling changes nothing",
         DesktopSelection{u"a"_s, false},
         ProjectEditorCancelled{},
         DesktopSelection{u"a"_s, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            m_selection.select(c.before->documentId, c.before->isWishList);
        else
            m_selection.clear();
        // The edited kit is the same in every row, so the outcomes differ through the earlier
        // selection and the result alone.
        m_flow.editProject(m_page, kit(u"a"_s, false));
        ASSERT_FALSE(m_editor.isNull());
        // Exactly one route also shows that the previous row left no overlay behind.
        ASSERT_EQ(layer().routes().size(), 1);

        m_flow.onEditorFinished(m_editor, c.result);
        EXPECT_TRUE(layer().isEmpty()); // closed for every result
        EXPECT_EQ(m_selection.state(), c.after);
    }
}

TEST_F(DesktopProjectsFlowTest, FinishedKitIsOfferedItsLeftoversOverTheNavigator)
{
    std::vector<QString> offered;
    // The offer must receive the window, not m_page, although the editing started from the page.
    m_flow.setLeftoversOffer([&](QWidget *navigator, const Project &project) {
        EXPECT_EQ(navigator, &m_window);
        offered.push_back(*project.documentID());
    });
    m_flow.editProject(m_page, kit(u"a"_s, false));
    // The kit in the second field is what triggers the offer; the first field is false, so no move
    // between lists is involved.
    m_flow.onEditorFinished(m_editor, ProjectEditorUpdated{false, kit(u"a"_s, false)});
    EXPECT_THAT(offered, ElementsAre(u"a"_s));
}

TEST_F(DesktopProjectsFlowTest, OpeningAKitFromADialogClosesItFirst)
{
    auto *button = new QPushButton(u"Open"_s);
    openDesktopPageDialog(
        m_page, [button] { return button; }, u"Kit Check"_s);
    // The sheet lies on top of the dialog that holds the button, so closing just one route would
    // not be enough.
    openDesktopPageSheet(m_page, QSize(480, 340), new QLabel, u"Stats Kits List"_s);
    ASSERT_EQ(layer().routes().size(), 2);
    // The final checks cannot tell in which order things happened. This listener runs during the
    // selection change and fails if an overlay is still open at that moment.
    const Subscription watch = m_selection.listen([&](const std::optional<DesktopSelection> &) {
        EXPECT_TRUE(layer().isEmpty()) << "selected before the overlays closed";
    });

    // `button` belongs to the dialog that this call closes, so it is not touched afterwards.
    m_flow.openProject(button, kit(u"w1"_s, true));

    EXPECT_TRUE(layer().isEmpty());
    EXPECT_EQ(m_selection.state(), (DesktopSelection{u"w1"_s, true}));
}

TEST_F(DesktopProjectsFlowTest, EditorIgnoresClicksOutsideAndEsc)
{
    fireAndForget(m_flow.createProject(QPointer<QObject>(m_page), true, u"toolbar"_s, std::nullopt),
                  u"create"_s);
    ASSERT_EQ(layer().routes().size(), 1);
    OverlayRoute *route = layer().top();
    EXPECT_EQ(route->name(), u"WishList Item Adder"_s);
    // The point lies in the corner of the route, outside the editor; the key press goes to the
    // editor itself.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(m_editor, Qt::Key_Escape);
    // Comparing the route pointer shows that it was neither closed nor replaced by another one.
    EXPECT_EQ(layer().top(), route);
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_TRUE(m_requests[0].isWishList);
    EXPECT_FALSE(m_requests[0].project.has_value());
    // This counts the parameters of the single event, not the events.
    EXPECT_EQ(m_sink.only(u"wishlist_add_opened"_s).size(), 2u);
}

TEST_F(DesktopProjectsFlowTest, CreateFromAGoneCallerDoesNothing)
{
    // The QPointer clears itself when `closed` is destroyed at the end of the block, so the flow
    // receives a null caller.
    QPointer<QObject> gone;
    {
        QWidget closed;
        gone = &closed;
    }
    fireAndForget(m_flow.createProject(gone, false, u"toolbar"_s, u"/tmp/cover.jpg"_s),
                  u"create"_s);
    EXPECT_TRUE(m_requests.empty());
    EXPECT_THAT(m_sink.names(), IsEmpty());

    // The same kind of call from a living caller goes through, which shows that the silence above
    // came from the missing caller and not from the cover or the list.
    fireAndForget(
        m_flow.createProject(QPointer<QObject>(m_page), false, u"kit_check"_s, u"/tmp/cover.jpg"_s),
        u"create"_s);
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].cover, std::optional<QString>(u"/tmp/cover.jpg"_s));
    EXPECT_EQ(layer().top()->name(), u"Project Editor"_s);
    EXPECT_THAT(m_sink.names(), ElementsAre(u"project_add_opened"_s));
}

// Builds its own objects because the fixture's flow has an editor factory, while this one is given
// an empty one.
TEST(DesktopProjectsFlowEditorTest, WithoutAnEditorNothingCanBeEdited)
{
    FakeClock clock;
    RecordingSink sink;
    AnalyticsManager analytics{sink, clock};
    UserScope scope{u"alice"_s};
    DesktopSelectionCubit selection;
    DesktopProjectsFlow flow{scope, selection, analytics, {}};
    EXPECT_FALSE(flow.canEdit());
    QWidget window;
    auto *page = new QWidget(&window);
    new OverlayLayer(&window);
    // The window does have an overlay layer, so an empty layer afterwards means the call was
    // declined, not that it had nowhere to open.
    flow.editProject(page, kit(u"a"_s, false));
    EXPECT_TRUE(OverlayLayer::nearest(page)->isEmpty());
}

} // namespace
} // namespace dazz::test
