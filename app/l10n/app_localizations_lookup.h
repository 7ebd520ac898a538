#pragma once

#include <memory>
#include <optional>
#include <stdexcept>

#include <QString>
#include <QStringList>

namespace dazz {
class AppLocalizations;

// A lookup for a language we have no texts for: a programming error, never user input.
class UnsupportedLocaleError : public std::logic_error
{
public:
    explicit UnsupportedLocaleError(const QString &locale);
};

// The languages with texts, in the order the app offers them: en, de, es, fr, nl, uk.
const QStringList &supportedLanguages();

// The language code of a locale name ("de-AT", "de_AT" give "de") in its current form:
// outdated codes such as iw and in become he and id.
QString canonicalLanguage(const QString &locale);

bool isSupportedLocale(const QString &locale);

// The texts of the locale's language; region and script do not matter.
// Throws UnsupportedLocaleError for any other language.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &locale);

// The language in effect: the user's choice when we have it, else the first of the
// system's preferred languages that we have, else English.
QString resolveLanguage(const std::optional<QString> &choice, const QStringList &systemLanguages);

} // namespace dazz
