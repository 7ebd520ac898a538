/*
 * Checks the desktop wishlist page from the outside: search, adding items, clearing a search that
 * finds nothing, and the canvas sizes button that depends on a feature flag. Items enter through
 * m_source, input goes in as simulated clicks and keys, and results are read from named child
 * widgets, the model and the recorded add requests. The flag test also replaces the services in
 * the user scope, so it has to take down the window and the scope itself in a set order.
 */
#include "desktop/projects/desktop_wishlist_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "blocs/wishlists_cubit.h"
#include "desktop/projects/desktop_projects_page.h"
#include "desktop/projects/kit_sections_model.h"
#include "desktop/projects/kit_sections_view.h"
#include "desktop/start_up/theme_seam.h"
#include "desktop_test_support.h"
#include "projects_page_fixture.h"
#include "scripted_http_client.h"
#include "services/canvas_sizes/canvas_picture.h"
#include "services/feature_flags.h"
#include "styles/canvas_sizes_colors.h"
#include "widget_helpers.h"
#include "widgets/desktop_search_field.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

using S = ProjectStatusTypes;

// Ids are not padded but names are: the item with id w1 is called "Wish 01". That is why a search
// for "wish 1" finds only "Wish 10" and "Wish 11" among twelve items.
QList<Project> wishes(int count)
{
    QList<Project> out;
    for (int i = 0; i < count; ++i)
        out.append(pageKit(u"w%1"_s.arg(i), u"Wish %1"_s.arg(i, 2, 10, QChar(u'0')), S::WishList));
    return out;
}

class DesktopWishlistPageTest : public ProjectsPageFixture
{
protected:
    DesktopWishlistPage &makePage()
    {
        m_page = new DesktopWishlistPage(m_scope, m_locale, {});
        return show(m_page);
    }

    // Serves both search fields, as they are the same widget type under different names:
    // wishlistSearch in the toolbar and listPaneSearch beside an open item.
    QLineEdit *field(const QString &name) const
    {
        return child<DesktopSearchField>(*m_page, name)->lineEdit();
    }

    bool inWorkspace() const { return child<QWidget>(*m_page, u"workspace"_s)->isVisible(); }

    DesktopWishlistPage *m_page = nullptr;
};

TEST_F(DesktopWishlistPageTest, ToolbarSearchShowsInTheListPaneWithTheWholeCount)
{
    m_source->publishWishlist(wishes(12));
    makePage();
    EXPECT_EQ(child<QLabel>(*m_page, u"toolbarSubtitle"_s)->text(), u"12 items"_s);
    EXPECT_EQ(child<DesktopSearchField>(*m_page, u"wishlistSearch"_s)->width(), 250);
    QTest::keyClicks(field(u"wishlistSearch"_s), u"wish 1"_s);
    selection().select(u"w10"_s, true);
    settle();
    ASSERT_TRUE(inWorkspace());
    EXPECT_EQ(field(u"listPaneSearch"_s)->text(), u"wish 1"_s);
    // The count is that of the whole wishlist, although the search leaves two rows.
    EXPECT_EQ(field(u"listPaneSearch"_s)->placeholderText(), u"Filter 12 items"_s);
    QStringList names;
    for (const auto &row : m_page->findChild<KitSectionsModel *>()->sections().front().rows)
        names.append(row->name);
    EXPECT_EQ(names, (QStringList{u"Wish 10"_s, u"Wish 11"_s}));

    QTest::keyClick(m_page, Qt::Key_Escape);
    EXPECT_FALSE(inWorkspace());
}

TEST_F(DesktopWishlistPageTest, EveryAddUsesTheToolbarSource)
{
    m_source->publishWishlist({});
    makePage();
    // each editor is closed before the next add, as the user would
    auto *layer = m_window->findChild<OverlayLayer *>();
    QTest::mouseClick(child<CentredMessage>(*m_page, u"emptyWishlist"_s)->button(), Qt::LeftButton);
    layer->popAll();
    QTest::mouseClick(child<QPushButton>(*m_page, u"addToWishlist"_s), Qt::LeftButton);
    layer->popAll();
    m_page->setFocus();
    QTest::keyClick(m_page, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(m_requests.size(), 3u);
    for (const auto &request : m_requests)
        EXPECT_TRUE(request.isWishList);
    int toolbar = 0;
    for (const auto &[name, parameters] : m_sink.events) {
        // Any other event in the sink fails the test too, and the source has to be the first
        // parameter of each event.
        EXPECT_EQ(name, u"wishlist_add_opened"_s);
        if (std::get<QString>(parameters.front().second) == u"toolbar"_s)
            ++toolbar;
    }
    EXPECT_EQ(toolbar, 3);
}

TEST_F(DesktopWishlistPageTest, NoMatchesClearAllShowsEverythingAgain)
{
    m_source->publishWishlist(wishes(3));
    makePage();
    QTest::keyClicks(field(u"wishlistSearch"_s), u"zzz"_s);
    auto *noMatches = child<CentredMessage>(*m_page, u"noMatches"_s);
    ASSERT_TRUE(noMatches->isVisible());
    EXPECT_EQ(noMatches->message()->text(), u"No wishlist items match your search"_s);
    QTest::mouseClick(noMatches->button(), Qt::LeftButton);
    EXPECT_TRUE(field(u"wishlistSearch"_s)->text().isEmpty());
    EXPECT_FALSE(field(u"wishlistSearch"_s)->hasFocus());
    EXPECT_EQ(m_page->findChild<KitSectionsModel *>()->kitCount(), 3);
}

TEST_F(DesktopWishlistPageTest, OffersCanvasSizesBesideTheSearchWhenTheyAreOn)
{
    m_source->publishWishlist(wishes(2));
    makePage();
    EXPECT_EQ(m_page->findChild<QToolButton *>(u"canvasSizesButton"_s), nullptr);
    // The first page was built before the flags were registered, so a new one is needed. m_page is
    // not to be used again until makePage() sets it.
    delete m_window;
    m_window = nullptr;

    // Lives only as long as the test body, while the flags service keeps a pointer to it in the
    // scope. The scope therefore has to end before the test returns.
    ScriptedHttpClient flagsHttp;
    m_scope.registerFactory<FeatureFlags>(
        [&flagsHttp](UserScope &s) {
            FeatureFlagsEnvironment environment;
            environment.http = &flagsHttp;
            environment.apiHost = u"http://127.0.0.1:1"_s;
            return FeatureFlags::start(false, s.userId(), environment);
        },
        [](FeatureFlags &flags) { flags.dispose(); });
    m_scope.registerFactory<CanvasSizesSources>(
        [](UserScope &) { return std::make_unique<CanvasSizesSources>(); });
    // Creates the service now, so its request is already waiting in flagsHttp when the page is
    // built.
    m_scope.get<FeatureFlags>();
    // the page is there before the flags answer, as after a sign-in: the button follows them
    makePage();
    EXPECT_EQ(m_page->findChild<QToolButton *>(u"canvasSizesButton"_s), nullptr);
    EXPECT_EQ(child<DesktopSearchField>(*m_page, u"wishlistSearch"_s)->width(), 250);
    flagsHttp.release(HttpResponse{
        200, {}, R"({"features":{"dazzloom-canvas-sizes":{"defaultValue":true}}})", {}});
    settle();
    auto *button = child<QToolButton>(*m_page, u"canvasSizesButton"_s);
    EXPECT_EQ(button->toolTip(), u"Try canvas sizes"_s);
    EXPECT_EQ(m_page->canvasSizesSlot()->indexOf(button), 0);
    // The search field gives up 42 pixels, from 250 to 208, once the button stands beside it.
    EXPECT_EQ(child<DesktopSearchField>(*m_page, u"wishlistSearch"_s)->width(), 208);

    // the page is built once: the icon's colour and the tooltip follow later switches
    const auto iconColor = [button] { return glyphColor(button->icon().pixmap(18).toImage()); };
    EXPECT_TRUE(nearColor(iconColor(), CanvasSizesColors::current().palette.accent));
    const QColor lightAccent = CanvasSizesColors::current().palette.accent;
    applyAppTheme(*qApp, true);
    settle();
    // Makes sure the two themes really differ in accent; otherwise an icon that never changed
    // would pass.
    ASSERT_FALSE(nearColor(CanvasSizesColors::current().palette.accent, lightAccent));
    EXPECT_TRUE(nearColor(iconColor(), CanvasSizesColors::current().palette.accent));
    applyAppTheme(*qApp, false);
    settle();
    EXPECT_TRUE(nearColor(iconColor(), lightAccent));
    m_locale.setLocale(u"de"_s);
    // There is no settle() after the switch, so the tooltip must change within the setLocale()
    // call.
    EXPECT_EQ(button->toolTip(), m_locale.localizations().canvasSizesButton());
    EXPECT_EQ(button->accessibleName(), button->toolTip());
    m_locale.setLocale(u"en"_s);
    EXPECT_EQ(button->toolTip(), u"Try canvas sizes"_s);

    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    auto *dialog = m_window->findChild<QWidget *>(u"canvasSizesDialog"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(m_window->findChild<QWidget *>(u"canvasPictureStep"_s), Qt::Key_Escape);
    settle();
    // The lookup finds hidden widgets as well, so null means the dialog has been destroyed, not
    // just closed.
    EXPECT_EQ(m_window->findChild<QWidget *>(u"canvasSizesDialog"_s), nullptr);
    // The window goes first because its page uses services from the scope. Ending the scope comes
    // next, while flagsHttp still exists for the flags service to be disposed.
    delete m_window;
    m_window = nullptr;
    m_scope.end();
}

} // namespace
} // namespace dazz::test
