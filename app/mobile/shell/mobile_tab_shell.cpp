/*
 * Puts the tab pages and the bottom bar into one scaffold and makes that the first page of a
 * navigator, so pushed pages cover the bar too. m_tabs decides which tabs exist and which is
 * selected; showSelected() brings up the matching page, and render() redraws the bar from the same
 * state. Tab pages are built when first selected and then kept, so switching back finds them as
 * they were left. A language change redraws only the bar here.
 */
#include "mobile/shell/mobile_tab_shell.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "desktop/auth/app_actions.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "mobile/shell/mobile_bars.h"
#include "mobile/shell/mobile_navigator.h"
#include "mobile/shell/mobile_overlays.h"
#include "services/analytics_manager.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/themed_icon.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Copies the names, so the returned function does not depend on `pages` staying alive. An entry
// without a builder is left out and counts as having no page.
std::function<bool(const QString &)> hasPage(const QList<MobileTabPage> &pages)
{
    QStringList names;
    for (const MobileTabPage &page : pages) {
        if (page.page)
            names.append(page.tabName);
    }
    return [names](const QString &name) { return names.contains(name); };
}

} // namespace

// The initialisers for m_tabs read m_services and not the parameter, which has been moved from by
// then. Without an analytics object in the services the shared instance is used.
MobileTabShell::MobileTabShell(UserScope &scope,
                               MobileShellServices services,
                               LocaleService &locale,
                               QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_services(std::move(services))
    , m_locale(locale)
    , m_tabs(m_services.analytics ? *m_services.analytics : AnalyticsManager::instance(),
             hasPage(m_services.pages))
{
    setObjectName(u"mobileTabShell"_s);
    auto *scaffold = new QWidget;
    scaffold->setObjectName(u"mobileTabs"_s);
    m_stack = new QStackedWidget(scaffold);
    m_stack->setObjectName(u"mobileTabPages"_s);
    m_bottomBar = new MobileBottomBar(scaffold);
    auto *column = new QVBoxLayout(scaffold);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_stack, 1);
    column->addWidget(m_bottomBar);
    m_navigator = new MobileNavigator(scaffold, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    connect(
        m_bottomBar, &MobileBottomBar::tabClicked, this, [this](int index) { selectTab(index); });
    connect(&m_locale, &LocaleService::changed, this, [this] { render(); });
    // Needs m_stack and comes after m_navigator is set, because it builds the first page and hands
    // this shell to the page's builder.
    showSelected();
    render();
    m_navigator->setFocus(Qt::OtherFocusReason);
}

// Left to Qt, the child widgets would be deleted only in the QWidget destructor, after this
// class's own members are gone.
MobileTabShell::~MobileTabShell()
{
    // the pages read the per-user objects; they go before the scope ends
    delete m_navigator;
}

MobileTabShell *MobileTabShell::of(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *shell = qobject_cast<const MobileTabShell *>(at))
            return const_cast<MobileTabShell *>(shell);
    }
    return nullptr;
}

// If m_tabs does not take the index, both the page and the bar stay as they are.
void MobileTabShell::selectTab(int index)
{
    if (!m_tabs.selectTab(index))
        return;
    showSelected();
    render();
}

// Null for a tab that has not been selected yet, as well as for an unknown name.
QWidget *MobileTabShell::page(const QString &tabName) const
{
    return m_built.value(tabName).data();
}

void MobileTabShell::showSelected()
{
    if (m_tabs.tabs().isEmpty())
        return;
    const QString name = m_tabs.selectedTab().name;
    // A reference into the map, so assigning `built` below stores the page. The QPointer turns
    // null if the page is deleted elsewhere, and the next selection then builds it again.
    QPointer<QWidget> &built = m_built[name];
    if (!built) {
        MobileTabContext context{m_scope, m_locale, *this};
        for (const MobileTabPage &entry : m_services.pages) {
            if (entry.tabName == name && entry.page) {
                built = entry.page(context);
                // Replaces any object name the builder gave the page: a tab called "x" is found as
                // "tab:x".
                built->setObjectName(u"tab:"_s + name);
                m_stack->addWidget(built);
                break;
            }
        }
    }
    // With no matching entry the stack keeps showing the page it had.
    if (built)
        m_stack->setCurrentWidget(built);
}

void MobileTabShell::render()
{
    m_bottomBar->setTabs(m_tabs.tabs(), m_tabs.selectedIndex(), m_locale.localizations());
}

void MobileTabShell::openDrawer()
{
    openMobileDrawer(this, makeDrawer());
}

// Made afresh at each opening, so the texts and the account line are current without listening for
// changes.
QWidget *MobileTabShell::makeDrawer()
{
    const AppLocalizations &l10n = m_locale.localizations();
    auto *drawer = new QWidget;
    drawer->setObjectName(u"drawerContent"_s);
    auto *layout = new QVBoxLayout(drawer);
    layout->setContentsMargins(16, 24, 16, 16);
    layout->setSpacing(8);
    auto *title = new QLabel(l10n.appTitle(), drawer);
    title->setObjectName(u"drawerTitle"_s);
    setTextRole(title, TextRole::HeadlineSmall);
    layout->addWidget(title);
    // The email source is optional. Without one, or with an empty result, the account label is
    // made but hidden.
    const QString email = m_services.accountEmail ? m_services.accountEmail() : QString();
    auto *account = new QLabel(email, drawer);
    account->setObjectName(u"drawerAccount"_s);
    setTone(account, Tone::Muted);
    account->setVisible(!email.isEmpty());
    layout->addWidget(account);
    layout->addStretch(1);
    // Without the actions object there is nothing to log out with, so the button is not made.
    if (StartUpActions *actions = m_services.actions) {
        auto *logout = new QPushButton(l10n.logout(), drawer);
        setThemedIcon(logout, u"logout"_s, Tone::Default, 20);
        logout->setObjectName(u"drawerLogout"_s);
        setButtonVariant(logout, ButtonVariant::Text);
        connect(logout, &QPushButton::clicked, this, [this, actions, drawer] {
            // The drawer closes before the question is asked, so it does not stay open with the
            // dialog.
            popRoute(drawer);
            // on the window: signing out removes this shell
            confirmLogout(window(), *actions); // opens itself
        });
        layout->addWidget(logout);
    }
    return drawer;
}

void MobileTabShell::changeEvent(QEvent *event)
{
    // The base class handles the event first, whatever its type; the refresh below is an addition
    // to that.
    QWidget::changeEvent(event);
    // a new theme: the glyphs are drawn in its colours
    if (event->type() == QEvent::PaletteChange
        || event->type() == QEvent::ApplicationPaletteChange) {
        refreshThemedIcons(*this);
    }
}

} // namespace dazz
