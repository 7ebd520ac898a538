/*
 * Tells a signed-in account how its desktop access stands and offers to request it, check again or
 * log out. m_access decides what is shown: None brings up the request button, and an empty
 * optional means that the check itself failed. The buttons call StartUpActions, and a new answer
 * comes back through setAccess, not as a result of those calls. Only request() changes the busy
 * flag; it also carries the keyboard focus over the time in which the buttons are disabled.
 */
#include "desktop/auth/desktop_access_page.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "blocs/start_up_actions.h"
#include "desktop/auth/desktop_gate_scaffold.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "styles/style_properties.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "utils/owner_guard.h"
#include "widgets/busy_button.h"

using namespace Qt::StringLiterals;

namespace dazz {

DesktopAccessPage::DesktopAccessPage(StartUpActions &actions,
                                     QString email,
                                     std::optional<DesktopAccess> access,
                                     QWidget *parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_email(std::move(email))
    , m_access(access)
    , m_heading(new DesktopGateHeading)
    , m_notice(new DesktopGateNotice)
    , m_requestButton(new BusyButton)
    , m_checkAgainButton(new QPushButton)
    , m_logoutButton(new QPushButton)
{
    setObjectName(u"desktopAccessPage"_s);
    auto *scaffold = new DesktopGateScaffold(this);
    m_scaffold = scaffold;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);

    m_heading->setObjectName(u"accessHeading"_s);
    m_notice->setObjectName(u"accessNotice"_s);
    m_requestButton->setObjectName(u"requestAccessButton"_s);
    setButtonVariant(m_requestButton, ButtonVariant::Primary);
    // Outside a QDialog, Enter does not press a focused push button by default; autoDefault turns
    // that on.
    m_requestButton->setAutoDefault(true);
    m_checkAgainButton->setObjectName(u"checkAgainButton"_s);
    setButtonVariant(m_checkAgainButton, ButtonVariant::Outlined);
    m_checkAgainButton->setAutoDefault(true);
    m_logoutButton->setObjectName(u"logoutButton"_s);
    setButtonVariant(m_logoutButton, ButtonVariant::Text);

    QVBoxLayout *card = scaffold->cardLayout();
    card->addWidget(m_heading);
    card->addWidget(m_notice);
    card->addWidget(m_requestButton);
    card->addWidget(m_checkAgainButton);
    auto *logoutRow = new QHBoxLayout;
    logoutRow->addStretch(1);
    logoutRow->addWidget(m_logoutButton);
    card->addLayout(logoutRow);

    connect(m_requestButton, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            fireAndForget(request(), u"desktop access request"_s);
    });
    connect(m_checkAgainButton, &QPushButton::clicked, this, [this] {
        fireAndForget(m_actions.checkDesktopAccessAgain(), u"desktop access check"_s);
    });
    connect(m_logoutButton, &QPushButton::clicked, this, [this] {
        fireAndForget(m_actions.logout(), u"logout from the access page"_s);
    });
    connect(&currentLocaleService(), &LocaleService::changed, this, &DesktopAccessPage::render);
    setTabOrder(m_requestButton, m_checkAgainButton);
    setTabOrder(m_checkAgainButton, m_logoutButton);
    render();
}

DesktopAccessPage::~DesktopAccessPage() = default;

void DesktopAccessPage::setAccess(QString email, std::optional<DesktopAccess> access)
{
    // An empty optional is unequal to None, so a failed check counts as having no request button.
    // None to Requested moves the focus because that button goes away; Requested to a failed check
    // leaves the focus where the user put it.
    const bool focusMoves = (m_access == DesktopAccess::None) != (access == DesktopAccess::None);
    m_email = std::move(email);
    m_access = access;
    render();
    // Comes after render, which shows or hides the request button: a hidden button cannot take the
    // focus. For a page not on screen, showEvent does this later.
    if (focusMoves && isVisible())
        placeFocus();
}

void DesktopAccessPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeFocus();
}

void DesktopAccessPage::placeFocus()
{
    // Picks the main button for the state; the request button is visible for None alone.
    if (m_access == DesktopAccess::None)
        m_requestButton->setFocus(Qt::OtherFocusReason);
    else
        m_checkAgainButton->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> DesktopAccessPage::request()
{
    // The page may be destroyed while the request is out, so members are touched after the wait
    // only if this still holds.
    const OwnerGuard alive(this);
    // every button is disabled while busy, and Qt would drop the focus out of the card; the
    // page holds it until the answer shows which button comes next
    const bool hadFocus = isAncestorOf(window()->focusWidget());
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    m_scaffold->keepPlace();
    m_busy = true;
    // An old error goes before the new attempt starts, so that it is not read as its answer.
    m_errorNotice.reset();
    render();
    try {
        co_await m_actions.requestDesktopAccess();
    } catch (const DesktopAccessException &e) {
        // This failure ends here as a notice on the page; the shared ending below then clears the
        // busy flag.
        logger().error(u"desktop access request failed: %1"_s.arg(e.toString()));
        if (alive)
            m_errorNotice = currentLocalizations().desktopAccessRequestFailed();
    } catch (...) {
        // anything else is not ours to explain: clear busy and let it travel on
        if (alive) {
            m_busy = false;
            render();
            if (hadFocus && window()->focusWidget() == this)
                placeFocus();
        }
        // Thrown on even if the page is gone. The ending below is not reached this way, which is
        // why the flag and the focus are dealt with above.
        throw;
    }
    if (!alive)
        co_return;
    m_busy = false;
    // The buttons must be enabled again before one of them can take the focus.
    render();
    // The focus returns to a button only if the page still holds it or nothing does. If it has
    // moved to another widget in the meantime, it stays there.
    const QWidget *focused = window()->focusWidget();
    if (hadFocus && (focused == this || focused == nullptr))
        placeFocus();
}

void DesktopAccessPage::render()
{
    const AppLocalizations &l10n = currentLocalizations();
    m_heading->setTitle(l10n.desktopAccessTitle());
    // The empty case is tested first, because the next branch reads the value.
    if (!m_access)
        m_heading->setExplanation(l10n.desktopAccessCheckFailed());
    else if (*m_access == DesktopAccess::Requested)
        m_heading->setExplanation(l10n.desktopAccessRequested(m_email));
    else
        m_heading->setExplanation(l10n.desktopAccessMessage(m_email) + u' '
                                  + l10n.desktopAccessRequestHint());
    m_notice->setNotice(m_errorNotice, true);
    m_requestButton->setLabel(l10n.desktopAccessRequest());
    // Hidden once access has been requested, and also after a failed check, when it is not known
    // whether a request is needed.
    m_requestButton->setVisible(m_access == DesktopAccess::None);
    m_requestButton->setBusy(m_busy);
    m_checkAgainButton->setText(l10n.desktopAccessCheckAgain());
    // Checking again and logging out wait until a running request has ended; their click handlers
    // have no busy test of their own.
    m_checkAgainButton->setEnabled(!m_busy);
    m_logoutButton->setText(l10n.logout());
    m_logoutButton->setEnabled(!m_busy);
}

} // namespace dazz
