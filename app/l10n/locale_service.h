#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QObject>
#include <QString>
#include <QStringList>

class QTranslator;

namespace dazz {
class AppLocalizations;

// Asking for the current texts with no LocaleService installed: a programming error.
class MissingLocalizationsError : public std::logic_error
{
public:
    MissingLocalizationsError();
};

// The user's language choice and the texts of the language in effect. Process-wide, made
// by the start-up; UI thread only. changed() fires after every initialize() and
// setLocale(), once the new texts are in place: screens re-render their texts then (Qt's
// own controls get QEvent::LanguageChange from the Qt translator it installs).
class LocaleService final : public QObject
{
    Q_OBJECT
public:
    // The stored preference "selected_language"; none when the user chose nothing.
    using SelectedLanguage = std::function<std::optional<QString>()>;
    // The system's preferred languages in order, such as "de-AT".
    using SystemLanguages = std::function<QStringList()>;

    explicit LocaleService(SelectedLanguage selectedLanguage,
                           SystemLanguages systemLanguages = {},
                           QObject *parent = nullptr);
    ~LocaleService() override;

    // Reads the preference (call once the preferences are loaded) and notifies once.
    void initialize();
    // Replaces the user's choice (a language code, or none for the system's) and notifies.
    void setLocale(std::optional<QString> languageCode);

    const std::optional<QString> &locale() const { return m_locale; }

    // The language code in effect, one of supportedLanguages().
    const QString &languageCode() const { return m_languageCode; }

    // Valid until the next change; do not keep the reference across changed().
    const AppLocalizations &localizations() const { return *m_localizations; }

    // Makes this the service currentLocalizations() answers from, until it is destroyed.
    void install();

Q_SIGNALS:
    void changed();

private:
    void apply();
    void applyQtTranslations();

    SelectedLanguage m_selectedLanguage;
    SystemLanguages m_systemLanguages;
    std::optional<QString> m_locale;
    QString m_languageCode;
    std::unique_ptr<AppLocalizations> m_localizations;
    std::unique_ptr<QTranslator> m_qtTranslator;
};

// The installed service and its texts; both throw MissingLocalizationsError when none is.
LocaleService &currentLocaleService();
const AppLocalizations &currentLocalizations();

} // namespace dazz
