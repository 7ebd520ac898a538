/*
 * Builds the settings page once in the constructor and afterwards only refreshes it: render() and
 * its two helpers write texts and values into existing rows from the current state of the
 * services. Changes of locale, account preferences and feature flags run render(), while the theme
 * has its own listener and refresh. User actions change a service first and the page then redraws
 * from it. Most services are optional, so the handlers check for them and do nothing when theirs
 * is absent. The coroutines hold a QPointer to the page, as it may be destroyed while they wait.
 */
#include "desktop/settings/desktop_settings_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "blocs/app_tabs_shell.h"
#include "blocs/theme_cubit.h"
#include "desktop/auth/app_actions.h"
#include "desktop/auth/change_password_page.h"
#include "desktop/auth/delete_account_page.h"
#include "desktop/settings/change_default_currency.h"
#include "desktop/settings/currency_picker.h"
#include "desktop/settings/segmented_control.h"
#include "desktop/settings/settings_controls.h"
#include "desktop/settings/settings_options.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_route.h"
#include "repos/drills_stock_repository.h"
#include "repos/projects_repository.h"
#include "repos/user_repository.h"
#include "services/account_preferences.h"
#include "services/analytics_manager.h"
#include "services/feature_flags.h"
#include "styles/app_theme.h"
#include "styles/style_properties.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/fire_and_forget.h"
#include "utils/user_scope.h"
#include "widgets/desktop_section_heading.h"
#include "widgets/desktop_toolbar.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kColumnWidth = 680;
constexpr int kHeadingAbove = 26;
constexpr int kHeadingBelow = 8;
constexpr QSize kChangePasswordSheet{480, 340};
constexpr QSize kDeleteAccountSheet{480, 720};

QColor errorOf(const AppTheme &theme)
{
    return theme.colors.error;
}

// The trailing chevron tells links that leave the app from those that stay in it.
SettingRow *linkRow(const QString &icon, bool external, QWidget *parent)
{
    return new SettingRow(icon, settingsChevron(external), parent);
}

} // namespace

// Creates the rows first, then the cards and the column, then the connections, and renders last,
// since render() writes to the toolbar, rows, headings and version line without checking that they
// exist.
DesktopSettingsPage::DesktopSettingsPage(UserScope &scope,
                                         LocaleService &locale,
                                         SettingsServices services,
                                         QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_locale(locale)
    , m_services(std::move(services))
    , m_toolbar(new DesktopToolbar(this))
    , m_themeControl(new SegmentedControl)
    , m_languageControl(new MenuControl)
    , m_currencyFace(new ControlFace)
{
    setObjectName(u"desktopSettingsPage"_s);
    // Both may be missing from the scope. The pointers then keep their initial value, and the
    // connections below are skipped.
    if (m_scope.isRegistered<AccountPreferences>())
        m_account = &m_scope.get<AccountPreferences>();
    if (m_scope.isRegistered<FeatureFlags>())
        m_flags = &m_scope.get<FeatureFlags>();

    m_themeControl->setObjectName(u"themeControl"_s);
    m_themeRow = new SettingRow(u"brightness_auto"_s, m_themeControl);
    m_themeRow->setObjectName(u"themeRow"_s);
    m_languageControl->setObjectName(u"languageControl"_s);
    m_languageRow = new SettingRow(u"language"_s, m_languageControl);
    m_languageRow->setObjectName(u"languageRow"_s);
    m_currencyFace->setObjectName(u"currencyControl"_s);
    m_currencyRow = new SettingRow(u"payments"_s, m_currencyFace);
    m_currencyRow->setObjectName(u"currencyRow"_s);

    auto *accountButtons = new QWidget;
    m_changePassword = new QPushButton(accountButtons);
    m_changePassword->setObjectName(u"changePasswordButton"_s);
    setButtonVariant(m_changePassword, ButtonVariant::Outlined);
    // a row control, as small as the other faces
    m_changePassword->setStyleSheet(u"QPushButton { padding: 5px 12px; font-size: 13px; }"_s);
    m_logout = new QPushButton(accountButtons);
    m_logout->setObjectName(u"logoutButton"_s);
    setButtonVariant(m_logout, ButtonVariant::Text);
    auto *buttonsLayout = new QHBoxLayout(accountButtons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(8);
    buttonsLayout->addWidget(m_changePassword);
    buttonsLayout->addWidget(m_logout);
    m_accountRow = new SettingRow(u"person"_s, accountButtons);
    m_accountRow->setObjectName(u"accountRow"_s);
    // Parented to the page, unlike the other rows, because it may never be put into a card. The
    // parent then owns it, and hiding it keeps it from appearing loose on the page.
    m_exportRow = linkRow(u"download"_s, false, this);
    m_exportRow->setObjectName(u"exportRow"_s);
    m_exportRow->hide();
    m_deleteRow = linkRow(u"delete_forever"_s, false, nullptr);
    m_deleteRow->setObjectName(u"deleteAccountRow"_s);
    // Given as a function of the theme rather than a fixed colour, so it can be resolved against
    // whichever theme applies.
    m_deleteRow->setAccent(ThemeColor(errorOf));
    m_supportRow = linkRow(u"mail"_s, true, nullptr);
    m_supportRow->setObjectName(u"contactSupportRow"_s);
    m_facebookRow = linkRow(u":/assets/images/facebook_brand.svg"_s, true, nullptr);
    m_facebookRow->setObjectName(u"facebookRow"_s);

    auto *appearance = new SettingsCard;
    appearance->setRows({m_themeRow});
    auto *general = new SettingsCard;
    general->setRows({m_languageRow, m_currencyRow});
    // Filled by renderAccountCard() instead of here, since its rows depend on whether the export
    // is offered.
    m_accountCard = new SettingsCard;
    m_accountCard->setObjectName(u"accountCard"_s);
    auto *help = new SettingsCard;
    help->setRows({m_supportRow, m_facebookRow});

    auto *column = new QWidget;
    column->setObjectName(u"settingsColumn"_s);
    column->setMaximumWidth(kColumnWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(32, 8, 32, 40);
    columnLayout->setSpacing(0);
    // The order must match the titles in render(), which are assigned by index: a card added here
    // needs its title at the same place there, and both arrays and m_headings need the new size.
    const std::array<SettingsCard *, 4> cards{appearance, general, m_accountCard, help};
    for (std::size_t i = 0; i < cards.size(); ++i) {
        m_headings.at(i) = settingsHeading(column);
        columnLayout->addSpacing(kHeadingAbove);
        columnLayout->addWidget(m_headings.at(i));
        columnLayout->addSpacing(kHeadingBelow);
        columnLayout->addWidget(cards.at(i));
    }
    m_versionLine = new QLabel(column);
    m_versionLine->setObjectName(u"versionLine"_s);
    setTextRole(m_versionLine, TextRole::BodySmall);
    setTone(m_versionLine, Tone::Outline);
    m_versionLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until loadVersion() has a version to show.
    m_versionLine->hide();
    columnLayout->addSpacing(24);
    columnLayout->addWidget(m_versionLine);
    columnLayout->addStretch(1);

    auto *content = new QWidget;
    content->setObjectName(u"settingsContent"_s);
    // The column takes the whole width up to its maximum of 680 px, and the two spacers share what
    // is left. With 1000 px available that leaves 160 px on each side; at 600 px the column fills
    // the content.
    auto *centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"settingsScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(scroll, 1);

    connect(m_themeControl, &SegmentedControl::segmentClicked, this, [this](int index) {
        setTheme(index);
    });
    connect(m_languageControl, &MenuControl::chosen, this, [this](const QString &value) {
        setLanguage(value);
    });
    // Runs detached, so further clicks may arrive while the popover is open; pickCurrency() turns
    // them away itself.
    connect(m_currencyFace, &QAbstractButton::clicked, this, [this] {
        fireAndForget(pickCurrency(), u"default currency pick"_s);
    });
    connect(m_changePassword, &QPushButton::clicked, this, [this] { changePassword(); });
    connect(m_logout, &QPushButton::clicked, this, [this] {
        if (m_services.actions)
            // on the window: signing out removes this page
            confirmLogout(window(), *m_services.actions); // opens itself
    });
    m_deleteRow->setAction([this] { deleteAccount(); });
    // m_version is read when the row is activated, so it is the loaded version, or empty if that
    // has not arrived yet.
    m_supportRow->setAction([this] {
        if (m_services.urlLauncher) {
            fireAndForget(
                contactSupport(
                    this, m_version, m_services.supportEmail, analytics(), *m_services.urlLauncher),
                u"contact support"_s);
        }
    });
    m_facebookRow->setAction([this] {
        if (m_services.urlLauncher) {
            fireAndForget(
                openSocialPageInBrowser(
                    this, QUrl(m_services.socialPageUrl), analytics(), *m_services.urlLauncher),
                u"open the social page"_s);
        }
    });

    connect(&m_locale, &LocaleService::changed, this, [this] { render(); });
    if (m_account)
        connect(m_account, &AccountPreferences::changed, this, [this] { render(); });
    if (m_flags)
        connect(m_flags, &FeatureFlags::changed, this, [this] { render(); });
    // The listener captures this page and is no Qt connection with a context object, so the
    // subscription is kept for the destructor to cancel.
    if (m_services.theme)
        m_themeSubscription =
            m_services.theme->listen([this](const ThemeMode &) { renderTheme(); });
    render();
    // The page is shown without a version first; loadVersion() renders again once it knows one.
    if (m_services.packageInfo)
        fireAndForget(loadVersion(), u"settings version"_s);
}

// Qt drops the other connections together with the page, but the theme service may outlive it and
// would go on calling into a destroyed object.
DesktopSettingsPage::~DesktopSettingsPage()
{
    m_themeSubscription.cancel();
}

// Uses the manager passed in with the services, or the shared instance when there is none.
AnalyticsManager &DesktopSettingsPage::analytics() const
{
    return m_services.analytics ? *m_services.analytics : AnalyticsManager::instance();
}

// Reads everything anew instead of taking a value from the signal that led here, so it can be
// called at any time after construction and as often as needed.
void DesktopSettingsPage::render()
{
    const AppLocalizations &l10n = m_locale.localizations();
    m_toolbar->setTitle(l10n.settings());
    const std::array<QString, 4> headings{
        l10n.appearance(), l10n.general(), l10n.account(), l10n.help()};
    for (std::size_t i = 0; i < headings.size(); ++i)
        m_headings.at(i)->setHeading(headings.at(i));
    renderTheme();

    m_languageRow->setTitle(languageRowTitle());
    const std::optional<QString> stored =
        m_services.preferences ? m_services.preferences->selectedLanguage() : std::nullopt;
    // An option without a code gets the empty string as its menu value; setLanguage() turns that
    // back into no code.
    QList<QPair<QString, QString>> languages;
    for (const LanguageOption &option : LanguageOption::options())
        languages.append({option.code.value_or(QString()), option.labelIn(l10n)});
    m_languageControl->setItems(languages);
    m_languageControl->setLabel(LanguageOption::fromCode(stored).labelIn(l10n));

    // Without account preferences the row shows the general default currency.
    const Currency currency = m_account ? m_account->defaultCurrency() : defaultCurrency();
    m_currencyRow->setTitle(l10n.defaultCurrency());
    m_currencyRow->setSubtitle(l10n.defaultCurrencyHint());
    m_currencyFace->setLabel(currency.symbol() + u' ' + currency.name());

    renderAccountCard();

    m_supportRow->setTitle(l10n.contactSupport());
    m_facebookRow->setTitle(l10n.facebookPage());
    m_versionLine->setText(l10n.versionFormat(m_version));
    m_versionLine->setVisible(!m_version.isEmpty());
}

// Kept apart from render() so that a change of theme mode refreshes only this row. The segments
// are set again as well, because their labels depend on the language.
void DesktopSettingsPage::renderTheme()
{
    const AppLocalizations &l10n = m_locale.localizations();
    QList<QPair<QString, QString>> segments;
    for (const ThemeModeOption &option : ThemeModeOption::options())
        segments.append({option.icon, option.label(l10n)});
    m_themeControl->setSegments(segments);
    const ThemeMode mode = m_services.theme ? m_services.theme->state() : ThemeMode::System;
    const ThemeModeOption &current = ThemeModeOption::fromMode(mode);
    // Turns the current option into its index by pointer distance, so the third option gives 2.
    // This needs fromMode() to return a reference to an element of options(); with a copy the
    // distance would be meaningless.
    m_themeControl->setSelected(
        static_cast<int>(std::distance(ThemeModeOption::options().data(), &current)));
    m_themeRow->iconLabel()->setIconName(current.icon);
    m_themeRow->setTitle(l10n.theme());
}

// Refreshes the account texts and decides whether the export row belongs in the card. The title
// stays empty when nobody is signed in or the user has no email.
void DesktopSettingsPage::renderAccountCard()
{
    const AppLocalizations &l10n = m_locale.localizations();
    QString email;
    if (m_services.users) {
        if (const std::optional<AuthUser> &user = m_services.users->currentUser())
            email = user->email.value_or(QString());
    }
    m_accountRow->setTitle(email);
    m_changePassword->setText(l10n.changePassword());
    m_logout->setText(l10n.logout());
    m_exportRow->setTitle(l10n.exportTitle());
    m_exportRow->setSubtitle(l10n.exportSettingsSubtitle());
    m_deleteRow->setTitle(l10n.deleteAccount());
    m_deleteRow->setSubtitle(l10n.deleteAccountSubtitle());

    // Asked for again at each render, so the row follows what the factory answers now. An empty
    // opener means no export row.
    m_exportOpener = m_services.exportOpenerFor
                         ? m_services.exportOpenerFor(m_scope, this, u"settings"_s)
                         : SettingsOpener();
    const bool showExport = static_cast<bool>(m_exportOpener);
    m_exportRow->setAction(showExport ? std::function<void()>([this] {
        if (m_exportOpener)
            m_exportOpener(m_exportRow);
    })
                                      : std::function<void()>());
    // The card is filled again only when the export row comes or goes. The divider count tells
    // whether it has been filled at all: without that test the first render could return here,
    // with m_exportShown already matching, and leave the card empty.
    if (showExport == m_exportShown && m_accountCard->dividerCount() > 0)
        return;
    m_exportShown = showExport;
    // The order is account, export, delete. When the export is left out, its row must be hidden
    // explicitly, as it still exists as a widget.
    QList<QWidget *> rows{m_accountRow};
    if (showExport)
        rows.append(m_exportRow);
    else
        m_exportRow->hide();
    rows.append(m_deleteRow);
    m_accountCard->setRows(rows);
}

// `option` is a position in ThemeModeOption::options(), the list the segments were made from; an
// index outside it is ignored.
void DesktopSettingsPage::setTheme(int option)
{
    const QList<ThemeModeOption> &options = ThemeModeOption::options();
    if (!m_services.theme || option < 0 || option >= options.size())
        return;
    const ThemeMode mode = options.at(option).mode;
    // The mode stays the same, so no change from the service can be relied on to redraw; the
    // control is set back to the current mode by hand, and no event is sent.
    if (mode == m_services.theme->state()) {
        renderTheme();
        return;
    }
    m_services.theme->setThemeMode(mode);
    analytics().themeChanged(themeModeName(mode));
}

void DesktopSettingsPage::setLanguage(const QString &value)
{
    if (!m_services.preferences)
        return;
    // The empty menu value stands for following the system, stored as no code and reported as
    // "system".
    const std::optional<QString> code =
        value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    if (code == m_services.preferences->selectedLanguage())
        return;
    // the store answers with the new value at once and saves it meanwhile
    fireAndForget(m_services.preferences->setSelectedLanguage(code), u"language write"_s);
    analytics().languageChanged(code.value_or(u"system"_s));
    // Takes the store and not the code, so it has to come after the write above.
    applySelectedLanguage(*m_services.preferences, m_locale);
    // Choosing explicitly the language the system already uses may leave the texts as they are,
    // yet the label of the menu still has to change.
    render();
}

QCoro::Task<> DesktopSettingsPage::loadVersion()
{
    const QPointer<DesktopSettingsPage> self(this);
    // Copied into the coroutine, because the page and its m_services may be destroyed while the
    // reader is still running.
    PackageInfoReader reader = m_services.packageInfo;
    const std::optional<PackageInfo> info = co_await reader();
    if (!self || !info)
        co_return;
    m_version =
        info->buildNumber.isEmpty() ? info->version : info->version + u'.' + info->buildNumber;
    render();
}

// Lets the user pick a currency, then hands it to changeDefaultCurrency(), which does the asking,
// the writing and the reporting. Its result is not needed, as the final render shows whichever
// default is then in force.
QCoro::Task<> DesktopSettingsPage::pickCurrency()
{
    if (m_pickingCurrency)
        co_return;
    const QPointer<DesktopSettingsPage> self(this);
    const Currency current = m_account ? m_account->defaultCurrency() : defaultCurrency();
    // Kits on the wishlist count as well as projects, so the currencies of both are offered near
    // the top of the picker.
    QList<Project> kits;
    if (m_scope.isRegistered<ProjectsRepository>()) {
        const ProjectsRepository &projects = m_scope.get<ProjectsRepository>();
        kits = projects.projectItems() + projects.wishlistItems();
    }
    // Stays set through the popover and the change that follows, so a second click cannot start
    // another one in the meantime.
    m_pickingCurrency = true;
    const std::optional<Currency> chosen = co_await showCurrencyPopover(
        m_currencyFace, current, current, currenciesUsedOn(kits), false);
    // Checked after each await before a member is touched, since the page may have gone with a
    // sign-out.
    if (!self)
        co_return;
    if (chosen)
        co_await changeDefaultCurrency(this, m_account, *chosen, analytics());
    if (!self)
        co_return;
    m_pickingCurrency = false;
    render();
}

void DesktopSettingsPage::changePassword()
{
    if (!m_services.users)
        return;
    auto *page = new ChangePasswordPage(*m_services.users);
    // The page itself is the context object, so the connection ends with it and does not depend on
    // this settings page.
    connect(page, &ChangePasswordPage::closeRequested, page, [page] { popRoute(page); });
    openDesktopPageSheet(this, kChangePasswordSheet, page, u"Change Password Page"_s);
}

// Needs the users, the actions and both repositories; if one is missing, nothing opens. The counts
// are taken when the row is activated, before the sheet is built.
void DesktopSettingsPage::deleteAccount()
{
    if (!m_services.users || !m_services.actions || !m_scope.isRegistered<ProjectsRepository>()
        || !m_scope.isRegistered<DrillsStockRepository>())
        return;
    const DeletionCounts counts =
        deletionCountsFrom(m_scope.get<ProjectsRepository>(), m_scope.get<DrillsStockRepository>());
    auto *page = new DeleteAccountPage(*m_services.actions, *m_services.users, counts);
    openDesktopPageSheet(this, kDeleteAccountSheet, page, u"Delete Account Page"_s);
}

} // namespace dazz
