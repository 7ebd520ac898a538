#include "widgets/tag_chips.h"

#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "styles/tag_tones.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

Tag tag(const QString &id, const QString &label, TagColor color = TagColor::Gray)
{
    return Tag{id, label, color, std::nullopt, 0};
}

TEST(TagTonesTest, RedInBothThemesAndDarkLabelsTakeTheLightFill)
{
    const TagTones dark = TagTones::of(TagColor::Red, Brightness::Dark);
    EXPECT_EQ(dark.background.rgba(), 0xFF4A2116u);
    EXPECT_EQ(dark.foreground.rgba(), 0xFFFBE3DEu);
    EXPECT_EQ(dark.mark.rgba(), 0xFFEF7A5Fu);
    const TagTones light = TagTones::of(TagColor::Red, Brightness::Light);
    EXPECT_EQ(light.background.rgba(), 0xFFFBE3DEu);
    EXPECT_EQ(light.foreground.rgba(), 0xFFB12704u);
    EXPECT_EQ(light.mark.rgba(), 0xFFB12704u);
    for (const TagColor color : allTagColors()) {
        SCOPED_TRACE(enumText(color).toStdString());
        EXPECT_EQ(TagTones::of(color, Brightness::Dark).foreground,
                  TagTones::of(color, Brightness::Light).background);
        const TagTones tones = TagTones::of(color, Brightness::Light);
        const bool lighterMark = color == TagColor::Yellow || color == TagColor::Orange;
        EXPECT_EQ(tones.mark == tones.foreground, !lighterMark);
    }
}

// Widths by a rule the cases can be checked by hand: 10 per character. A chip costs its
// label, 12 of padding and 5 before every chip but the first; "+r" and 5 are held back
// while tags remain.
int tenPerCharacter(const QString &text)
{
    return int(text.size()) * 10;
}

TEST(TagChipsFitTest, FitsChipsToTheWidthAsTheLineDrawsThem)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char *name;
        QStringList labels;
        std::optional<double> width;
        qsizetype shown;
    };

    const Case cases[] = {
        {"no tags", {}, 100, 0},
        {"unbounded", {u"aaaa"_s, u"bbbb"_s, u"cccc"_s}, std::nullopt, 3},
        {"infinite", {u"aaaa"_s, u"bbbb"_s, u"cccc"_s}, infinity, 3},
        {"not a number", {u"aaaa"_s, u"bbbb"_s, u"cccc"_s}, nan, 3},
        // 52 + "+2" 25 > 40: the first chip still shows, shrunk
        {"a first chip wider than the line", {u"aaaa"_s, u"bb"_s, u"cc"_s}, 40, 1},
        // 22 + 37 + 37 = 96
        {"a sum equal to the width", {u"a"_s, u"bb"_s, u"cc"_s}, 96, 3},
        {"one short of the sum", {u"a"_s, u"bb"_s, u"cc"_s}, 95, 2},
        // the last chip needs no reserve: 22 + 37 = 59
        {"the last chip fits without a reserve", {u"a"_s, u"bb"_s}, 59, 2},
        // with a tag after it "bb" costs 59 + "+1" 25 = 84 > 60: the walk stops before it
        {"a chip that fits only without the reserve stops the walk",
         {u"a"_s, u"bb"_s, u"c"_s},
         60,
         1},
        {"the reserve grows with the count",
         {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s, u"i"_s, u"j"_s, u"k"_s},
         // 22 + "+10" 35 = 57 fits; 22 + 27 + "+9" 25 = 74 does not
         70,
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fittedTagChipCount(c.labels, c.width, tenPerCharacter), c.shown);
    }
    EXPECT_EQ(tagMoreLabel(2), u"+2"_s);
}

TEST(TagChipsFitTest, MeasuresLikeTheLabelIsDrawn)
{
    const QFontMetricsF metrics(tagChipFont(QFont()));
    const QString label = u"Ready to frame"_s;
    EXPECT_EQ(tagTextWidth(metrics, label), int(std::ceil(metrics.horizontalAdvance(label))) + 1);

    // a first chip wider than the line shows alone, with "+2" for the others
    TagChipsLine line({tag(u"a"_s, u"A label far too long for the line"_s),
                       tag(u"b"_s, u"B"_s),
                       tag(u"c"_s, u"C"_s)},
                      true);
    line.resize(80, 20);
    EXPECT_EQ(line.shownCount(), 1);
    line.resize(4000, 20);
    EXPECT_EQ(line.shownCount(), 3);
}

TEST(TagMarksTest, ShowsAtMostTheMaximumAndAnnouncesEveryLabel)
{
    QList<Tag> six;
    for (int i = 0; i < 6; ++i)
        six.append(tag(QString::number(i), u"Tag %1"_s.arg(i), TagColor(i)));
    TagMarks marks(six, 4, 8, 3);
    EXPECT_EQ(marks.markCount(), 4);
    EXPECT_EQ(marks.sizeHint(), QSize(4 * 8 + 3 * 3, 8));
    EXPECT_EQ(marks.accessibleName(), u"Tag 0, Tag 1, Tag 2, Tag 3, Tag 4, Tag 5"_s);

    // a kit whose ids all belong to deleted tags shows nothing at all, padding included
    const QList<Tag> resolved = kitTagsInOrder(six, {u"gone"_s, u"also gone"_s});
    TagMarks none(resolved, 4, 8, 3);
    EXPECT_EQ(none.sizeHint(), QSize(0, 0));
    EXPECT_EQ(TagPainting::marksWidth(resolved.size(), 4, 8, 3), 0);
}

TEST(TagChipTest, RemoveButtonOnlyWithAnAction)
{
    TagChip plain(u"Gift"_s, TagColor::Pink);
    EXPECT_FALSE(plain.hasRemoveButton());
    EXPECT_TRUE(plain.removeRect().isEmpty());

    TagChip removable(u"Gift"_s, TagColor::Pink);
    int removed = 0;
    removable.setRemoveAction([&] { ++removed; }, u"Remove Gift"_s);
    removable.resize(removable.sizeHint());
    EXPECT_EQ(removable.removeRect().width(), 13); // 12.5 rounded up
    EXPECT_GT(removable.sizeHint().width(), plain.sizeHint().width());
    // a label that looks like markup stays plain text
    TagChip markup(u"<b>bold</b>"_s, TagColor::Red);
    EXPECT_EQ(markup.accessibleName(), u"<b>bold</b>"_s);
}

} // namespace
} // namespace dazz::test
