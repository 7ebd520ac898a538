/*
 * Checks the compiled texts of all languages, partly by rendering raw table entries and partly
 * through the object that texts() looks up for a language code. Expected strings are compared
 * whole where the exact wording matters, so plural form, digit grouping, blanks and inserted
 * values are covered together. Tests that loop over supportedLanguages() hold for each language it
 * lists, while the others use fixed rows. The last test changes the shared text settings and puts
 * them back.
 */
#include "l10n/app_localizations.h"

#include <gmock/gmock.h>

#include "l10n/app_localizations_lookup.h"
#include "l10n/app_localizations_tables.h"
#include "l10n/message_format.h"
#include "l10n/text_settings.h"

using namespace Qt::StringLiterals;
using testing::HasSubstr;

namespace dazz {
namespace {

// The caller owns the result. In texts(x)->key() the object lives to the end of the full
// expression, which is long enough for the comparison.
std::unique_ptr<AppLocalizations> texts(const QString &language)
{
    return lookupAppLocalizations(language);
}

TEST(AppLocalizationsTest, EveryClassKnowsItsLocaleName)
{
    for (const QString &language : supportedLanguages()) {
        SCOPED_TRACE(language.toStdString());
        EXPECT_EQ(texts(language)->localeName(), language);
    }
}

// Every text of every language renders to something: a broken compiled text (an unclosed
// choice, a form that is never found) shows up here as an empty string.
TEST(AppLocalizationsTest, EveryKeyRendersInEveryLanguage)
{
    // Listed by hand and not taken from supportedLanguages(), so the table of a new language must
    // be added here to be covered.
    const l10n::LanguageTable *tables[] = {&l10n::tableDe(),
                                           &l10n::tableEn(),
                                           &l10n::tableEs(),
                                           &l10n::tableFr(),
                                           &l10n::tableNl(),
                                           &l10n::tableUk()};
    // The same three integers serve every key, whatever parameters it declares. The loop can
    // therefore show only that a text is not empty, not that it reads correctly.
    const l10n::Arg args[] = {
        l10n::Arg::integer(7, false), l10n::Arg::integer(8, false), l10n::Arg::integer(9, false)};
    for (const l10n::LanguageTable *table : tables) {
        // Keys are indices from 0 to count - 1, so each table needs as many entries as the English
        // one.
        EXPECT_EQ(table->count, l10n::tableEn().count);
        for (int key = 0; key < table->count; ++key) {
            SCOPED_TRACE(l10n::languageCode(table->language).toStdString() + " key "
                         + std::to_string(key));
            EXPECT_FALSE(l10n::renderMessage(*table, key, args, 3).isEmpty());
        }
    }
}

TEST(AppLocalizationsTest, DownloadProgressPutsABlankBeforePercentOnlyWhereTheLanguageDoes)
{
    // Uses 0 and 100, the two ends of a percentage. German, Spanish and French expect a blank
    // before the sign; English, Dutch and Ukrainian expect none.
    const std::tuple<QString, int, QString> cases[] = {
        {u"en"_s, 0, u"Downloading the update\u2026 0%"_s},
        {u"en"_s, 100, u"Downloading the update\u2026 100%"_s},
        {u"de"_s, 0, u"Update wird heruntergeladen\u2026 0 %"_s},
        {u"de"_s, 100, u"Update wird heruntergeladen\u2026 100 %"_s},
        {u"es"_s, 100, u"Descargando la actualizaci\u00f3n\u2026 100 %"_s},
        {u"fr"_s, 100, u"T\u00e9l\u00e9chargement de la mise \u00e0 jour\u2026 100 %"_s},
        {u"nl"_s, 100, u"Update downloaden\u2026 100%"_s},
        {u"uk"_s,
         5,
         u"\u0417\u0430\u0432\u0430\u043d\u0442\u0430\u0436\u0435\u043d\u043d\u044f "
         u"\u043e\u043d\u043e\u0432\u043b\u0435\u043d\u043d\u044f\u2026 5%"_s},
    };
    for (const auto &[language, percent, expected] : cases) {
        SCOPED_TRACE(language.toStdString() + " " + std::to_string(percent));
        EXPECT_EQ(texts(language)->desktopUpdateDownloading(percent), expected);
    }
}

TEST(AppLocalizationsTest, DecimalPatternKeysGroupDigitsByLanguage)
{
    // The separator belongs to the language: 1234 becomes "1,234" in English and "1.234" in
    // German.
    EXPECT_EQ(texts(u"en"_s)->statsAllKits(1234), u"all 1,234 kits"_s);
    EXPECT_EQ(texts(u"de"_s)->statsAllKits(1234), u"alle 1.234 Sets"_s);
    // The same number also chooses the form: 1 takes a text without "all".
    EXPECT_EQ(texts(u"en"_s)->statsAllKits(1), u"1 kit"_s);
    EXPECT_EQ(texts(u"en"_s)->statsDrillsAnHour(2500), u"2,500 drills an hour"_s);
    // keys without the pattern print plain digits
    EXPECT_EQ(texts(u"en"_s)->filterPriceMoreThan(u"$"_s, 1000), u"More than $1000"_s);
}

TEST(AppLocalizationsTest, ArgumentsAreNeverScannedForPlaceholders)
{
    for (const QString &language : supportedLanguages()) {
        SCOPED_TRACE(language.toStdString());
        // The values look like placeholders themselves. If inserted text were scanned again,
        // "{page}" would be replaced and vanish from the footer.
        const QString footer = texts(language)->catalogueFooter(u"{page}"_s, u"{pages}"_s);
        EXPECT_THAT(footer.toStdString(), HasSubstr("{page}"));
        EXPECT_THAT(footer.toStdString(), HasSubstr("{pages}"));
    }
    EXPECT_EQ(texts(u"en"_s)->catalogueFooter(u"{page}"_s, u"{pages}"_s),
              u"Page {page} of {pages}"_s);
    // The first value holds a numbered marker and has more arguments after it, so a pass that
    // replaced one argument after another could put a later value into "{1}".
    EXPECT_EQ(texts(u"en"_s)->catalogueFooterBy(u"Ann {1}"_s, u"{page}"_s, u"{pages}"_s),
              u"Kits listed by Ann {1}, page {page} of {pages}"_s);
}

TEST(AppLocalizationsTest, DeleteConfirmationWordIsThatOfTheLanguage)
{
    // One row for each of the six tables listed above; the comparison is exact, so capitals and
    // accents count.
    const std::pair<QString, QString> cases[] = {
        {u"de"_s, u"L\u00d6SCHEN"_s},
        {u"en"_s, u"DELETE"_s},
        {u"es"_s, u"ELIMINAR"_s},
        {u"fr"_s, u"SUPPRIMER"_s},
        {u"nl"_s, u"VERWIJDEREN"_s},
        {u"uk"_s, u"\u0412\u0418\u0414\u0410\u041b\u0418\u0422\u0418"_s},
    };
    for (const auto &[language, word] : cases) {
        SCOPED_TRACE(language.toStdString());
        EXPECT_EQ(texts(language)->deleteAccountConfirmWord(), word);
    }
}

TEST(AppLocalizationsTest, BagAmountsChooseFormsFromTheNumber)
{
    // Ukrainian needs four rows: 21 takes the form for one, 2 the form for few, 5 the form for
    // many, and the fraction 1.5 a form of its own. In English, 1.5 already takes the plural.
    const std::tuple<QString, double, QString> cases[] = {
        {u"en"_s, 1, u"1 bag"_s},
        {u"en"_s, 1.5, u"1.5 bags"_s},
        {u"fr"_s, 1.5, u"1.5 sachets"_s},
        {u"uk"_s, 1.5, u"1.5 \u043f\u0430\u043a\u0435\u0442\u0430"_s},
        {u"uk"_s, 2, u"2 \u043f\u0430\u043a\u0435\u0442\u0438"_s},
        {u"uk"_s, 5, u"5 \u043f\u0430\u043a\u0435\u0442\u0456\u0432"_s},
        {u"uk"_s, 21, u"21 \u043f\u0430\u043a\u0435\u0442"_s},
    };
    for (const auto &[language, amount, expected] : cases) {
        SCOPED_TRACE(language.toStdString() + " " + std::to_string(amount));
        // The amount goes in twice: as finished text to print and as a number that chooses the
        // form. The text is formatted by English rules for every row, which is why French and
        // Ukrainian also expect "1.5" with a point.
        EXPECT_EQ(texts(language)->bagsAmount(l10n::formatNumber(l10n::Language::En, amount, false),
                                              amount),
                  expected);
    }
    // a number parameter prints a whole double without ".0"
    EXPECT_EQ(texts(u"en"_s)->needsBagsCount(2.0), u"Needs 2 bags"_s);
    EXPECT_EQ(texts(u"en"_s)->needsBagsCount(2.5), u"Needs 2.5 bags"_s);
}

TEST(AppLocalizationsTest, PluralAndSelectKeysFollowTheirLanguage)
{
    // Zero takes the singular in French but the plural in English.
    EXPECT_EQ(texts(u"fr"_s)->itemsCount(0), u"0 \u00e9l\u00e9ment"_s);
    EXPECT_EQ(texts(u"en"_s)->itemsCount(0), u"0 items"_s);
    // Zero can also have wording of its own, which here replaces the number altogether.
    EXPECT_EQ(texts(u"en"_s)->tagsOnThisKit(0), u"None on this kit"_s);
    EXPECT_EQ(texts(u"en"_s)->tagsOnThisKit(1), u"1 on this kit"_s);
    EXPECT_EQ(texts(u"en"_s)->legendScanAddCount(0), u"No colors to add"_s);
    EXPECT_EQ(texts(u"en"_s)->catalogueShape(u"DrillShape.crystalRound"_s), u"crystal round"_s);
    EXPECT_EQ(texts(u"en"_s)->catalogueShapeDrills(u"hexagon"_s), u"special drills"_s);
    // Ukrainian gives this key one and other only: a few-count takes other
    EXPECT_EQ(texts(u"uk"_s)->olderKitsKeep(3, u"EUR"_s),
              u"\u0417\u0430\u043b\u0438\u0448\u0438\u0442\u0438 \u0443 "
              u"\u0432\u0430\u043b\u044e\u0442\u0456 EUR"_s);
    EXPECT_EQ(texts(u"en"_s)->presentInProjects(1), u"Present in 1 project"_s);
    // Only the first argument is a number and chooses "color"; "2 bolsas" arrives as finished text
    // and keeps its plural.
    EXPECT_EQ(texts(u"es"_s)->leftoversAddedMessage(1, u"2 bolsas"_s, u"Redonda"_s),
              u"A\u00f1adido a 1 color de Redonda: 2 bolsas"_s);
}

TEST(AppLocalizationsTest, TextsDescribedInWordsHoldTheirCharacters)
{
    const auto en = texts(u"en"_s);
    // The escape is a no-break space, which keeps the number and its unit on one line; an ordinary
    // blank would fail here.
    EXPECT_EQ(en->sizeMegabytes(u"3.5"_s), u"3.5\u00a0MB"_s);
    EXPECT_EQ(texts(u"fr"_s)->sizeGigabytes(u"2"_s), u"2\u00a0Go"_s);
    EXPECT_EQ(en->invalidUrl(u"x"_s), u"Invalid URL \"x\""_s);
    EXPECT_EQ(en->catalogueSearchQuoted(u"rose"_s), u"\"rose\""_s);
    EXPECT_EQ(en->noWishlistItemsYet(),
              u"You don't have any wish list items yet.\nGo ahead and add some!"_s);
    EXPECT_EQ(en->soldForPrice(u"$"_s, u"20"_s), u"Sold for $20"_s);
    // An empty argument gets no special treatment, so the blank that follows it in the text stays
    // at the front.
    EXPECT_EQ(en->projectLogs(QString()), u" Logs"_s);
}

TEST(AppLocalizationsTest, ProductAddressesComeFromTheSettings)
{
    // Copied before the change, because the settings are shared with the other tests in this
    // process.
    const TextSettings saved = textSettings();
    setTextSettings({u"example.test"_s, u"help@example.test"_s});
    for (const QString &language : supportedLanguages()) {
        SCOPED_TRACE(language.toStdString());
        const auto t = texts(language);
        EXPECT_THAT(t->desktopUpdateOpenWebsite().toStdString(), HasSubstr("example.test"));
        // The address has to be the very end of the message, with no full stop after it.
        EXPECT_TRUE(t->emailErrorMessage().endsWith(u"help@example.test"_s));
    }
    // Reached even after a failed expectation, since EXPECT macros do not leave the function. An
    // ASSERT above this line could skip the restore.
    setTextSettings(saved);
}

} // namespace
} // namespace dazz
