/*
 * Keeps the theme and language choices in two tables, each built on first use, and finds an entry
 * by scanning its table in order. Both lookups fall back to the first entry, so the system choice
 * must stay at the head of each list.
 */
#include "desktop/settings/settings_options.h"

#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace dazz {

const QList<ThemeModeOption> &ThemeModeOption::options()
{
    // Each label is a function because the table is built once, while the text has to follow the
    // localizations passed at the time of the call.
    static const QList<ThemeModeOption> options{
        {ThemeMode::System,
         [](const AppLocalizations &l10n) { return l10n.themeSystem(); },
         u"brightness_auto"_s},
        {ThemeMode::Light,
         [](const AppLocalizations &l10n) { return l10n.themeLight(); },
         u"light_mode"_s},
        {ThemeMode::Dark,
         [](const AppLocalizations &l10n) { return l10n.themeDark(); },
         u"dark_mode"_s},
    };
    return options;
}

const ThemeModeOption &ThemeModeOption::fromMode(ThemeMode mode)
{
    for (const ThemeModeOption &option : options()) {
        if (option.mode == mode)
            return option;
    }
    return options().first();
}

const QList<LanguageOption> &LanguageOption::options()
{
    // each language names itself, so a user lost in a foreign one still finds their own
    static const QList<LanguageOption> options{
        {std::nullopt, u"System Default"_s},
        {u"en"_s, u"English"_s},
        {u"de"_s, u"Deutsch"_s},
        {u"fr"_s, u"Français"_s},
        {u"nl"_s, u"Nederlands"_s},
        {u"es"_s, u"Español"_s},
        {u"uk"_s, u"Українська"_s},
    };
    return options;
}

const LanguageOption &LanguageOption::fromCode(const std::optional<QString> &code)
{
    for (const LanguageOption &option : options()) {
        // Two empty optionals compare equal, so no code finds the first entry here; "de" finds
        // Deutsch, while "de_AT" equals no entry and falls through.
        if (option.code == code)
            return option;
    }
    return options().first();
}

QString LanguageOption::labelIn(const AppLocalizations &l10n) const
{
    return code ? label : l10n.themeSystem();
}

QString languageRowTitle()
{
    return u"Language"_s;
}

} // namespace dazz
