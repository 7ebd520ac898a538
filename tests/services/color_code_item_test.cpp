/*
 * Pins down the JSON form of a colour item, the test for custom colour ids and the reading of hex
 * colour texts. Items are turned into JSON and back, both as a value and through text, and
 * malformed objects must throw. The hex cases pair each text with the expected colour and with
 * whether an error is logged.
 */
#include "models/color_code_item.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "color_printers.h"
#include "log_capture.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

TEST(ColorCodeItemTest, JsonRoundTripsEveryShape)
{
    // The shapes keep apart what is easily confused: an empty text from none, and colour 0 from no
    // colour.
    const std::vector<ColorCodeItem> items{
        {u"310"_s, u"310"_s, u"Black"_s, 0xFF000000u},
        {u"custom_abcdeFGHIJ"_s, u"A1"_s, std::nullopt, std::nullopt},
        {u"x"_s, std::nullopt, u"Half see-through"_s, 0x80FF0000u}, // alpha kept as stored
        {u"ü ;\"id\""_s, u""_s, u""_s, 0u},
    };
    for (const ColorCodeItem &item : items) {
        SCOPED_TRACE(item.colorId.toStdString());
        const Json written = item;
        EXPECT_EQ(written.get<ColorCodeItem>(), item);
        // Going through text also covers the escaping of quotes and the non-ASCII letter.
        EXPECT_EQ(Json::parse(written.dump()).get<ColorCodeItem>(), item);
    }
}

TEST(ColorCodeItemTest, WritesAllFourKeysInOrderWithNulls)
{
    const Json written = ColorCodeItem{u"dmc_310"_s, u"310"_s, std::nullopt, 0xFF102030u};
    // The colour is written as an unsigned decimal: 0xFF102030 is 4279246896, not a negative
    // number.
    EXPECT_EQ(written.dump(),
              R"({"colorId":"dmc_310","colorCode":"310","colorName":null,"color":4279246896})");
}

TEST(ColorCodeItemTest, ReadingRejectsWrongTypes)
{
    const std::vector<std::string> bad{
        R"({"colorCode":"1"})",
        R"({"colorId":310})",
        R"({"colorId":null})",
        R"({"colorId":"a","colorName":5})",
        R"({"colorId":"a","colorCode":true})",
        R"({"colorId":"a","color":"#FF0000"})",
        R"({"colorId":"a","color":1.5})",
        R"([])",
    };
    // Each text is valid JSON, so the exception comes from the conversion, not from parse.
    for (const std::string &text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Json::parse(text).get<ColorCodeItem>(), nlohmann::json::exception);
    }
}

TEST(ColorCodeItemTest, MissingOptionalKeysReadAsNone)
{
    EXPECT_EQ(Json::parse(R"({"colorId":"a"})").get<ColorCodeItem>(),
              (ColorCodeItem{u"a"_s, std::nullopt, std::nullopt, std::nullopt}));
}

TEST(ColorCodeItemTest, CustomColourIdsAreThoseContainingTheMarker)
{
    // The marker includes the underscore and may stand anywhere in the id.
    EXPECT_TRUE(isColorIdForCustomColor(u"custom_AbCdEfGhIj"_s));
    EXPECT_TRUE(isColorIdForCustomColor(u"old_custom_x"_s));
    EXPECT_FALSE(isColorIdForCustomColor(u"custom"_s));
    EXPECT_FALSE(isColorIdForCustomColor(u"dmc_310"_s));
}

TEST(HexToColorTest, ReadsHashedHexAsOpaqueColour)
{
    struct Case
    {
        QString text;
        std::optional<std::uint32_t> color;
        bool logsError;
    };

    // For #01FF8800 the sum is 0xFF000000 + 0x01FF8800 = 0x100FF8800, whose low 32 bits are
    // 0x00FF8800. N/A means no colour and is not an error, while other unreadable texts log one.
    const std::vector<Case> cases{
        {u"#FF0000"_s, 0xFFFF0000u, false},
        {u"#00ff7f"_s, 0xFF00FF7Fu, false},
        {u"  #000000 "_s, 0xFF000000u, false},
        {u"x123456"_s, 0xFF123456u, false}, // any leading character
        // longer texts keep the lowest 32 bits of 0xFF000000 + v
        {u"#01FF8800"_s, 0x00FF8800u, false},
        {u"#AB12345678"_s, 0x11345678u, false},
        {u"#FFFFFFFFFFFFFFFFFFFF00FF8800"_s, 0xFFFF8800u, false},
        {u"N/A"_s, std::nullopt, false},
        {u" N/A "_s, std::nullopt, false},
        {u"#GG0000"_s, std::nullopt, true},
        {u"#"_s, std::nullopt, true},
        {u""_s, std::nullopt, true},
        {u"#-10000"_s, std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        test::LogCapture logs;
        EXPECT_EQ(hexToColor(c.text), c.color);
        EXPECT_EQ(logs.errors().size(), c.logsError ? 1 : 0);
    }
}
