/*
 * Checks the run-time half of message formatting: picking a plural form, picking a select case,
 * writing numbers, and rendering a message that combines them. The first tests call the choosing
 * functions directly with tables of inputs. The last one builds a coded message by hand and
 * renders it, so the nesting of choices and arguments is tested without generated texts.
 */
#include "l10n/message_format.h"

#include <gmock/gmock.h>

#include "l10n/message_codes.h"

using namespace Qt::StringLiterals;

namespace dazz::l10n {
namespace {

using C = PluralCategory;
// Sets of plural forms are bit masks that say which forms a message offers; the chooser may return
// only one of those.
constexpr unsigned kMessageFormatOneOther = formBit(C::One) | formBit(C::Other);
constexpr unsigned kUkForms =
    formBit(C::One) | formBit(C::Few) | formBit(C::Many) | formBit(C::Other);

struct PluralCase
{
    Language language;
    double count;
    unsigned forms;
    PluralCategory expected;
};

std::string name(Language language)
{
    return languageCode(language).toStdString();
}

TEST(PluralRulesTest, ChoosesTheFormOfEachLanguage)
{
    // The rows pin two steps: the language's category for the count, then a fallback to other when
    // the message lacks that form. In Ukrainian 21 ends in 1 and is one, but 11 and 111 are many,
    // because endings 11 to 14 are an exception. The zero and two forms go by the count itself:
    // English 0 is normally other, yet takes zero when the message offers it.
    const PluralCase cases[] = {
        {Language::Uk, 1, kUkForms, C::One},
        {Language::Uk, 2, kUkForms, C::Few},
        {Language::Uk, 5, kUkForms, C::Many},
        {Language::Uk, 11, kUkForms, C::Many},
        {Language::Uk, 12, kUkForms, C::Many},
        {Language::Uk, 14, kUkForms, C::Many},
        {Language::Uk, 21, kUkForms, C::One},
        {Language::Uk, 22, kUkForms, C::Few},
        {Language::Uk, 25, kUkForms, C::Many},
        {Language::Uk, 111, kUkForms, C::Many},
        {Language::Uk, 101, kUkForms, C::One},
        {Language::Uk, 0, kUkForms, C::Many},
        {Language::Uk, 1.5, kUkForms, C::Other},
        {Language::Uk, 22.0, kUkForms, C::Few},              // a whole double counts as an integer
        {Language::Uk, 3, kMessageFormatOneOther, C::Other}, // no few form: falls back to other
        {Language::Uk, 21, kMessageFormatOneOther, C::One},
        {Language::En, 1, kMessageFormatOneOther, C::One},
        {Language::En, 0, kMessageFormatOneOther, C::Other},
        {Language::En, 1.0, kMessageFormatOneOther, C::One},
        {Language::En, 1.5, kMessageFormatOneOther, C::Other},
        {Language::En, 0, kMessageFormatOneOther | formBit(C::Zero), C::Zero},
        {Language::En, 1, formBit(C::Zero) | formBit(C::Other), C::Other},
        {Language::En, 2, kMessageFormatOneOther | formBit(C::Two), C::Two},
        {Language::De, 1, kMessageFormatOneOther, C::One},
        {Language::De, 0.5, kMessageFormatOneOther, C::Other},
        {Language::Nl, 2, kMessageFormatOneOther, C::Other},
        {Language::Fr, 0, kMessageFormatOneOther, C::One},
        {Language::Fr, 1, kMessageFormatOneOther, C::One},
        {Language::Fr, 2, kMessageFormatOneOther, C::Other},
        {Language::Fr, 0.5, kMessageFormatOneOther, C::One},
        {Language::Fr, 1.4, kMessageFormatOneOther, C::One},
        {Language::Fr, 1.5, kMessageFormatOneOther, C::Other},
        {Language::Fr, 0, kMessageFormatOneOther | formBit(C::Zero), C::Zero},
        {Language::Fr, 1000000, kMessageFormatOneOther, C::Other}, // many is not given: other
        {Language::Es, 1, kMessageFormatOneOther, C::One},
        {Language::Es, 0, kMessageFormatOneOther, C::Other},
        {Language::Es, 2000000, kMessageFormatOneOther, C::Other},
    };
    for (const PluralCase &c : cases) {
        SCOPED_TRACE(name(c.language) + " " + std::to_string(c.count));
        EXPECT_EQ(choosePluralForm(c.language, c.count, c.forms), c.expected);
    }
}

TEST(PluralRulesTest, GivesTheLanguageCategoryOfWholeMillions)
{
    // pluralCategory() knows nothing of the forms offered, so a French million is many here, while
    // choosePluralForm() above turns it into other. The half in 1000000.5 stops it being a whole
    // million.
    EXPECT_EQ(pluralCategory(Language::Fr, 1000000), C::Many);
    EXPECT_EQ(pluralCategory(Language::Es, 3000000.0), C::Many);
    EXPECT_EQ(pluralCategory(Language::Es, 1000000.5), C::Other);
    EXPECT_EQ(pluralCategory(Language::En, 1000000), C::Other);
}

TEST(SelectTest, FindsTheCaseByExactNameThenByEnumerationName)
{
    // Type.x is listed with its prefix to prove that the full name is tried first.
    // Type.crystalRound is not listed, so the part after the dot is matched instead. An unknown or
    // empty choice ends at other.
    const QStringList cases = {u"round"_s, u"crystalRound"_s, u"Type.x"_s, u"other"_s};
    const std::pair<QString, QString> table[] = {
        {u"crystalRound"_s, u"crystalRound"_s},
        {u"Type.crystalRound"_s, u"crystalRound"_s},
        {u"Type.x"_s, u"Type.x"_s},
        {u"Type.unknown"_s, u"other"_s},
        {u"hexagon"_s, u"other"_s},
        {QString(), u"other"_s},
    };
    for (const auto &[choice, expected] : table) {
        SCOPED_TRACE(choice.toStdString());
        EXPECT_EQ(chooseSelectCase(choice, cases), expected);
    }
}

TEST(NumberFormatTest, WritesPlainAndLocalisedNumbers)
{
    struct Case
    {
        Language language;
        double number;
        bool decimal;
        QString expected;
    };

    // The flag turns on the language's separators and rounding to at most three decimals:
    // 1234.5678 in German becomes 1.234,568, and 0.0004 rounds to 0 with no trailing zeros.
    const Case cases[] = {
        {Language::En, 2.0, false, u"2"_s},
        {Language::En, 1.5, false, u"1.5"_s},
        {Language::De, 1.5, false, u"1.5"_s}, // plain numbers ignore the language
        {Language::En, 1234, false, u"1234"_s},
        {Language::En, -3, false, u"-3"_s},
        {Language::En, 1234, true, u"1,234"_s},
        {Language::De, 1234, true, u"1.234"_s},
        {Language::De, 1234.5678, true, u"1.234,568"_s},
        {Language::En, 2.5, true, u"2.5"_s},
        {Language::En, 0.0004, true, u"0"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(name(c.language) + " " + std::to_string(c.number));
        EXPECT_EQ(formatNumber(c.language, c.number, c.decimal), c.expected);
    }
    EXPECT_EQ(formatInteger(Language::En, 1000, false), u"1000"_s);
}

// A hand-compiled table: a plural whose other form holds a select and an argument.
TEST(RenderTest, RendersNestedChoicesAndLeavesArgumentsAlone)
{
    namespace c = codes;
    // Indexes and plural forms are stored as one character, kBase plus the number. The casts are
    // needed because kBase + 1 is an int, which cannot be appended to a string. Of the two kEnd
    // marks, the first closes the select and the second the plural around it.
    const std::u16string nested =
        std::u16string(u"Got ") + c::kPlural + char16_t(c::kBase) + c::kForm
        + char16_t(c::kBase + 1) + u"one" + c::kForm + char16_t(c::kBase + 5) + c::kArg
        + char16_t(c::kBase) + u" " + c::kSelect + char16_t(c::kBase + 1) + c::kCase + u"a"
        + c::kCaseNameEnd + u"alpha" + c::kCase + u"other" + c::kCaseNameEnd + u"[" + c::kArg
        + char16_t(c::kBase + 1) + u"]" + c::kEnd + c::kEnd + u"!";
    // The table points into the buffer of `nested`, which must therefore outlive it and stay
    // unchanged.
    const char16_t *const texts[] = {nested.c_str()};
    const LanguageTable table{Language::En, texts, 1};

    const auto render = [&](qint64 count, const QString &choice) {
        const Arg args[] = {Arg::integer(count, false), Arg::text(choice)};
        return renderMessage(table, 0, args, 2);
    };
    EXPECT_EQ(render(1, u"a"_s), u"Got one!"_s);
    // Count 3 takes the other form: argument 0 gives 3, a blank follows, and the select on
    // argument 1 finds case a, which gives alpha.
    EXPECT_EQ(render(3, u"a"_s), u"Got 3 alpha!"_s);
    // No case has this name, so the other case prints the argument between brackets. Its braces
    // come out as they are, since argument text is not read as message syntax.
    EXPECT_EQ(render(3, u"{page}"_s), u"Got 3 [{page}]!"_s);
}

} // namespace
} // namespace dazz::l10n
