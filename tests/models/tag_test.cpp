/*
 * Pins the rules for a tag's text, colour and order. normalizedTagLabel and checkedTagNote judge
 * finished input and reject what is too long, while tagLabelInputLimit and tagNoteInputLimit cut
 * text as it is typed. Labels are measured in code points and notes in UTF-16 units, so a
 * character outside the basic plane counts once in a label and twice in a note. Much of the input
 * is built around the limits of 40 and 500 to show that difference.
 */
#include "models/tag.h"

#include <gmock/gmock.h>

using namespace dazz;
using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace {

// QString(n, ch) can repeat only a single UTF-16 unit, so a surrogate pair needs this loop.
QString repeated(const QString &piece, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

const QString kEmoji = u"\U0001F600"_s; // outside the basic plane: two UTF-16 units

TEST(TagLabelRulesTest, NormalisesWhitespaceAndLength)
{
    // Length is measured after whitespace is trimmed and collapsed: a, ten spaces and 38 b come in
    // as 49 characters and leave as 40, which fits. Text over the limit gives no label instead of
    // a shortened one. 39 emoji and two letters make 41 code points and fail, while 40 emoji pass
    // with 80 UTF-16 units.
    const struct
    {
        const char *what;
        QString text;
        std::optional<QString> label;
    } cases[] = {
        {"trimmed", u"  Sunset "_s, u"Sunset"_s},
        {"inner spaces and a tab", u" To   \tdestash  "_s, u"To destash"_s},
        {"line breaks", u"Ready\r\nto\nframe"_s, u"Ready to frame"_s},
        {"no-break spaces", u"\u00A0Gift\u00A0\u202Fideas\u00A0"_s, u"Gift ideas"_s},
        {"other space separators", u"\u3000A\u2003\u2009B\uFEFF"_s, u"A B"_s},
        {"empty", u""_s, std::nullopt},
        {"whitespace only", u" \t\n\u00A0 "_s, std::nullopt},
        {"40 code points", QString(40, u'x'), QString(40, u'x')},
        {"41 code points", QString(41, u'x'), std::nullopt},
        {"40 after trimming", u"  "_s + QString(40, u'x') + u"  "_s, QString(40, u'x')},
        {"40 emoji", repeated(kEmoji, 40), repeated(kEmoji, 40)},
        {"39 emoji and two letters", repeated(kEmoji, 39) + u"ab"_s, std::nullopt},
        {"inner runs count once",
         u"a"_s + QString(10, u' ') + QString(38, u'b'),
         u"a "_s + QString(38, u'b')},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(normalizedTagLabel(c.text), c.label);
    }
}

TEST(TagLabelRulesTest, SameLabelFoldsCaseOnly)
{
    const struct
    {
        QString a;
        QString b;
        bool same;
    } cases[] = {
        {u"Sale"_s, u"SALE"_s, true},
        {u"Été"_s, u"éTÉ"_s, true},
        {u"Зима"_s, u"ЗИМА"_s, true},
        {u"Sale"_s, u"Sale "_s, false}, // callers normalise first
        {u"Ete"_s, u"Été"_s, false},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.a + u" / "_s + c.b).toStdString());
        EXPECT_EQ(isSameTagLabel(c.a, c.b), c.same);
    }
}

TEST(TagLabelRulesTest, NotesAreTrimmedAndLimitedInUtf16Units)
{
    EXPECT_EQ(checkedTagNote(std::nullopt).note, std::nullopt);
    // A blank note is valid and comes back as none, so valid has to be read apart from note.
    EXPECT_TRUE(checkedTagNote(u" \n "_s).valid);
    EXPECT_EQ(checkedTagNote(u" \n "_s).note, std::nullopt);
    EXPECT_EQ(checkedTagNote(u"\u00A0 framed "_s).note, u"framed"_s);
    EXPECT_TRUE(checkedTagNote(u"  "_s + QString(500, u'n') + u" "_s).valid);
    // 499 letters and an emoji are 500 code points but 501 UTF-16 units, one too many.
    EXPECT_FALSE(checkedTagNote(QString(499, u'n') + kEmoji).valid);
}

TEST(TagColorTest, StoredNamesAreExact)
{
    for (const TagColor color : allTagColors())
        EXPECT_EQ(tagColorFromStoredName(storedName(color)), color);
    EXPECT_EQ(allTagColors().front(), TagColor::Gray);
    EXPECT_EQ(storedName(TagColor::MarineBlue), u"MARINE_BLUE"_s);
    EXPECT_EQ(tagColorFromStoredName(u"GREEN"), TagColor::Green);
    // A name that matches no colour exactly, in case and spacing, falls back to Gray, so a caller
    // can't tell it from a stored gray.
    for (const QString &unknown : {u"green"_s, u""_s, u"MARINE BLUE"_s, u" RED"_s})
        EXPECT_EQ(tagColorFromStoredName(unknown), TagColor::Gray) << unknown.toStdString();
    EXPECT_EQ(enumText(TagColor::LimeGreen), u"TagColor.limeGreen"_s);
}

TEST(TagTest, TextFormAndEquality)
{
    const Tag tag{u"id-1"_s, u"Sale"_s, TagColor::MarineBlue, std::nullopt, 1};
    EXPECT_EQ(tag.toString(),
              u"Tag(id: id-1, label: Sale, color: TagColor.marineBlue, description: null, "
              "position: 1.0)"_s);
    Tag noted = tag;
    noted.description = u"framed"_s;
    noted.position = 2.5;
    EXPECT_TRUE(noted.toString().endsWith(u"description: framed, position: 2.5)"_s));
    EXPECT_NE(noted, tag);
    EXPECT_NE(qHash(noted), qHash(tag));
    Tag empty = tag;
    empty.description = u""_s;
    EXPECT_NE(empty, tag); // none is a value of its own
}

TEST(TagInputLimitTest, LabelFieldKeepsFortyCodePoints)
{
    // 20 emoji and 20 letters: 40 code points, the limit for a label, in 60 UTF-16 units.
    const QString full = repeated(kEmoji, 20) + QString(20, u'x');

    // Cursor places count UTF-16 units. The y typed at 10 makes 41 code points, so the last x goes
    // and 10 + 1 + 49 units remain; the cursor then moves from 11 to the end at 60. Text that is
    // cut also loses the range in its last field, while text within the limit keeps cursor and
    // range.
    const struct
    {
        const char *what;
        TextFieldValue typed;
        TextFieldValue kept;
    } cases[] = {
        {"within the limit passes untouched",
         {full, 3, 5, std::pair<qsizetype, qsizetype>(3, 5)},
         {full, 3, 5, std::pair<qsizetype, qsizetype>(3, 5)}},
        {"typing in the middle drops the last one",
         {full.left(10) + u"y"_s + full.mid(10), 11, 11, std::nullopt},
         {full.left(10) + u"y"_s + full.mid(10, full.size() - 11), 60, 60, std::nullopt}},
        {"pasting 45 keeps 40",
         {QString(45, u'p'), 45, 45, std::pair<qsizetype, qsizetype>(0, 45)},
         {QString(40, u'p'), 40, 40, std::nullopt}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tagLabelInputLimit().apply(c.typed), c.kept);
    }
}

TEST(TagInputLimitTest, NoteFieldNeverSplitsASurrogatePair)
{
    const TextInputLimit &limit = tagNoteInputLimit();
    EXPECT_EQ(&limit, &tagNoteInputLimit()); // made once, shared
    const QString n500(500, u'n');
    EXPECT_EQ(limit.limited(n500), n500);
    EXPECT_EQ(limit.limited(n500 + u"n"_s), n500);
    // A cut at 500 units would keep half of the emoji, so the whole of it goes and 499 remain.
    // With 498 letters before it the pair ends exactly at 500 and stays.
    EXPECT_EQ(limit.limited(QString(499, u'n') + kEmoji), QString(499, u'n'));
    EXPECT_EQ(limit.limited(QString(498, u'n') + kEmoji + u"n"_s), QString(498, u'n') + kEmoji);
    EXPECT_EQ(limit.apply({QString(501, u'n'), 2, 2, std::nullopt}),
              (TextFieldValue{n500, 500, 500, std::nullopt}));
}

TEST(KitTagsInOrderTest, FollowsThePersonsOrder)
{
    const Tag a{u"a"_s, u"A"_s, TagColor::Gray, std::nullopt, 0};
    const Tag b{u"b"_s, u"B"_s, TagColor::Gray, std::nullopt, 0};
    const Tag c{u"c"_s, u"C"_s, TagColor::Gray, std::nullopt, 0};
    // The first list sets the order and the second only selects: asking for c, a gives a, c. An id
    // without a tag is skipped and a repeated one counts once.
    EXPECT_THAT(kitTagsInOrder({a, b, c}, {u"c"_s, u"a"_s, u"deleted"_s}), ElementsAre(a, c));
    EXPECT_THAT(kitTagsInOrder({a, b, c}, {u"b"_s, u"b"_s}), ElementsAre(b));
    EXPECT_THAT(kitTagsInOrder({a, b}, {}), testing::IsEmpty());
}

} // namespace
