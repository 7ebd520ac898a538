#include "pages/initial/start_up_screens.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "blocs/start_up_actions.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "services/auth_client.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "utils/owner_guard.h"

using namespace Qt::StringLiterals;

// The sign-in, access and desktop-shell pages are built elsewhere; until they join the app these
// small stand-ins keep every start-up path usable.

namespace dazz {
namespace {

QCoro::Task<> runShowingFailure(QCoro::Task<> task, QPointer<QLabel> errorLabel)
{
    QString failure;
    try {
        co_await std::move(task);
    } catch (const AuthException &e) {
        failure = e.serviceMessage().value_or(e.code());
    } catch (const Error &e) {
        failure = e.message();
    }
    if (!failure.isEmpty() && errorLabel)
        errorLabel->setText(failure);
}

class PlaceholderSignInPage final : public QWidget
{
public:
    PlaceholderSignInPage(StartUpActions &actions,
                          std::optional<QString> email,
                          LocaleService &locale,
                          QWidget *parent)
        : QWidget(parent)
        , m_actions(actions)
        , m_locale(locale)
        , m_email(new QLineEdit(this))
        , m_password(new QLineEdit(this))
        , m_signIn(new QPushButton(this))
        , m_signUp(new QPushButton(this))
        , m_error(new QLabel(this))
    {
        setObjectName(u"signInPage"_s);
        m_email->setObjectName(u"emailEdit"_s);
        m_password->setObjectName(u"passwordEdit"_s);
        m_signIn->setObjectName(u"signInButton"_s);
        m_signUp->setObjectName(u"signUpButton"_s);
        m_error->setObjectName(u"errorLabel"_s);
        m_password->setEchoMode(QLineEdit::Password);
        m_email->setText(email.value_or(QString()));
        auto *layout = new QVBoxLayout(this);
        layout->addStretch();
        for (QWidget *widget : {static_cast<QWidget *>(m_email),
                                static_cast<QWidget *>(m_password),
                                static_cast<QWidget *>(m_signIn),
                                static_cast<QWidget *>(m_signUp),
                                static_cast<QWidget *>(m_error)})
            layout->addWidget(widget, 0, Qt::AlignHCenter);
        layout->addStretch();
        connect(m_signIn, &QPushButton::clicked, this, [this] {
            fireAndForget(
                runShowingFailure(m_actions.login(m_email->text().trimmed(), m_password->text()),
                                  m_error),
                u"sign-in"_s);
        });
        connect(m_signUp, &QPushButton::clicked, this, [this] {
            fireAndForget(runShowingFailure(m_actions.createAccount(m_email->text().trimmed(),
                                                                    m_password->text()),
                                            m_error),
                          u"account creation"_s);
        });
        connect(&m_locale, &LocaleService::changed, this, [this] { render(); });
        render();
    }

private:
    void render()
    {
        const AppLocalizations &l10n = m_locale.localizations();
        m_email->setPlaceholderText(l10n.email());
        m_password->setPlaceholderText(l10n.password());
        m_signIn->setText(l10n.login());
        m_signUp->setText(l10n.signUp());
    }

    StartUpActions &m_actions;
    LocaleService &m_locale;
    QLineEdit *m_email;
    QLineEdit *m_password;
    QPushButton *m_signIn;
    QPushButton *m_signUp;
    QLabel *m_error;
};

class PlaceholderAccessPage final : public QWidget
{
public:
    PlaceholderAccessPage(StartUpActions &actions,
                          QString email,
                          std::optional<DesktopAccess> access,
                          LocaleService &locale,
                          QWidget *parent)
        : QWidget(parent)
        , m_actions(actions)
        , m_locale(locale)
        , m_email(std::move(email))
        , m_access(access)
        , m_message(new QLabel(this))
        , m_request(new QPushButton(this))
        , m_checkAgain(new QPushButton(this))
        , m_logout(new QPushButton(this))
        , m_error(new QLabel(this))
    {
        setObjectName(u"accessPage"_s);
        m_request->setObjectName(u"requestButton"_s);
        m_checkAgain->setObjectName(u"checkAgainButton"_s);
        m_logout->setObjectName(u"logoutButton"_s);
        m_message->setWordWrap(true);
        m_message->setAlignment(Qt::AlignCenter);
        auto *layout = new QVBoxLayout(this);
        layout->addStretch();
        for (QWidget *widget : {static_cast<QWidget *>(m_message),
                                static_cast<QWidget *>(m_request),
                                static_cast<QWidget *>(m_checkAgain),
                                static_cast<QWidget *>(m_logout),
                                static_cast<QWidget *>(m_error)})
            layout->addWidget(widget, 0, Qt::AlignHCenter);
        layout->addStretch();
        connect(m_request, &QPushButton::clicked, this, [this] {
            fireAndForget(runShowingFailure(m_actions.requestDesktopAccess(), m_error),
                          u"access request"_s);
        });
        connect(m_checkAgain, &QPushButton::clicked, this, [this] {
            fireAndForget(m_actions.checkDesktopAccessAgain(), u"access check"_s);
        });
        connect(m_logout, &QPushButton::clicked, this, [this] {
            fireAndForget(m_actions.logout(), u"sign-out"_s);
        });
        connect(&m_locale, &LocaleService::changed, this, [this] { render(); });
        render();
    }

private:
    void render()
    {
        const AppLocalizations &l10n = m_locale.localizations();
        if (m_access == DesktopAccess::Requested)
            m_message->setText(l10n.desktopAccessRequested(m_email));
        else if (!m_access)
            m_message->setText(l10n.desktopAccessCheckFailed());
        else
            m_message->setText(l10n.desktopAccessMessage(m_email));
        m_request->setText(l10n.desktopAccessRequest());
        m_checkAgain->setText(l10n.desktopAccessCheckAgain());
        m_logout->setText(l10n.logout());
    }

    StartUpActions &m_actions;
    LocaleService &m_locale;
    QString m_email;
    std::optional<DesktopAccess> m_access;
    QLabel *m_message;
    QPushButton *m_request;
    QPushButton *m_checkAgain;
    QPushButton *m_logout;
    QLabel *m_error;
};

class PlaceholderShell final : public QWidget
{
public:
    PlaceholderShell(UserScope &scope, LocaleService &locale, QWidget *parent)
        : QWidget(parent)
        , m_locale(locale)
        , m_title(new QLabel(this))
    {
        static_cast<void>(scope);
        setObjectName(u"desktopShell"_s);
        m_title->setAlignment(Qt::AlignCenter);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_title);
        connect(&m_locale, &LocaleService::changed, this, [this] { render(); });
        render();
    }

private:
    void render() { m_title->setText(m_locale.localizations().appTitle()); }

    LocaleService &m_locale;
    QLabel *m_title;
};

} // namespace

QWidget *makeSignInScreen(StartUpActions &actions,
                          UserRepository *users,
                          std::optional<QString> email,
                          LocaleService &locale,
                          QWidget *parent)
{
    static_cast<void>(users);
    return new PlaceholderSignInPage(actions, std::move(email), locale, parent);
}

QWidget *makeAccessScreen(StartUpActions &actions,
                          QString email,
                          std::optional<DesktopAccess> access,
                          LocaleService &locale,
                          QWidget *parent)
{
    return new PlaceholderAccessPage(actions, std::move(email), access, locale, parent);
}

QWidget *makeDesktopShell(UserScope &scope, LocaleService &locale, QWidget *parent)
{
    return new PlaceholderShell(scope, locale, parent);
}

} // namespace dazz
