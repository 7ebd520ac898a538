/*
 * Checks how the app's language is chosen, looked up and put in force. The first tests call the
 * free functions that resolve a stored choice against the system languages and fetch the matching
 * texts. The fixture's tests then drive a LocaleService through initialize(), setLocale() and
 * install(), and watch its signal, its warnings, the process-wide current service and Qt's own
 * translations.
 */
#include "l10n/locale_service.h"

#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QLocale>
#include <QSignalSpy>

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "log_capture.h"

using namespace Qt::StringLiterals;
using testing::HasSubstr;

namespace dazz {
namespace {

TEST(LanguageChoiceTest, UsesTheUserChoiceElseTheFirstSupportedSystemLanguage)
{
    struct Case
    {
        const char *name;
        std::optional<QString> choice;
        QStringList system;
        QString expected;
    };

    // A supported choice wins; otherwise the system list is walked in order. With pt-PT then
    // de-DE, Portuguese is passed over and German taken; with nothing supported the answer is en.
    const Case cases[] = {
        {"system Portuguese", std::nullopt, {u"pt-BR"_s}, u"en"_s},
        {"Portuguese then German", std::nullopt, {u"pt-PT"_s, u"de-DE"_s}, u"de"_s},
        {"user chose Ukrainian", u"uk"_s, {u"de-DE"_s, u"en-US"_s}, u"uk"_s},
        {"no system languages", std::nullopt, {}, u"en"_s},
        {"unknown stored choice", u"xx"_s, {u"fr-CA"_s}, u"fr"_s},
        {"underscore form", std::nullopt, {u"nl_BE"_s}, u"nl"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveLanguage(c.choice, c.system), c.expected);
    }
}

TEST(LanguageChoiceTest, SupportsALanguageWhateverItsRegion)
{
    const std::pair<QString, bool> cases[] = {
        {u"de-AT"_s, true},
        {u"en_GB"_s, true},
        {u"uk"_s, true},
        {u"iw"_s, false},
        {u"he-IL"_s, false},
        {u"pt"_s, false},
        {QString(), false},
    };
    for (const auto &[locale, supported] : cases) {
        SCOPED_TRACE(locale.toStdString());
        EXPECT_EQ(isSupportedLocale(locale), supported);
    }
    // Canonicalising is separate from support: iw becomes he, though neither is supported, and
    // in-ID loses its region as well as its old code.
    EXPECT_EQ(canonicalLanguage(u"iw"_s), u"he"_s);
    EXPECT_EQ(canonicalLanguage(u"in-ID"_s), u"id"_s);
}

TEST(LanguageChoiceTest, LookupLooksOnlyAtTheLanguage)
{
    const auto german = lookupAppLocalizations(u"de-AT"_s);
    EXPECT_NE(dynamic_cast<const AppLocalizationsDe *>(german.get()), nullptr);
    EXPECT_EQ(german->localeName(), u"de"_s);
    try {
        lookupAppLocalizations(u"pt-BR"_s);
        // Reached when nothing was thrown; without it the test would pass silently.
        ADD_FAILURE() << "an unsupported locale was looked up";
    } catch (const UnsupportedLocaleError &e) {
        EXPECT_THAT(e.what(), HasSubstr("pt-BR"));
    }
}

class LocaleServiceTest : public testing::Test
{
protected:
    ~LocaleServiceTest() override { QLocale::setDefault(QLocale(u"en"_s)); }

    std::optional<QString> m_stored;
    // pt-BR is unsupported, so without a stored choice these resolve to de.
    QStringList m_system{u"pt-BR"_s, u"de-CH"_s};
    // Declared last because its callbacks read the two members above: they are built before it and
    // destroyed after it. Capturing `this` lets a test set m_stored after construction and still
    // have initialize() see it.
    LocaleService m_service{[this] { return m_stored; }, [this] { return m_system; }};
};

TEST_F(LocaleServiceTest, InitializeReadsThePreferenceAndNotifiesOnce)
{
    m_stored = u"uk"_s;
    QSignalSpy changed(&m_service, &LocaleService::changed);
    m_service.initialize();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m_service.locale(), std::optional<QString>(u"uk"_s));
    EXPECT_EQ(m_service.localizations().localeName(), u"uk"_s);
}

TEST_F(LocaleServiceTest, WithoutAChoiceTheSystemLanguagesDecide)
{
    m_service.initialize();
    // locale() holds the explicit choice and stays empty here, while languageCode() gives the
    // language in force.
    EXPECT_EQ(m_service.locale(), std::nullopt);
    EXPECT_EQ(m_service.languageCode(), u"de"_s);

    QSignalSpy changed(&m_service, &LocaleService::changed);
    m_service.setLocale(u"fr"_s);
    EXPECT_EQ(m_service.localizations().localeName(), u"fr"_s);
    // Clearing the choice falls back to the system languages, so German returns and a second
    // change is signalled.
    m_service.setLocale(std::nullopt);
    EXPECT_EQ(m_service.localizations().localeName(), u"de"_s);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(LocaleServiceTest, AnUnsupportedStoredLanguageIsIgnoredWithAWarning)
{
    m_stored = u"pt"_s;
    const test::LogCapture log;
    m_service.initialize();
    EXPECT_EQ(m_service.locale(), std::nullopt);
    EXPECT_EQ(m_service.languageCode(), u"de"_s);
    EXPECT_EQ(log.lines(LogLevel::Warning).size(), 1);
}

TEST_F(LocaleServiceTest, CurrentTextsFailLoudlyUntilAServiceIsInstalled)
{
    {
        const test::LogCapture log;
        EXPECT_THROW(currentLocalizations(), MissingLocalizationsError);
    }
    m_service.install();
    EXPECT_EQ(&currentLocalizations(), &m_service.localizations());
    {
        // A second install replaces the first service. This one is never initialized, so its
        // stored nl is not in force and it still reports en.
        LocaleService other([] { return std::optional<QString>(u"nl"_s); },
                            [] { return QStringList(); });
        other.install();
        EXPECT_EQ(currentLocaleService().languageCode(), u"en"_s);
    }
    const test::LogCapture log;
    // Destroying the replacing service leaves none installed: m_service, though alive, does not
    // come back by itself.
    EXPECT_THROW(currentLocaleService(), MissingLocalizationsError);
}

TEST_F(LocaleServiceTest, QtOwnTextsFollowTheLanguage)
{
    m_service.setLocale(u"de"_s); // scripts/setup.sh installs Qt's translations
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Abbrechen"_s);
    m_service.setLocale(u"en"_s);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Cancel"_s);
}

} // namespace
} // namespace dazz
