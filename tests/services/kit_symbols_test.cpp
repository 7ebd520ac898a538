/*
 * Checks a symbol value whose four parts are all optional, through its JSON form, text form,
 * equality and hash, and then the functions that turn outline text into a painter path and a
 * background colour into an ink colour. JSON is compared as exact text, so the ordered variant is
 * used: it keeps keys in the order they were written. An unset part differs from an empty one
 * throughout, just as an empty path differs from no path.
 */
#include "services/kit_symbols.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

using namespace dazz;
using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

TEST(KitSymbolTest, JsonWritesOnlySetKeysAndRoundTrips)
{
    struct Case
    {
        KitSymbol symbol;
        std::string json;
    };

    // The PNG bytes carry an explicit length of 5 because the plain constructor would stop at the
    // closing zero byte. An unset part leaves its key out, while an empty text or picture is
    // written as "" and must come back as set.
    const std::vector<Case> cases{
        {{}, "{}"},
        {{3, u"A"_s, std::nullopt, std::nullopt}, R"({"number":3,"char":"A"})"},
        {{std::nullopt, std::nullopt, u"M0 0L100 0Z"_s, QByteArray("\x89PNG\0", 5)},
         R"({"outline":"M0 0L100 0Z","picture":"iVBORwA="})"},
        {{-1, u"ÄÖ"_s, u""_s, QByteArray()},
         R"({"number":-1,"char":"ÄÖ","outline":"","picture":""})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const Json written = c.symbol;
        EXPECT_EQ(written.dump(), c.json);
        EXPECT_EQ(Json::parse(c.json).get<KitSymbol>(), c.symbol);
    }
}

TEST(KitSymbolTest, ReadingRejectsWrongTypesButIgnoresANonTextPicture)
{
    EXPECT_EQ(Json::parse(R"({"char":"B","picture":12})").get<KitSymbol>(),
              (KitSymbol{std::nullopt, u"B"_s, std::nullopt, std::nullopt}));
    EXPECT_EQ(Json::parse(R"({"number":null,"char":null})").get<KitSymbol>(), KitSymbol{});
    // A picture given as text has to be valid base64, whereas the number 12 above is merely
    // dropped. 1.5 must be refused, not cut to 1.
    for (const char *bad : {R"({"number":"3"})",
                            R"({"number":1.5})",
                            R"({"char":7})",
                            R"({"outline":[]})",
                            R"({"picture":"not base64!"})",
                            R"("A")"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Json::parse(bad).get<KitSymbol>(), nlohmann::json::exception);
    }
}

TEST(KitSymbolTest, TextFormNamesWhatIsDrawn)
{
    // The character is named before an outline, and an outline before a picture. A number alone
    // still counts as blank.
    EXPECT_EQ((KitSymbol{3, u"A"_s, u"M0 0"_s, std::nullopt}).toString(), u"KitSymbol(3, A)"_s);
    EXPECT_EQ((KitSymbol{std::nullopt, std::nullopt, u"M0 0"_s, QByteArray("x")}).toString(),
              u"KitSymbol(null, drawing)"_s);
    EXPECT_EQ((KitSymbol{1, std::nullopt, std::nullopt, QByteArray("x")}).toString(),
              u"KitSymbol(1, picture)"_s);
    EXPECT_EQ((KitSymbol{1, std::nullopt, std::nullopt, std::nullopt}).toString(),
              u"KitSymbol(1, blank)"_s);
    EXPECT_TRUE((KitSymbol{1, std::nullopt, std::nullopt, std::nullopt}).isBlank());
}

TEST(KitSymbolTest, EqualSymbolsHashAlike)
{
    const KitSymbol a{2, u"x"_s, std::nullopt, QByteArray("pic")};
    const KitSymbol b{2, u"x"_s, std::nullopt, QByteArray("pic")};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, (KitSymbol{2, u"x"_s, std::nullopt, QByteArray("pid")}));
    EXPECT_NE((KitSymbol{}), (KitSymbol{std::nullopt, std::nullopt, std::nullopt, QByteArray()}));
}

TEST(KitSymbolPathTest, ValidOutlinesMakeScaledPaths)
{
    const auto triangle = kitSymbolPath(u"M 10 10 L 90 10 L 50 90 Z"_s, 200);
    ASSERT_TRUE(triangle);
    // Outlines use a 0 to 100 grid, so size 200 doubles each coordinate: 10 becomes 20 and 90
    // becomes 180, which leaves a width of 160.
    EXPECT_EQ(triangle->boundingRect(), QRectF(20, 20, 160, 160));
    EXPECT_TRUE(triangle->contains(QPointF(100, 60)));
    // This point lies within the bounding rectangle but left of the slanted edge, which is at x =
    // 85 when y = 150.
    EXPECT_FALSE(triangle->contains(QPointF(30, 150)));

    // even-odd fill leaves the inner square open
    const auto frame = kitSymbolPath(u"M0 0L100 0L100 100L0 100ZM25 25L75 25L75 75L25 75Z"_s, 100);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->fillRule(), Qt::OddEvenFill);
    EXPECT_TRUE(frame->contains(QPointF(10, 10)));
    // Both squares run in the same direction, so a winding fill would count the centre as inside.
    EXPECT_FALSE(frame->contains(QPointF(50, 50)));

    // repeated pairs after M are further moves, not lines; separators and signs are skipped
    const auto moves = kitSymbolPath(u"M10,10 20,20 L-5.5 +30"_s, 100);
    ASSERT_TRUE(moves);
    ASSERT_EQ(moves->elementCount(), 2); // the path keeps only the last of several moves
    EXPECT_TRUE(moves->elementAt(0).isMoveTo());
    EXPECT_EQ(QPointF(moves->elementAt(0)), QPointF(20, 20));
    EXPECT_EQ(QPointF(moves->elementAt(1)), QPointF(-5.5, 30));

    const auto curves = kitSymbolPath(u"M0 0Q50 0 50 50C50 100 0 100 0 50"_s, 100);
    ASSERT_TRUE(curves);
    EXPECT_EQ(curves->currentPosition(), QPointF(0, 50));

    const auto empty = kitSymbolPath(u""_s, 100);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}

TEST(KitSymbolPathTest, InvalidOutlinesGiveNoPath)
{
    // Each outline breaks one rule: a command comes first and in upper case, its numbers are
    // complete (two for M and L, four for Q), and no numbers follow Z.
    for (const QString &outline : {u"M 10 10 L 90"_s,
                                   u"10 10"_s,
                                   u"m 10 10"_s,
                                   u"M 10 Z"_s,
                                   u"M 0 0 Z 5 5"_s,
                                   u"M 1 L 2 2"_s,
                                   u"Q 1 2 3"_s}) {
        SCOPED_TRACE(outline.toStdString());
        EXPECT_FALSE(kitSymbolPath(outline, 100).has_value());
    }
}

TEST(KitSymbolInkTest, DarkOnLightWhiteOnDark)
{
    struct Case
    {
        std::optional<std::uint32_t> color;
        std::uint32_t ink;
    };

    // Grey 0x8C is 140 in each channel and still takes white ink. One more step of red lifts the
    // mean by less than 1, so a brightness rounded down to a whole number would miss the change.
    const std::vector<Case> cases{
        {std::nullopt, 0xFF1C1C1Cu},
        {0xFFFFFFFFu, 0xFF1C1C1Cu},
        {0xFF000000u, 0xFFFFFFFFu},
        {0xFF8C8C8Cu, 0xFFFFFFFFu}, // brightness exactly 140
        {0xFF8D8C8Cu, 0xFF1C1C1Cu},
        {0x00FFFFFFu, 0xFF1C1C1Cu}, // alpha does not count
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.color ? *c.color : 0);
        EXPECT_EQ(kitSymbolInk(c.color), c.ink);
    }
}
