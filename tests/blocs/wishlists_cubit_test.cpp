/*
 * Drives WishlistsCubit with fake kits, tags and preferences and checks the state it exposes. A
 * test calls makeCubit() to build and start the cubit, pushes lists, tags or search text, and
 * reads the names back through shown(). Data set before makeCubit() is what the cubit starts from;
 * data pushed afterwards must reach it as an update.
 */
#include "blocs/wishlists_cubit.h"

#include <gtest/gtest.h>

#include "list_fakes.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using test::kit;
using test::namesOf;
using S = ProjectStatusTypes;

class WishlistsCubitTest : public ::testing::Test
{
protected:
    WishlistsCubit &makeCubit()
    {
        cubit = std::make_unique<WishlistsCubit>(source, tags, preferences);
        cubit->watchAllStarted();
        return *cubit;
    }

    // Any state other than WishlistsAvailable is reported as a test failure, so an empty result
    // without a failure means a list that is there but has no rows.
    QStringList shown() const
    {
        const auto *state = std::get_if<WishlistsAvailable>(&cubit->state());
        EXPECT_NE(state, nullptr) << toString(cubit->state()).toStdString();
        return state ? namesOf(state->wishlistProjects) : QStringList();
    }

    test::FakeKitListSource source;
    test::FakePersonTags tags;
    test::FakeListPreferences preferences;
    // Declared last so that it is destroyed before the fakes it was built from.
    std::unique_ptr<WishlistsCubit> cubit;
};

TEST_F(WishlistsCubitTest, SearchMatchesNamesAndTagLabels)
{
    tags.tags = {{u"t1"_s, u"Roses for Mom"_s}};
    auto &wishlist = makeCubit();
    source.publishWishlist({kit(u"Red Rose"_s, S::WishList),
                            kit(u"Meadow"_s, S::WishList, {.tags = QStringList{u"t1"_s}}),
                            kit(u"ROSEBUD"_s, S::WishList),
                            kit(u"Tulip"_s, S::WishList),
                            kit(QString(), S::WishList)});
    wishlist.onSearchTextChanged(u"rose"_s);
    // Meadow is found only through the label of t1, "Roses for Mom". The kit with a null name must
    // simply not match.
    EXPECT_EQ(shown(), (QStringList{u"Meadow"_s, u"Red Rose"_s, u"ROSEBUD"_s}));

    tags.enabled = false;
    // The same text is sent again to run the search with tags off, and Meadow drops out.
    wishlist.onSearchTextChanged(u"rose"_s);
    EXPECT_EQ(shown(), (QStringList{u"Red Rose"_s, u"ROSEBUD"_s}));

    // A single blank is not trimmed away: it matches names that contain one, here only "Red Rose".
    wishlist.onSearchTextChanged(u" "_s);
    EXPECT_EQ(shown(), (QStringList{u"Red Rose"_s}));
}

TEST_F(WishlistsCubitTest, SortsByNameIgnoringCaseAndKnowsEmpty)
{
    auto &wishlist = makeCubit();
    EXPECT_TRUE(std::holds_alternative<WishlistsLoading>(wishlist.state()));
    source.publishWishlist({kit(u"banana"_s, S::WishList),
                            kit(u"Apple"_s, S::WishList),
                            kit(u"cherry"_s, S::WishList)});
    EXPECT_EQ(shown(), (QStringList{u"Apple"_s, u"banana"_s, u"cherry"_s}));
    // No match leaves an available list without rows, which is a different state from
    // WishlistsEmpty.
    wishlist.onSearchTextChanged(u"zzz"_s);
    EXPECT_TRUE(shown().isEmpty());

    source.publishWishlist({});
    EXPECT_TRUE(shown().isEmpty());
    // While "zzz" was still set, even an empty source counted as a search without hits. Only
    // clearing the text turns the state into WishlistsEmpty.
    wishlist.onSearchTextChanged(QString());
    EXPECT_TRUE(std::holds_alternative<WishlistsEmpty>(wishlist.state()));
    tags.setTags({});
    EXPECT_TRUE(std::holds_alternative<WishlistsEmpty>(wishlist.state()));
}

TEST_F(WishlistsCubitTest, RenamedTagReRunsTheSearch)
{
    tags.tags = {{u"t1"_s, u"Gift"_s}};
    auto &wishlist = makeCubit();
    source.publishWishlist({kit(u"Meadow"_s, S::WishList, {.tags = QStringList{u"t1"_s}})});
    wishlist.onSearchTextChanged(u"rose"_s);
    EXPECT_TRUE(shown().isEmpty());
    // No new text is sent here; the label change alone must bring Meadow in.
    tags.setTags({{u"t1"_s, u"Roses"_s}});
    EXPECT_EQ(shown(), (QStringList{u"Meadow"_s}));
}

TEST_F(WishlistsCubitTest, LayoutToggleIsStoredAndStartsAsList)
{
    auto &wishlist = makeCubit();
    EXPECT_FALSE(wishlist.gridViewEnabled().value());
    wishlist.onGridViewModeToggle();
    EXPECT_TRUE(wishlist.gridViewEnabled().value());
    EXPECT_EQ(preferences.wishlistGrid, true);
    wishlist.onGridViewModeToggle();
    EXPECT_FALSE(wishlist.gridViewEnabled().value());
    EXPECT_EQ(preferences.wishlistGrid, false);
}

TEST_F(WishlistsCubitTest, MadeAfterTheFirstListStartsFromIt)
{
    // Published before the cubit exists, so the cubit has to pick up the list the source already
    // holds.
    source.publishWishlist({kit(u"Tulip"_s, S::WishList), kit(u"Aster"_s, S::WishList)});
    makeCubit();
    EXPECT_EQ(shown(), (QStringList{u"Aster"_s, u"Tulip"_s}));
}

} // namespace
} // namespace dazz
