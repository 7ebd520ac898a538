#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "blocs/theme_cubit.h"

namespace dazz {

class AppLocalizations;

// One theme choice of the settings page: its mode, label and icon name.
struct ThemeModeOption
{
    ThemeMode mode;
    QString (*label)(const AppLocalizations &);
    QString icon;

    // System, light, dark.
    static const QList<ThemeModeOption> &options();
    // The choice of `mode`; the system one when none matches.
    static const ThemeModeOption &fromMode(ThemeMode mode);
};

// One language choice: its code (none: the system's) and its name in that language, which is
// never translated.
struct LanguageOption
{
    std::optional<QString> code;
    QString label;

    // What the menu shows: the language's own name, or the system choice in the language in
    // force (a German menu must not read "System Default").
    QString labelIn(const AppLocalizations &l10n) const;

    // System Default, then English, Deutsch, Français, Nederlands, Español, Українська.
    static const QList<LanguageOption> &options();
    // The choice of `code`; System Default when none matches (an unknown code included).
    static const LanguageOption &fromCode(const std::optional<QString> &code);
};

// The language row's title, the same in every language.
QString languageRowTitle();

} // namespace dazz
