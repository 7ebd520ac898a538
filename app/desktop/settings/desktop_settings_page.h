#pragma once

#include <array>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "desktop/settings/settings_services.h"
#include "utils/subscription.h"

class QLabel;
class QPushButton;

namespace dazz {

class AccountPreferences;
class AnalyticsManager;
class ControlFace;
class FeatureFlags;
class LocaleService;
class MenuControl;
class SegmentedControl;
class SettingRow;
class SettingsCard;
class DesktopSectionHeading;
class DesktopToolbar;
class UserScope;

// The "settings" tab: theme, language, default currency, the account and help. It owns no
// setting: each row reads the service that owns its value and writes through it. Follows the
// theme, the language, the default currency (also when synced) and the flags without being
// rebuilt. Kept by the shell while other tabs show; UI thread.
class DesktopSettingsPage final : public QWidget
{
    Q_OBJECT
public:
    DesktopSettingsPage(UserScope &scope,
                        LocaleService &locale,
                        SettingsServices services,
                        QWidget *parent = nullptr);
    ~DesktopSettingsPage() override;

    // The version text once the package information arrived ("1.9.1.125"), else empty.
    const QString &versionText() const { return m_version; }

private:
    void render();
    void renderTheme();
    void renderAccountCard();
    void setTheme(int option);
    void setLanguage(const QString &value);
    QCoro::Task<> loadVersion();
    QCoro::Task<> pickCurrency();
    void changePassword();
    void deleteAccount();
    AnalyticsManager &analytics() const;

    UserScope &m_scope;
    LocaleService &m_locale;
    SettingsServices m_services;
    AccountPreferences *m_account = nullptr;
    FeatureFlags *m_flags = nullptr;
    QString m_version;
    bool m_pickingCurrency = false;

    DesktopToolbar *m_toolbar;
    std::array<DesktopSectionHeading *, 4> m_headings{};
    SegmentedControl *m_themeControl;
    SettingRow *m_themeRow;
    MenuControl *m_languageControl;
    SettingRow *m_languageRow;
    ControlFace *m_currencyFace;
    SettingRow *m_currencyRow;
    QPushButton *m_changePassword;
    QPushButton *m_logout;
    SettingRow *m_accountRow;
    SettingRow *m_exportRow;
    SettingRow *m_deleteRow;
    SettingRow *m_supportRow;
    SettingRow *m_facebookRow;
    SettingsCard *m_accountCard;
    QLabel *m_versionLine;
    bool m_exportShown = false;
    SettingsOpener m_exportOpener;
    Subscription m_themeSubscription;
};

} // namespace dazz
