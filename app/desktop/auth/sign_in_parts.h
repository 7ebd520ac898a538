#pragma once

#include <QWidget>

#include "desktop/auth/desktop_auth_mode.h"

class QBoxLayout;
class QLabel;
class QPushButton;

namespace dazz {
class DesktopGateHeading;

// The links under the sign-in form that move the page between its modes. Never disabled:
// they stay usable while a request runs.
class SignInLinks final : public QWidget
{
    Q_OBJECT
public:
    explicit SignInLinks(QWidget *parent = nullptr);

    // Shows the links of `mode` in the current language.
    void render(DesktopAuthMode mode);

Q_SIGNALS:
    void switchTo(DesktopAuthMode mode);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    QWidget *m_start;
    QWidget *m_end;
    QBoxLayout *m_layout;
    QPushButton *m_forgot;
    QLabel *m_noAccount;
    QPushButton *m_signUp;
    QLabel *m_haveAccount;
    QPushButton *m_login;
    QPushButton *m_back;
};

// The question asked before the sign-up form: users of the phone app should log in with the
// account they have. Its "yes" button takes the focus when shown, so Enter answers yes.
class PhoneQuestionView final : public QWidget
{
    Q_OBJECT
public:
    explicit PhoneQuestionView(QWidget *parent = nullptr);

    void render();

    QPushButton *yesButton() const { return m_yes; }

Q_SIGNALS:
    void answered(bool usesPhone);

protected:
    void showEvent(QShowEvent *event) override;

private:
    DesktopGateHeading *m_heading;
    QPushButton *m_yes;
    QPushButton *m_no;
};

} // namespace dazz
