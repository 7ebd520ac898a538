// The phone tabs' ways into the kit check and the canvas sizes, which bring the desktop's
// screens over the whole phone.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include "desktop/canvas_sizes/desktop_canvas_sizes_dialog.h"
#include "desktop/kit_check/kit_check_panel.h"
#include "kit_pictures.h"
#include "mobile/canvas_sizes/mobile_canvas_sizes.h"
#include "mobile/kit_check/mobile_kit_check.h"
#include "mobile/projects/tab_search_field.h"
#include "mobile/widgets/pull_to_reveal_scroll_view.h"
#include "mobile/wishlist/tab_wishlist.h"
#include "mobile_fixture.h"
#include "overlays/overlay_route.h"
#include "run_task.h"
#include "scripted_http_client.h"
#include "services/feature_flags.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

using Json = nlohmann::ordered_json;
using S = ProjectStatusTypes;
using A = WishlistAction;

// Puts the phone's tabs over scripted services: a picture picker that answers at once, a backend
// that sends a fixed reply, and canvas picture sources that yield nothing. A test sets the flags,
// shows a tab, taps an entry, lets everything settle, and then looks at the overlay layer, the
// navigator and the recorded events.
class FeatureStartsTest : public MobileFixture
{
protected:
    void SetUp() override
    {
        MobileFixture::SetUp();
        m_picture = m_dir.filePath(u"shot.png"_s);
        // A real image file, as the check is given a path and not a picture in memory. It goes
        // with the temporary folder.
        renderKitCover(3, QSize(300, 400)).save(m_picture);
        m_pickAnswer = m_picture;
        // By default the backend finds no match; tests that need one call answerWith() again
        // before tapping.
        answerWith(Json::array());
    }

    // The phone's kit check over a scripted backend client (nothing leaves the process).
    MobileKitCheckServices kitCheckServices()
    {
        MobileKitCheckServices services;
        services.locale = &m_locale;
        services.flow = m_flow.get();
        // Runs for each check that is started, so every check gets its own cubit, while the HTTP
        // client, clock and analytics are the fixture's and can be inspected afterwards.
        services.makeCheck = [this](QString file, KitCheckSource source) {
            KitCheckServices check;
            check.api = std::make_shared<KitCheckApi>(
                m_http,
                m_clock,
                u"http://127.0.0.1:9"_s,
                [] { return readyTask(std::optional<QString>(u"tok"_s)); },
                [] { return readyTask(u"1.0"_s); });
            // Resolves the ids in the backend's matches against the test's repository, so a match
            // must name a kit that was stored first.
            check.projectById = [this](const QString &id) {
                return m_repository->projectByDocumentId(id);
            };
            check.analytics = &m_analytics;
            check.clock = &m_clock;
            // Fixed bytes stand for the encoded picture, so the outcome does not depend on image
            // encoding.
            check.encode = [](QString) { return readyTask(QByteArray("JPEG")); };
            return std::make_unique<KitCheckCubit>(std::move(file), std::move(check), source);
        };
        services.pick = [this](QWidget *) {
            // Counted even when the answer is empty, which lets a test tell a cancelled pick from
            // a tap that never reached the picker.
            ++m_picks;
            return readyTask(ImagePickResult{m_pickAnswer, std::nullopt});
        };
        return services;
    }

    // The canvas sizes' picture step over sources that open nothing.
    MobileFeatureStarts starts()
    {
        MobileFeatureStarts s;
        s.kitCheck = kitCheckStart(kitCheckServices());
        // The start returns nothing to its caller, so the task is handed to fireAndForget(). The
        // callback records the source under which the sizes were opened, for the test to compare.
        s.canvasSizes = [this](QWidget *from) {
            CanvasPictureSources sources;
            sources.chooseFile = [](QWidget *) { return readyTask(std::optional<QString>()); };
            sources.pastedFiles = [] { return readyTask(QStringList()); };
            const auto opened = [this](const QString &source) { m_opened.append(source); };
            fireAndForget(startCanvasSizes(from, std::move(sources), &m_locale, opened),
                          u"canvas sizes"_s);
        };
        return s;
    }

    void answerWith(Json matches)
    {
        const Json body = {{"checkId", "c1"},
                           {"checked", 2},
                           {"withoutPhoto", 0},
                           {"preparing", 0},
                           {"matches", std::move(matches)}};
        // The handler runs long after this function has returned, so it holds its own copy of the
        // body. It gives the same reply to any request, whatever was asked.
        m_http.setHandler([body](const HttpRequest &) {
            return HttpResponse{200, {}, QByteArray::fromStdString(body.dump()), {}};
        });
    }

    TabProjects &showProjects()
    {
        TabProjectsServices services = projectsTabServices();
        services.starts = starts();
        return show(new TabProjects(services));
    }

    TabWishlist &showWishlist()
    {
        // The flags are handed over as a pointer. The tests here fill them before calling this, so
        // the tab is built with its entries already switched on.
        TabWishlistServicesBase services{*m_flow, m_tags, m_locale, &m_flags, starts()};
        return show(new TabWishlistWithBloc(*m_source, *m_listPreferences, services)).tab();
    }

    QStringList layerRoutes()
    {
        QStringList names;
        for (const OverlayRoute *route : layer().routes())
            names.append(route->name());
        return names;
    }

    // Null while no check is open, so callers assert on it before using the page.
    MobileKitCheckPage *kitCheckPage() { return m_window->findChild<MobileKitCheckPage *>(); }

    // Returns the value from the first recorded event that has this name and key, or an empty
    // string if there is none. Older events win, so a test that repeats an action has to clear
    // m_sink.events in between. A value that is not a QString makes std::get throw.
    QString eventParameter(const QString &event, const QString &key) const
    {
        for (const auto &[name, parameters] : m_sink.events) {
            if (name != event)
                continue;
            for (const auto &[k, value] : parameters) {
                if (k == key)
                    return std::get<QString>(value);
            }
        }
        return {};
    }

    QTemporaryDir m_dir;
    QString m_picture;
    std::optional<QString> m_pickAnswer;
    int m_picks = 0;
    QStringList m_opened;
    ScriptedHttpClient m_http;
};

// Runs the same check from three places and expects the same result, down to the analytics source,
// which is search_icon for the wishlist tile too. The rounds share one fixture, so kits stored by
// one case are still there in the next.
TEST_F(FeatureStartsTest, EveryKitCheckEntryChecksThePickedPictureOverTheWholePhone)
{
    struct Case
    {
        const char *entry;
        std::vector<QStringView> flags;
        std::function<void()> tap;
    };

    const std::vector<Case> cases = {
        {"projects search field",
         {kKitCheckFlag},
         [this] {
             store(phoneKit(u"Harbour"_s));
             TabProjects &tab = showProjects();
             // The search field has to be pulled into view, and the move settled, before its
             // button is clicked.
             tab.pullView().setRevealed(true);
             settleAll();
             // A fatal failure in here leaves the lambda alone, not the test; the route check
             // after tap() is what then stops the round.
             ASSERT_NE(tab.searchField().kitCheckButton(), nullptr);
             QTest::mouseClick(tab.searchField().kitCheckButton(), Qt::LeftButton);
         }},
        {"wishlist tile",
         {kKitCheckFlag, kCanvasSizesFlag},
         [this] {
             TabWishlist &tab = showWishlist();
             // These tiles belong to a wishlist without items. The case before stores a kit that
             // is no wish and the case after stores one that is, so the order of the table
             // matters.
             ASSERT_NE(tab.emptyActions(), nullptr);
             QTest::mouseClick(tab.emptyActions()->tile(A::kitCheck), Qt::LeftButton);
         }},
        {"wishlist search field",
         {kKitCheckFlag},
         [this] {
             store(phoneKit(u"Wish"_s, S::WishList));
             TabWishlist &tab = showWishlist();
             tab.pullView().setRevealed(true);
             settleAll();
             ASSERT_NE(tab.header().searchField().kitCheckButton(), nullptr);
             QTest::mouseClick(tab.header().searchField().kitCheckButton(), Qt::LeftButton);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        // Each round switches on its own flags and nothing left from the round before.
        m_flags.on.clear();
        for (const QStringView flag : c.flags)
            m_flags.on.insert(flag.toString());
        // eventParameter() returns the first match, so an event of the previous round would
        // otherwise answer for this one.
        m_sink.events.clear();
        c.tap();
        settleAll();
        ASSERT_EQ(layerRoutes(), QStringList{u"Kit Check"_s});
        MobileKitCheckPage *page = kitCheckPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->cubit().firstPicture(), m_picture);
        // The scripted tasks are ready at once, so the check has already run to its end when
        // settleAll() returns.
        EXPECT_TRUE(std::holds_alternative<KitCheckDone>(page->cubit().state()));
        // the desktop's side panel gives way to the phone's width
        ASSERT_NE(page->panel(), nullptr);
        EXPECT_GT(page->panel()->width(), KitCheckPanel::kWidth);
        EXPECT_EQ(eventParameter(u"kit_check_started"_s, u"source"_s), u"search_icon"_s);
        // its close button ends the check and its screen
        QTest::mouseClick(page->panel()->findChild<QToolButton *>(u"kitCheckClose"_s),
                          Qt::LeftButton);
        settleAll();
        EXPECT_TRUE(layer().isEmpty());
        // The next case shows its tab afresh. Clearing the pointer keeps the deleted window from
        // being used in between.
        delete m_window;
        m_window = nullptr;
        settleAll();
    }
}

TEST_F(FeatureStartsTest, CancelledPickStartsNoCheck)
{
    m_flags.on = {kKitCheckFlag.toString(), kCanvasSizesFlag.toString()};
    // An empty answer is what the picker gives when the person backs out.
    m_pickAnswer.reset();
    TabWishlist &tab = showWishlist();
    QTest::mouseClick(tab.emptyActions()->tile(A::kitCheck), Qt::LeftButton);
    settleAll();
    // Proves that the tap did reach the picker, so the empty layer and the absent requests below
    // come from the cancelled pick.
    EXPECT_EQ(m_picks, 1);
    EXPECT_TRUE(layer().isEmpty());
    EXPECT_TRUE(m_http.requests().empty());
}

TEST_F(FeatureStartsTest, OpeningTheMatchedKitLeavesTheCheckForTheKitsPage)
{
    m_flags.on = {kKitCheckFlag.toString()};
    store(phoneKit(u"Harbour"_s));
    const QString id = m_repository->projectItems().constFirst().documentID().value();
    // The single match carries the stored kit's own id, which projectById looks up to give the
    // panel a kit to open.
    answerWith(
        Json::array({{{"projectId", id.toStdString()}, {"level", "strong"}, {"score", 0.9}}}));
    TabProjects &tab = showProjects();
    tab.pullView().setRevealed(true);
    settleAll();
    QTest::mouseClick(tab.searchField().kitCheckButton(), Qt::LeftButton);
    settleAll();
    MobileKitCheckPage *page = kitCheckPage();
    ASSERT_NE(page, nullptr);
    auto *open = page->panel()->findChild<QPushButton *>(u"kitCheckOpen"_s);
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    settleAll();
    // Opening the kit must close the check as well, or its overlay would still cover the page that
    // was just pushed.
    EXPECT_TRUE(layer().isEmpty());
    EXPECT_EQ(m_navigator->routeNames().constLast(), u"Project Viewer Page"_s);
    EXPECT_EQ(eventParameter(u"kit_check_action"_s, u"action"_s), u"open"_s);
}

// Relies on the empty match list from SetUp(): with nothing found, the panel offers to add the
// picture as a wish. The picked file must then reach the editor as the cover, with the wishlist
// flag set.
TEST_F(FeatureStartsTest, PictureWithoutMatchBecomesANewWishlistItem)
{
    m_flags.on = {kKitCheckFlag.toString(), kCanvasSizesFlag.toString()};
    TabWishlist &tab = showWishlist();
    QTest::mouseClick(tab.emptyActions()->tile(A::kitCheck), Qt::LeftButton);
    settleAll();
    MobileKitCheckPage *page = kitCheckPage();
    ASSERT_NE(page, nullptr);
    auto *addWish = page->panel()->findChild<QPushButton *>(u"kitCheckAddWish"_s);
    ASSERT_NE(addWish, nullptr);
    QTest::mouseClick(addWish, Qt::LeftButton);
    settleAll();
    EXPECT_TRUE(layer().isEmpty());
    // Fatal, because front() on an empty list would be undefined.
    ASSERT_EQ(m_editorRequests.size(), 1u);
    EXPECT_TRUE(m_editorRequests.front().isWishList);
    EXPECT_EQ(m_editorRequests.front().cover, m_picture);
    EXPECT_EQ(eventParameter(u"wishlist_add_opened"_s, u"source"_s), u"kit_check"_s);
    EXPECT_EQ(m_navigator->routeNames().constLast(), u"WishList Item Adder"_s);
}

TEST_F(FeatureStartsTest, CanvasSizesTileOpensTheSizesOnTheirPictureStep)
{
    m_flags.on = {kCanvasSizesFlag.toString()};
    // With a wish stored the tiles are taken from the header's action row, not from the empty
    // page's actions as in the tests above.
    store(phoneKit(u"Wish"_s, S::WishList));
    TabWishlist &tab = showWishlist();
    tab.pullView().setRevealed(true);
    settleAll();
    ASSERT_NE(tab.header().actionRow(), nullptr);
    QTest::mouseClick(tab.header().actionRow()->tile(A::canvasSizes), Qt::LeftButton);
    settleAll();
    // Exactly one entry: the tile opened the sizes once and named itself as the source.
    EXPECT_EQ(m_opened, QStringList{u"wishlist_button"_s});
    ASSERT_EQ(layerRoutes(), QStringList{u"Canvas Sizes"_s});
    auto *dialog = m_window->findChild<CanvasSizesDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->findChild<CanvasPictureStep *>(), nullptr);
    // over the whole phone, not the desktop's centred box
    ASSERT_NE(dialog->parentWidget(), nullptr);
    // The dialog's parent is compared with the layer, since it is the parent that has to fill the
    // phone.
    EXPECT_EQ(dialog->parentWidget()->size(), layer().size());
    dialog->close();
    settleAll();
    EXPECT_TRUE(layer().isEmpty());
}

// Writes pictures of both overlays in English and German. Its assertions cover only that the right
// screen is open before it is captured.
TEST_F(FeatureStartsTest, Screenshots)
{
    m_flags.on = {kKitCheckFlag.toString(), kCanvasSizesFlag.toString()};
    store(phoneKit(u"Harbour at Dawn"_s));
    const QString id = m_repository->projectItems().constFirst().documentID().value();
    // A strong match, so the kit check is pictured with a found kit and not with an empty result.
    answerWith(
        Json::array({{{"projectId", id.toStdString()}, {"level", "strong"}, {"score", 0.9}}}));
    // Switches the language while the overlay is open and lets it settle before each capture, then
    // returns to English so that the next screen starts from the same state.
    const auto both = [this](const QString &name) {
        for (const QString &language : {u"en"_s, u"de"_s}) {
            m_locale.setLocale(language);
            settleAll();
            writeScreenshot(*m_window, name, language);
        }
        m_locale.setLocale(u"en"_s);
        settleAll();
    };
    TabWishlist &tab = showWishlist();
    QTest::mouseClick(tab.emptyActions()->tile(A::kitCheck), Qt::LeftButton);
    settleAll();
    ASSERT_NE(kitCheckPage(), nullptr);
    both(u"mobile_kit_check"_s);
    // The check has to go first: the route list below is expected to hold the canvas sizes alone.
    layer().pop();
    settleAll();
    QTest::mouseClick(tab.emptyActions()->tile(A::canvasSizes), Qt::LeftButton);
    settleAll();
    ASSERT_EQ(layerRoutes(), QStringList{u"Canvas Sizes"_s});
    both(u"mobile_canvas_sizes"_s);
    layer().pop();
    settleAll();
}

} // namespace
} // namespace dazz::test
