/*
 * Drives the gate form through its modes from one set of members: handlers change the mode, the
 * errors, the notices or the busy flag, and render() then writes that state into the widgets. A
 * submit passes through startSubmit() and validate() into the coroutine submit(), which awaits the
 * request and puts its outcome back into the same members. The busy flag lets one request run at a
 * time. The links keep working meanwhile, so the mode and even the page itself may have changed
 * when the request returns.
 */
#include "desktop/auth/desktop_sign_in_page.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "blocs/start_up_actions.h"
#include "desktop/auth/auth_error_texts.h"
#include "desktop/auth/desktop_gate_scaffold.h"
#include "desktop/auth/sign_in_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "repos/user_repository.h"
#include "services/analytics_manager.h"
#include "styles/style_properties.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "utils/owner_guard.h"
#include "widgets/busy_button.h"
#include "widgets/form_field.h"

using namespace Qt::StringLiterals;

namespace dazz {

DesktopSignInPage::DesktopSignInPage(StartUpActions &actions,
                                     UserRepository &users,
                                     std::optional<QString> email,
                                     QWidget *parent)
    : DesktopSignInPage(actions, users, AnalyticsManager::instance(), std::move(email), parent)
{}

// The form's widgets are made without a parent; adding them to the layouts below puts them into
// the page's widget tree, which then owns them.
DesktopSignInPage::DesktopSignInPage(StartUpActions &actions,
                                     UserRepository &users,
                                     AnalyticsManager &analytics,
                                     std::optional<QString> email,
                                     QWidget *parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_users(users)
    , m_analytics(analytics)
    , m_prefilled(email && !email->isEmpty())
    , m_scaffold(new DesktopGateScaffold(this))
    , m_form(new QWidget)
    , m_phoneQuestion(new PhoneQuestionView)
    , m_heading(new DesktopGateHeading)
    , m_email(new FormField(u"email"_s))
    , m_password(new FormField(u"password"_s))
    , m_errorNoticeLabel(new DesktopGateNotice)
    , m_infoNoticeLabel(new DesktopGateNotice)
    , m_mainButton(new BusyButton)
    , m_links(new SignInLinks)
{
    setObjectName(u"desktopSignInPage"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);

    auto *column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(m_heading);
    column->addWidget(m_email);
    column->addWidget(m_password);
    column->addWidget(m_errorNoticeLabel);
    column->addWidget(m_infoNoticeLabel);
    column->addWidget(m_mainButton);
    column->addWidget(m_links);
    // one of the two shows; a hidden one takes no room in the card
    m_scaffold->cardLayout()->addWidget(m_form);
    m_scaffold->cardLayout()->addWidget(m_phoneQuestion);
    m_phoneQuestion->hide();

    // the phone question has a heading of its own
    m_heading->title()->setObjectName(u"formTitle"_s);
    m_heading->explanation()->setObjectName(u"formExplanation"_s);
    m_errorNoticeLabel->setObjectName(u"errorNotice"_s);
    m_infoNoticeLabel->setObjectName(u"infoNotice"_s);
    m_mainButton->setObjectName(u"mainButton"_s);
    setButtonVariant(m_mainButton, ButtonVariant::Primary);
    m_links->setObjectName(u"links"_s);

    QLineEdit *emailEdit = m_email->edit();
    // Set before the page is first shown, so that placeFocus() finds a known address and goes on
    // to the password.
    emailEdit->setText(email.value_or(QString()));
    emailEdit->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText
                                   | Qt::ImhNoAutoUppercase);
    m_password->makePasswordField();

    // Enter in the e-mail field moves on to the password, except in reset mode, where that field
    // is hidden and Enter submits at once. The Tab focus reason makes the line edit select what it
    // already holds.
    connect(emailEdit, &QLineEdit::returnPressed, this, [this] {
        if (m_mode == DesktopAuthMode::ResetPassword)
            startSubmit();
        else
            m_password->edit()->setFocus(Qt::TabFocusReason);
    });
    connect(m_password->edit(), &QLineEdit::returnPressed, this, &DesktopSignInPage::startSubmit);
    connect(m_mainButton, &QPushButton::clicked, this, &DesktopSignInPage::startSubmit);
    connect(m_links, &SignInLinks::switchTo, this, &DesktopSignInPage::switchTo);
    connect(m_phoneQuestion,
            &PhoneQuestionView::answered,
            this,
            &DesktopSignInPage::answerPhoneQuestion);
    connect(&currentLocaleService(), &LocaleService::changed, this, &DesktopSignInPage::render);
    // reading order; the links come after the button and order themselves
    setTabOrder(emailEdit, m_password->edit());
    setTabOrder(m_password->edit(), m_mainButton);
    render();
}

// A request may still be waiting when the page goes away; submit() learns of that through its
// OwnerGuard.
DesktopSignInPage::~DesktopSignInPage() = default;

void DesktopSignInPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // exchange() returns the old value while setting the flag, so only the first show places the
    // focus. Later shows, such as after the window was hidden, leave it where the user had it.
    if (std::exchange(m_focusPlaced, true))
        return;
    placeFocus();
}

void DesktopSignInPage::placeFocus()
{
    switch (m_mode) {
    case DesktopAuthMode::PhoneQuestion:
        m_phoneQuestion->yesButton()->setFocus(Qt::OtherFocusReason);
        return;
    case DesktopAuthMode::ResetPassword:
        focusField(SignInField::Email);
        return;
    case DesktopAuthMode::Login:
    case DesktopAuthMode::SignUp:
        // Blanks do not count as an address, just as in validate(): an e-mail field holding two
        // spaces still gets the focus.
        focusField(m_email->edit()->text().trimmed().isEmpty() ? SignInField::Email
                                                               : SignInField::Password);
        return;
    }
}

void DesktopSignInPage::focusField(SignInField field)
{
    // The password field is hidden in reset mode, so a failure that names it lands on the e-mail
    // field instead.
    const bool email = field == SignInField::Email || m_mode == DesktopAuthMode::ResetPassword;
    (email ? m_email : m_password)->edit()->setFocus(Qt::OtherFocusReason);
}

void DesktopSignInPage::keyPressEvent(QKeyEvent *event)
{
    // fields and buttons leave Escape to their parent, so it arrives here from any of them
    if (event->key() == Qt::Key_Escape) {
        handleEscape();
        // Escape is used up here even when handleEscape() does nothing, so it does not travel on
        // to the parent.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Every mode change comes through here: the links, the phone answer and Escape. The typed e-mail
// survives it, and the password too unless sign-up is entered. m_busy is left alone, so a request
// under way keeps the fields disabled in the new mode.
void DesktopSignInPage::switchTo(DesktopAuthMode mode)
{
    // a new account gets a password chosen for it, not the one typed to log in
    if (mode == DesktopAuthMode::SignUp && m_mode != DesktopAuthMode::SignUp)
        m_password->edit()->clear();
    m_mode = mode;
    m_emailError.reset();
    m_passwordError.reset();
    m_errorNotice.reset();
    m_infoNotice.reset();
    render();
    // Also ends the hold that validate() put on the card's position, since the new form may have
    // another height.
    m_scaffold->recentre();
    if (isVisible())
        placeFocus();
}

void DesktopSignInPage::answerPhoneQuestion(bool usesPhone)
{
    // Reported before the switch, for both answers: yes leads back to the login form, no on to
    // sign-up.
    m_analytics.desktopSignUpPhoneAnswered(usesPhone);
    switchTo(usesPhone ? DesktopAuthMode::Login : DesktopAuthMode::SignUp);
}

void DesktopSignInPage::handleEscape()
{
    // While a request runs Escape stays without effect, although the links can still change the
    // mode.
    if (m_mode != DesktopAuthMode::Login && !m_busy)
        switchTo(DesktopAuthMode::Login);
}

// Checks both fields in one pass, so two empty fields show two errors at once, and focuses the
// upper one. A password of blanks only counts as empty, because submit() would send it trimmed.
bool DesktopSignInPage::validate()
{
    const AppLocalizations &l10n = currentLocalizations();
    const QString email = m_email->edit()->text().trimmed();
    const QString password = m_password->edit()->text().trimmed();
    // Comes before render(), so that errors appearing now make the card grow downwards instead of
    // moving it.
    m_scaffold->keepPlace();
    m_emailError.reset();
    m_passwordError.reset();
    if (email.isEmpty())
        m_emailError = l10n.emailCannotBeEmpty();
    if (m_mode != DesktopAuthMode::ResetPassword && password.isEmpty())
        m_passwordError = l10n.passwordCannotBeEmpty();
    m_errorNotice.reset();
    m_infoNotice.reset();
    render();
    if (m_emailError)
        focusField(SignInField::Email);
    else if (m_passwordError)
        focusField(SignInField::Password);
    return !m_emailError && !m_passwordError;
}

void DesktopSignInPage::startSubmit()
{
    // The order matters: a second Enter during a request, or one without a form, ends before
    // validate() can clear the notices or move the focus.
    if (m_busy || m_mode == DesktopAuthMode::PhoneQuestion || !validate())
        return;
    // The coroutine runs at once up to its first wait, so m_busy is already set when the next key
    // or click arrives.
    fireAndForget(submit(), u"sign-in submit"_s);
}

QCoro::Task<> DesktopSignInPage::submit()
{
    // A successful login replaces this page, so after each wait the members may be touched only
    // while this guard holds.
    const OwnerGuard alive(this);
    // Mode, e-mail and password are copied before the wait. A link may change m_mode meanwhile,
    // and the failure text must still fit the request that was sent.
    const DesktopAuthMode mode = m_mode;
    const QString email = m_email->edit()->text().trimmed();
    // trimmed like the e-mail: blanks around a password are never part of it on this page
    const QString password = m_password->edit()->text().trimmed();
    // the fields are disabled while busy; Qt would pass their focus on to the links, where
    // typing is lost and Space switches the mode, so the page holds it meanwhile
    const bool hadFocus = isAncestorOf(window()->focusWidget());
    // Has to happen before render() disables the field that holds the focus.
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    m_busy = true;
    render();
    std::optional<SignInFailure> failure;
    try {
        switch (mode) {
        case DesktopAuthMode::Login:
            co_await m_actions.login(email, password);
            break;
        case DesktopAuthMode::SignUp:
            co_await m_actions.createAccount(email, password);
            break;
        case DesktopAuthMode::ResetPassword:
            // The one request that reports success on the page itself; after the other two the
            // page is replaced.
            co_await m_users.sendResetPasswordEmail(email);
            if (alive)
                m_infoNotice = currentLocalizations().resetPasswordEmailSent();
            break;
        case DesktopAuthMode::PhoneQuestion:
            break;
        }
    } catch (const AuthException &e) {
        // the code names the failure; the service's message may quote the address
        logger().error(u"sign-in request failed: mode=%1 code=%2"_s.arg(int(mode)).arg(e.code()));
        if (alive)
            failure = signInFailure(e, mode, currentLocalizations());
    } catch (const std::exception &e) {
        // Logged even when the page is gone; only the text to show needs it alive.
        logger().error(
            u"sign-in request failed: mode=%1: %2"_s.arg(int(mode)).arg(describeException(e)));
        if (alive)
            failure = signInFailure(e, mode, currentLocalizations());
    }
    if (!alive)
        co_return;
    // After a success the failure is empty, which also clears the error notice.
    m_errorNotice = failure ? std::optional(failure->text) : std::nullopt;
    // Cleared and rendered before the focus is placed, because a disabled field does not accept
    // it.
    m_busy = false;
    render();
    // back where typing goes on: the field the message is about, else where the form began
    const QWidget *focused = window()->focusWidget();
    // The focus goes back only if the page still holds it or nobody does, and the mode is
    // unchanged. Someone who moved to a link meanwhile is not pulled away.
    if (hadFocus && (focused == this || focused == nullptr) && m_mode == mode) {
        if (failure)
            focusField(failure->field);
        else
            placeFocus();
    }
}

// Writes the whole state on each call, whatever changed, so callers only set members and call it.
// A language change uses the same path.
void DesktopSignInPage::render()
{
    const AppLocalizations &l10n = currentLocalizations();
    const bool question = m_mode == DesktopAuthMode::PhoneQuestion;
    m_form->setVisible(!question);
    m_phoneQuestion->setVisible(question);
    m_phoneQuestion->render();

    switch (m_mode) {
    case DesktopAuthMode::Login:
    case DesktopAuthMode::PhoneQuestion:
        m_heading->setTitle(l10n.login());
        m_heading->setExplanation(l10n.desktopSignInSubtitle());
        m_mainButton->setLabel(l10n.login());
        break;
    case DesktopAuthMode::SignUp:
        m_heading->setTitle(l10n.signUp());
        m_heading->setExplanation(l10n.desktopSignUpSubtitle());
        m_mainButton->setLabel(l10n.signUp());
        break;
    case DesktopAuthMode::ResetPassword:
        m_heading->setTitle(l10n.resetPassword());
        m_heading->setExplanation(l10n.resetPasswordHint());
        m_mainButton->setLabel(l10n.sendResetEmail());
        break;
    }
    m_email->setCaption(l10n.email());
    m_email->setError(m_emailError);
    m_password->setCaption(l10n.password());
    m_password->setError(m_passwordError);
    // Hiding the field keeps its text, so a password typed before a detour through the reset form
    // is there again on return to login.
    m_password->setVisible(m_mode != DesktopAuthMode::ResetPassword);
    m_email->edit()->setEnabled(!m_busy);
    m_password->edit()->setEnabled(!m_busy);
    m_errorNoticeLabel->setNotice(m_errorNotice, true);
    m_infoNoticeLabel->setNotice(m_infoNotice, false);
    m_mainButton->setBusy(m_busy);
    m_links->render(m_mode);
}

} // namespace dazz
