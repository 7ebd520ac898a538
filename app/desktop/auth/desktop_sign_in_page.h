#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include "desktop/auth/auth_error_texts.h"
#include "desktop/auth/desktop_auth_mode.h"

namespace dazz {
class AnalyticsManager;
class BusyButton;
class DesktopGateHeading;
class DesktopGateScaffold;
class DesktopGateNotice;
class FormField;
class PhoneQuestionView;
class SignInLinks;
class StartUpActions;
class UserRepository;

// The screen shown while nobody is signed in: log in, the phone question before sign-up,
// sign up, and the password-reset e-mail. Sign-in and sign-up go to the start-up state
// machine, which replaces this page once a user exists; the reset e-mail goes through the
// user repository. UI thread.
class DesktopSignInPage final : public QWidget
{
    Q_OBJECT
public:
    DesktopSignInPage(StartUpActions &actions,
                      UserRepository &users,
                      std::optional<QString> email,
                      QWidget *parent = nullptr);
    DesktopSignInPage(StartUpActions &actions,
                      UserRepository &users,
                      AnalyticsManager &analytics,
                      std::optional<QString> email,
                      QWidget *parent = nullptr);
    ~DesktopSignInPage() override;

    DesktopAuthMode mode() const { return m_mode; }

    bool isBusy() const { return m_busy; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void switchTo(DesktopAuthMode mode);
    void answerPhoneQuestion(bool usesPhone);
    bool validate();
    void startSubmit();
    QCoro::Task<> submit();
    void handleEscape();
    void render();
    // The first empty field of the form; the last one when all are filled.
    void placeFocus();
    void focusField(SignInField field);

    StartUpActions &m_actions;
    UserRepository &m_users;
    AnalyticsManager &m_analytics;
    bool m_prefilled;
    DesktopAuthMode m_mode = DesktopAuthMode::Login;
    std::optional<QString> m_emailError;
    std::optional<QString> m_passwordError;
    std::optional<QString> m_errorNotice;
    std::optional<QString> m_infoNotice;
    bool m_busy = false;
    bool m_focusPlaced = false;

    DesktopGateScaffold *m_scaffold;
    QWidget *m_form;
    PhoneQuestionView *m_phoneQuestion;
    DesktopGateHeading *m_heading;
    FormField *m_email;
    FormField *m_password;
    DesktopGateNotice *m_errorNoticeLabel;
    DesktopGateNotice *m_infoNoticeLabel;
    BusyButton *m_mainButton;
    SignInLinks *m_links;
};

} // namespace dazz
