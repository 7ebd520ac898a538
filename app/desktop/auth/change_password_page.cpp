/*
 * Lets the user change the password through three fields whose errors come from local validators
 * or from the last attempt. Edits, language changes and the stages of a request all end in render,
 * which redraws the page from the member state. startSubmit shows the validators' errors and
 * starts the submit coroutine only if there are none; submit then waits for the repository, stores
 * a refusal under one of the fields, or reports success and asks to be closed. The page may be
 * destroyed during that wait, so submit checks its guard before it touches a member again.
 */
#include "desktop/auth/change_password_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "desktop/auth/auth_error_texts.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/snack_bar.h"
#include "repos/user_repository.h"
#include "styles/style_properties.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "utils/owner_guard.h"
#include "widgets/busy_button.h"
#include "widgets/desktop_toolbar.h"
#include "widgets/form_field.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
constexpr int kMinPasswordLength = 6;
constexpr int kPasswordPagePadding = 24;
} // namespace

std::optional<QString> newPasswordError(const QString &password, const AppLocalizations &l10n)
{
    // Length is judged first, blanks included: " abc " has 5 characters and is too short, while "
    // abcde" has 6 and is refused for its leading blank.
    if (password.size() < kMinPasswordLength)
        return l10n.passwordTooShort();
    if (password != password.trimmed())
        return l10n.passwordSurroundingSpaces();
    return std::nullopt;
}

ChangePasswordPage::ChangePasswordPage(UserRepository &users, QWidget *parent)
    : QWidget(parent)
    , m_users(users)
    , m_titleBar(new DesktopToolbar(this))
    , m_fields{new FormField(u"currentPassword"_s),
               new FormField(u"newPassword"_s),
               new FormField(u"confirmPassword"_s)}
    , m_saveButton(new BusyButton)
{
    setObjectName(u"changePasswordPage"_s);
    setSurface(this, u"sheet"_s);
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(
        kPasswordPagePadding, kPasswordPagePadding, kPasswordPagePadding, kPasswordPagePadding);
    column->setSpacing(14);
    for (FormField *field : m_fields) {
        field->makePasswordField();
        // Leaves room for three lines of error text and 4 pixels more, so a long service message
        // cannot stretch the form without limit. A line spacing of 16 gives 52.
        field->errorLabel()->setMaximumHeight(field->fontMetrics().lineSpacing() * 3 + 4);
        column->addWidget(field);
    }
    m_saveButton->setObjectName(u"saveButton"_s);
    setButtonVariant(m_saveButton, ButtonVariant::Primary);
    column->addSpacing(6);
    column->addWidget(m_saveButton);
    column->addStretch(1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_titleBar);
    outer->addWidget(body, 1);

    // A Field value is also the index into m_fields, m_touched and the attempt array in render, so
    // all of them must keep the enum's order.
    for (int i = 0; i < int(m_fields.size()); ++i) {
        QLineEdit *edit = m_fields[i]->edit();
        // textEdited fires for the user's typing only, so a field that was never typed in shows no
        // validator error before the first submit.
        connect(edit, &QLineEdit::textEdited, this, [this, i] {
            m_touched[i] = true;
            render();
        });
        // Enter walks down the form and submits from the last field. Because Confirmation is the
        // last index, i + 1 stays within the array.
        connect(edit, &QLineEdit::returnPressed, this, [this, i] {
            if (i == Confirmation)
                startSubmit();
            else
                m_fields[i + 1]->edit()->setFocus(Qt::TabFocusReason);
        });
    }
    // the confirmation's validator reads the new password too
    connect(m_fields[New]->edit(), &QLineEdit::textChanged, this, &ChangePasswordPage::render);
    connect(m_saveButton, &QPushButton::clicked, this, &ChangePasswordPage::startSubmit);
    connect(&currentLocaleService(), &LocaleService::changed, this, &ChangePasswordPage::render);
    render();
}

ChangePasswordPage::~ChangePasswordPage() = default;

std::optional<QString> ChangePasswordPage::validatorError(Field field) const
{
    const AppLocalizations &l10n = currentLocalizations();
    const QString text = m_fields[field]->edit()->text();
    switch (field) {
    case Current:
        if (text.isEmpty())
            return l10n.passwordCannotBeEmpty();
        return std::nullopt;
    case New:
        return newPasswordError(text, l10n);
    case Confirmation:
        if (text != m_fields[New]->edit()->text())
            return l10n.passwordsDoNotMatch();
        return std::nullopt;
    }
    return std::nullopt;
}

void ChangePasswordPage::startSubmit()
{
    // The button and the Enter key both lead here; the flag keeps a second request from starting
    // while one is running.
    if (m_busy)
        return;
    // The last attempt's errors go before the fields are judged again, so they cannot be taken for
    // the new result.
    m_currentError.reset();
    m_newError.reset();
    // With every field marked as touched, render also shows the errors of fields the user skipped.
    m_touched.fill(true);
    render();
    for (const Field field : {Current, New, Confirmation}) {
        if (validatorError(field))
            return;
    }
    fireAndForget(submit(), u"password change"_s);
}

QCoro::Task<> ChangePasswordPage::submit()
{
    // Must exist before the first co_await: it tells afterwards whether the page is still there.
    const OwnerGuard alive(this);
    // exactly as typed: a password may hold any character
    const QString current = m_fields[Current]->edit()->text();
    const QString next = m_fields[New]->edit()->text();
    m_busy = true;
    render();
    bool changed = false;
    try {
        co_await m_users.changePassword(current, next);
        changed = true;
    } catch (const AuthException &e) {
        // Logged before the guard is asked, since the log needs nothing from the page.
        logger().error(u"password change refused: code=%1"_s.arg(e.code()));
        if (alive) {
            const AppLocalizations &l10n = currentLocalizations();
            // Only a wrong current password belongs under the first field; other refusals go under
            // the new one. If the service sent no message, an unknown code is itself shown as the
            // text.
            if (isWrongPasswordCode(e.code()))
                m_currentError = l10n.incorrectPassword();
            else if (e.code() == u"weak-password"_s)
                m_newError = serviceMessageOr(e, l10n.passwordTooShort());
            else
                m_newError = serviceMessageOr(e, e.code());
        }
    } catch (const std::exception &e) {
        logger().error(u"Password change failed: "_s + describeException(e));
        if (alive)
            m_newError = currentLocalizations().changePasswordError();
    }
    if (!alive)
        co_return;
    m_busy = false;
    render();
    // Done after the page is out of its busy state. The signal comes last because its receiver may
    // close the page, and nothing here uses the page after it.
    if (changed) {
        showSnackBar(this, currentLocalizations().passwordChanged());
        Q_EMIT closeRequested();
    }
}

void ChangePasswordPage::render()
{
    const AppLocalizations &l10n = currentLocalizations();
    m_titleBar->setTitle(l10n.changePassword());
    m_fields[Current]->setCaption(l10n.currentPassword());
    m_fields[New]->setCaption(l10n.newPassword());
    m_fields[Confirmation]->setCaption(l10n.confirmNewPassword());
    // In Field order. The confirmation is never sent, so no attempt can fail because of it.
    const std::array<std::optional<QString>, 3> attempt{m_currentError, m_newError, std::nullopt};
    for (const Field field : {Current, New, Confirmation}) {
        // A validator's error hides the attempt's. After a wrong current password, emptying that
        // field shows that it cannot be empty; typing again brings the attempt's error back until
        // the next submit.
        std::optional<QString> error = m_touched[field] ? validatorError(field) : std::nullopt;
        m_fields[field]->setError(error ? error : attempt[field]);
        m_fields[field]->edit()->setEnabled(!m_busy);
    }
    m_saveButton->setLabel(l10n.save());
    m_saveButton->setBusy(m_busy);
}

} // namespace dazz
