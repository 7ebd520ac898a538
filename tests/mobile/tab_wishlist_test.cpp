// The phone layout's wishlist tab: the actions the flags give, the header's height, the
// search field's own kit-check button and the empty wishlist.
#include "mobile/wishlist/tab_wishlist.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "blocs/wishlists_cubit.h"
#include "desktop/projects/kit_sections_model.h"
#include "late_flags.h"
#include "mobile/projects/mobile_kit_sections_view.h"
#include "mobile/projects/tab_search_field.h"
#include "mobile/widgets/pull_to_reveal_scroll_view.h"
#include "mobile/widgets/text_scale.h"
#include "mobile_fixture.h"
#include "services/feature_flags.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

using S = ProjectStatusTypes;
using A = WishlistAction;

class TabWishlistTest : public MobileFixture
{
protected:
    // The tab gets the address of m_flags, not a copy of its contents. The tests that use this
    // helper switch their flags on first, so the tab finds them while it is being built.
    TabWishlist &showTab()
    {
        auto *tab =
            new TabWishlistWithBloc(*m_source,
                                    *m_listPreferences,
                                    TabWishlistServicesBase{*m_flow, m_tags, m_locale, &m_flags});
        return show(tab).tab();
    }

    // Flags only add up: nothing here takes one out of m_flags, so a second call in the same test
    // keeps what the first one switched on.
    void switchOn(std::initializer_list<QStringView> flags)
    {
        for (const QStringView flag : flags)
            m_flags.on.insert(flag.toString());
    }
};

TEST_F(TabWishlistTest, ActionsFollowTheFlags)
{
    struct Case
    {
        const char *what;
        std::vector<QStringView> flags;
        QList<A> actions;
    };

    // The canvas sizes flag is the gate: without it the other two flags give no action at all.
    // With all three on, the kit check comes first although its flag is given second, so the order
    // belongs to wishlistActions and not to the caller.
    const std::vector<Case> cases = {
        {"canvas sizes off", {kKitCheckFlag, kKitAutofillFlag}, {}},
        {"canvas sizes only", {kCanvasSizesFlag}, {A::canvasSizes}},
        {"all three",
         {kCanvasSizesFlag, kKitCheckFlag, kKitAutofillFlag},
         {A::kitCheck, A::canvasSizes, A::shopLink}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeFlags flags;
        for (const QStringView flag : c.flags)
            flags.on.insert(flag.toString());
        EXPECT_EQ(wishlistActions(&flags), c.actions);
    }
    // No flag service at all counts as every flag being off.
    EXPECT_TRUE(wishlistActions(nullptr).isEmpty());
}

// Built before the flag service answers: the action tiles come with the late answer, in the
// empty view and over the search field, which then leaves the kit check to its tile.
TEST_F(TabWishlistTest, TheTilesFollowALateFlagAnswer)
{
    LateFlags late;
    TabWishlist &tab = show(new TabWishlistWithBloc(
                                *m_source,
                                *m_listPreferences,
                                TabWishlistServicesBase{*m_flow, m_tags, m_locale, &late.flags()}))
                           .tab();
    EXPECT_EQ(tab.emptyActions(), nullptr);
    EXPECT_EQ(tab.header().actionRow(), nullptr);

    // The two raw strings join into one JSON text. It leaves out the autofill flag, so only the
    // kit check and canvas sizes are switched on.
    late.answer(R"({"features":{"dazzloom-canvas-sizes":{"defaultValue":true},)"
                R"("dazzloom-kit-check":{"defaultValue":true}}})");
    settleAll();
    // An assertion that ends the test, because the next line dereferences the pointer.
    ASSERT_NE(tab.emptyActions(), nullptr);
    EXPECT_NE(tab.emptyActions()->tile(A::kitCheck), nullptr);
    ASSERT_NE(tab.header().actionRow(), nullptr);
    EXPECT_NE(tab.header().actionRow()->tile(A::canvasSizes), nullptr);
    // The header may drop the field's button or merely hide it once the tile is there; both
    // satisfy the test.
    const QToolButton *own = tab.header().searchField().kitCheckButton();
    EXPECT_TRUE(own == nullptr || own->isHidden());
    writeScreenshot(*m_window, u"mobile_wishlist_late_flags"_s, u"en"_s);
    // The tab was given the address of the flags inside late, which dies at the end of this body,
    // before the fixture is torn down. The window therefore goes first, and the null pointer keeps
    // the fixture from touching a deleted window.
    delete m_window;
    m_window = nullptr;
    settleAll();
}

TEST_F(TabWishlistTest, HeaderIsAsHighAsItsTilesAndField)
{
    EXPECT_EQ(WishlistHeader::heightFor({}, 1.0), 50);
    EXPECT_EQ(WishlistHeader::heightFor({A::canvasSizes}, 1.0), 122);
    // Several tiles are stacked: 16 + 98 + 50 = 164, where the 98 of a tile is 66 fixed plus 32
    // that follows the text scale. At 1.5 the 32 becomes 48, which gives the 180 below.
    EXPECT_EQ(WishlistHeader::heightFor({A::kitCheck, A::canvasSizes, A::shopLink}, 1.0), 164);
    // a larger text scale grows the stacked tiles only
    EXPECT_EQ(WishlistHeader::heightFor({A::canvasSizes, A::shopLink}, 1.5), 16 + 66 + 48 + 50);
    EXPECT_EQ(WishlistHeader::heightFor({A::canvasSizes}, 1.5), 122);

    store(phoneKit(u"Wish"_s, S::WishList));
    switchOn({kCanvasSizesFlag, kKitCheckFlag, kKitAutofillFlag});
    TabWishlist &tab = showTab();
    ASSERT_EQ(tab.shownState(), u"kits"_s);
    // The header is the pull view's top item, so it has to be revealed before its laid-out height
    // can be checked.
    tab.pullView().setRevealed(true);
    settleAll();
    EXPECT_EQ(tab.header().height(), 164);
    ASSERT_NE(tab.header().actionRow(), nullptr);
    EXPECT_EQ(tab.header().actionRow()->tile(A::kitCheck)->height(), 98);
}

TEST_F(TabWishlistTest, LargerTextScaleGrowsTheHeaderAndBuildsItAnew)
{
    store(phoneKit(u"Wish"_s, S::WishList));
    switchOn({kCanvasSizesFlag, kKitCheckFlag, kKitAutofillFlag});
    TabWishlist &tab = showTab();
    tab.pullView().setRevealed(true);
    // "Wi" matches the stored kit "Wish", so the list still has a row and the state stays "kits"
    // after the rebuild.
    tab.header().searchField().setText(u"Wi"_s);
    settleAll();
    ASSERT_EQ(tab.header().height(), 164);
    // A QPointer turns null when the old header is deleted. A plain pointer could compare equal by
    // chance if the new header were allocated at the same address.
    const QPointer<WishlistHeader> before(&tab.header());

    setTextScale(*m_window, 1.5);
    settleAll();
    EXPECT_DOUBLE_EQ(textScaleOf(tab), 1.5);
    EXPECT_NE(&tab.header(), before.data()) << "a new header for the new height";
    EXPECT_EQ(tab.header().height(), 16 + 66 + 2 * 24 + 50);
    EXPECT_EQ(tab.header().actionRow()->tile(A::kitCheck)->height(), 66 + 2 * 24);
    // The pull view must point at the new header and still hold the same list; a stale top item
    // would be a dangling pointer.
    EXPECT_EQ(tab.pullView().topItem(), &tab.header());
    EXPECT_EQ(tab.pullView().content(), &tab.kitList());
    EXPECT_EQ(tab.header().searchField().edit()->text(), u"Wi"_s);
    EXPECT_TRUE(tab.pullView().isRevealed()) << "the search in force stays in sight";
    EXPECT_EQ(tab.shownState(), u"kits"_s);
    EXPECT_TRUE(tab.kitList().isVisible());

    // a theme switch keeps the scale; its walk over every widget is no time to delete any
    applyAppTheme(*qobject_cast<QApplication *>(QCoreApplication::instance()), true);
    settleAll();
    applyAppTheme(*qobject_cast<QApplication *>(QCoreApplication::instance()), false);
    settleAll();
    // Still 16 + 66 + 48 + 50, the height for scale 1.5.
    EXPECT_EQ(tab.header().height(), 180);

    // and back at the theme's own size
    setTextScale(*m_window, 1.0);
    settleAll();
    EXPECT_EQ(tab.header().height(), 164);
}

TEST_F(TabWishlistTest, SearchFieldOffersTheKitCheckOnlyWithoutItsTile)
{
    store(phoneKit(u"Wish"_s, S::WishList));
    switchOn({kKitCheckFlag});
    {
        // canvas sizes off: no actions, the field's own button
        TabWishlist &tab = showTab();
        // The kit check flag alone yields no action because canvas sizes is off, so the header is
        // only the 50 of its search field.
        EXPECT_EQ(tab.header().actionRow(), nullptr);
        EXPECT_EQ(tab.header().height(), 50);
        EXPECT_NE(tab.header().searchField().kitCheckButton(), nullptr);
        // The first tab must be gone before the second is shown; the inner block also ends the
        // life of the reference to it.
        delete m_window;
        m_window = nullptr;
    }
    // The kit check flag from above is still on, so this tab is built with both.
    switchOn({kCanvasSizesFlag});
    TabWishlist &tab = showTab();
    ASSERT_NE(tab.header().actionRow(), nullptr);
    EXPECT_NE(tab.header().actionRow()->tile(A::kitCheck), nullptr);
    EXPECT_EQ(tab.header().searchField().kitCheckButton(), nullptr);
}

TEST_F(TabWishlistTest, EmptyWishlistShowsTheActionsWithoutSearch)
{
    switchOn({kCanvasSizesFlag, kKitAutofillFlag});
    // Nothing was stored, which is what brings up the empty state.
    TabWishlist &tab = showTab();
    EXPECT_EQ(tab.shownState(), u"empty"_s);
    ASSERT_NE(tab.emptyActions(), nullptr);
    EXPECT_FALSE(tab.emptyActions()->isHidden());
    EXPECT_FALSE(tab.pullView().isVisible());
    // the shop link opens the editor for a new wishlist item
    QTest::mouseClick(tab.emptyActions()->tile(A::shopLink), Qt::LeftButton);
    settleAll();
    // Checked with an assertion, since front() on an empty container is undefined.
    ASSERT_EQ(m_editorRequests.size(), 1u);
    EXPECT_TRUE(m_editorRequests.front().isWishList);
    EXPECT_EQ(m_navigator->routeNames().constLast(), u"WishList Item Adder"_s);
}

// French sets a space before ? : ; and !. That space becomes a no-break one, so that a wrapped
// title cannot start a line with a lone sign. Text without such a space comes back unchanged.
TEST_F(TabWishlistTest, TileTitlesKeepSignsOnTheirWord)
{
    EXPECT_EQ(WishlistActionRow::tileTitle(u"Ai-je ce kit ?"_s), u"Ai-je ce kit\u00A0?"_s);
    EXPECT_EQ(WishlistActionRow::tileTitle(u"Note : oui ; non !"_s),
              u"Note\u00A0: oui\u00A0; non\u00A0!"_s);
    EXPECT_EQ(WishlistActionRow::tileTitle(u"Do I have this kit?"_s), u"Do I have this kit?"_s);
}

TEST_F(TabWishlistTest, LayoutButtonSwitchesTheWishlistsGrid)
{
    store(phoneKit(u"Wish"_s, S::WishList));
    store(phoneKit(u"Other"_s, S::WishList));
    TabWishlist &tab = showTab();
    EXPECT_FALSE(tab.kitList().isGridMode());
    EXPECT_EQ(tab.model().kitCount(), 2);
    QTest::mouseClick(tab.layoutButton(), Qt::LeftButton);
    settleAll();
    EXPECT_TRUE(tab.kitList().isGridMode());
    // The button also writes the choice to the list preferences, under the wishlist's own setting,
    // and does not just change the view.
    EXPECT_TRUE(m_listPreferences->isGridViewEnabledForWishList());
}

} // namespace
} // namespace dazz::test
