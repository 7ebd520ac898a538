/*
 * Holds the user's language choice, works out the language in effect and keeps the matching texts,
 * default QLocale and Qt translator in step with it. initialize() and setLocale() both store a
 * choice, run apply() and then emit changed(), so listeners find the new texts in place. Code
 * without a reference to the service reaches it through the global pointer that install() sets.
 */
#include "l10n/locale_service.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

LocaleService *g_current = nullptr;

QStringList systemUiLanguages()
{
    return QLocale::system().uiLanguages();
}

} // namespace

MissingLocalizationsError::MissingLocalizationsError()
    : std::logic_error("no LocaleService is installed; the root view installs one before any "
                       "screen asks for its texts")
{}

LocaleService::LocaleService(SelectedLanguage selectedLanguage,
                             SystemLanguages systemLanguages,
                             QObject *parent)
    : QObject(parent)
    , m_selectedLanguage(std::move(selectedLanguage))
    , m_systemLanguages(systemLanguages ? std::move(systemLanguages)
                                        : SystemLanguages(systemUiLanguages))
{
    // Loads texts at once, so localizations() has an object to return even before initialize().
    apply();
}

LocaleService::~LocaleService()
{
    // A service installed later stays current when an older one is destroyed.
    if (g_current == this)
        g_current = nullptr;
    if (m_qtTranslator && QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_qtTranslator.get());
}

void LocaleService::initialize()
{
    // The reader function may be empty; that, an empty string and an unsupported language all end
    // as no choice.
    std::optional<QString> stored = m_selectedLanguage ? m_selectedLanguage() : std::nullopt;
    if (stored && stored->isEmpty())
        stored.reset();
    if (stored && !isSupportedLocale(*stored)) {
        logger().warning(u"ignoring the stored language \"%1\": no texts for it"_s.arg(*stored));
        stored.reset();
    }
    m_locale = stored ? std::optional<QString>(canonicalLanguage(*stored)) : std::nullopt;
    apply();
    Q_EMIT changed();
}

void LocaleService::setLocale(std::optional<QString> languageCode)
{
    // Stored without a check: an unsupported code stays visible in locale(), while apply() falls
    // back to the system's languages.
    m_locale = std::move(languageCode);
    apply();
    Q_EMIT changed();
}

void LocaleService::install()
{
    g_current = this;
}

void LocaleService::apply()
{
    const QString language = resolveLanguage(m_locale, m_systemLanguages());
    // The same language keeps the same texts object, so going from "de-AT" to "de" replaces
    // nothing; changed() is still emitted by the callers.
    if (m_localizations && language == m_languageCode)
        return;
    m_languageCode = language;
    m_localizations = lookupAppLocalizations(language);
    QLocale::setDefault(QLocale(language));
    applyQtTranslations();
}

// Qt's standard dialogs and controls speak the same language as our texts. Installing or
// removing the translator sends QEvent::LanguageChange to every widget.
void LocaleService::applyQtTranslations()
{
    if (!QCoreApplication::instance())
        return;
    if (m_qtTranslator) {
        QCoreApplication::removeTranslator(m_qtTranslator.get());
        m_qtTranslator.reset();
    }
    // Qt's built-in texts are already English, so no translator is needed.
    if (m_languageCode == u"en")
        return;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(m_languageCode), u"qtbase"_s, u"_"_s, folder)) {
        logger().warning(u"Qt's own texts stay English: no qtbase translation for %1 in %2"_s.arg(
            m_languageCode, folder));
        return;
    }
    QCoreApplication::installTranslator(translator.get());
    // installTranslator() does not take ownership, so the member must keep the translator alive
    // until it is removed.
    m_qtTranslator = std::move(translator);
}

LocaleService &currentLocaleService()
{
    if (!g_current) {
        logger().error(u"texts asked for before a LocaleService was installed"_s);
        throw MissingLocalizationsError();
    }
    return *g_current;
}

const AppLocalizations &currentLocalizations()
{
    return currentLocaleService().localizations();
}

} // namespace dazz
