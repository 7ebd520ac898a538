/*
 * Reduces locale names to bare language codes, so that the support check, the creation of texts
 * and the choice of a language agree on what counts as the same language. resolveLanguage()
 * returns only codes from supportedLanguages(), and lookupAppLocalizations() turns such a code
 * into texts. A language added to the list therefore needs a branch in the lookup too, or it would
 * be offered and then throw.
 */
#include "l10n/app_localizations_lookup.h"

#include <QHash>
#include <QRegularExpression>

#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace dazz {

UnsupportedLocaleError::UnsupportedLocaleError(const QString &locale)
    : std::logic_error(u"no texts for the unsupported locale \"%1\""_s.arg(locale).toStdString())
{}

const QStringList &supportedLanguages()
{
    static const QStringList languages = {u"en"_s, u"de"_s, u"es"_s, u"fr"_s, u"nl"_s, u"uk"_s};
    return languages;
}

QString canonicalLanguage(const QString &locale)
{
    // " DE_at.UTF-8" becomes "de_at.utf-8" and is cut at the first separator, which leaves "de".
    QString language = locale.trimmed().toLower();
    const qsizetype end = language.indexOf(QRegularExpression(u"[-_.@]"_s));
    if (end >= 0)
        language.truncate(end);
    static const QHash<QString, QString> replaced = {{u"iw"_s, u"he"_s},
                                                     {u"in"_s, u"id"_s},
                                                     {u"ji"_s, u"yi"_s},
                                                     {u"jw"_s, u"jv"_s},
                                                     {u"mo"_s, u"ro"_s}};
    // A code without a replacement comes back unchanged, an unsupported or empty one included.
    return replaced.value(language, language);
}

bool isSupportedLocale(const QString &locale)
{
    return supportedLanguages().contains(canonicalLanguage(locale));
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &locale)
{
    const QString language = canonicalLanguage(locale);
    if (language == u"de")
        return std::make_unique<AppLocalizationsDe>();
    if (language == u"en")
        return std::make_unique<AppLocalizationsEn>();
    if (language == u"es")
        return std::make_unique<AppLocalizationsEs>();
    if (language == u"fr")
        return std::make_unique<AppLocalizationsFr>();
    if (language == u"nl")
        return std::make_unique<AppLocalizationsNl>();
    if (language == u"uk")
        return std::make_unique<AppLocalizationsUk>();
    throw UnsupportedLocaleError(locale);
}

QString resolveLanguage(const std::optional<QString> &choice, const QStringList &systemLanguages)
{
    // An unsupported choice counts as none: "it" with system languages "pl-PL", "de-AT" gives
    // "de".
    if (choice && isSupportedLocale(*choice))
        return canonicalLanguage(*choice);
    for (const QString &locale : systemLanguages)
        if (isSupportedLocale(locale))
            return canonicalLanguage(locale);
    return supportedLanguages().front();
}

} // namespace dazz
