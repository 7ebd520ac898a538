#pragma once

#include <array>
#include <optional>

#include <QCoroTask>
#include <QString>
#include <QWidget>

namespace dazz {
class AppLocalizations;
class BusyButton;
class DesktopToolbar;
class FormField;
class UserRepository;

// The validators of the new password. The sign-in page trims what is typed, so a password
// with blanks at either end could never be entered there: it is refused here.
std::optional<QString> newPasswordError(const QString &password, const AppLocalizations &l10n);

// Changes the signed-in account's password after proving the current one. Opened in a page
// sheet; asks to be closed (closeRequested) after a change. UI thread.
class ChangePasswordPage final : public QWidget
{
    Q_OBJECT
public:
    explicit ChangePasswordPage(UserRepository &users, QWidget *parent = nullptr);
    ~ChangePasswordPage() override;

    bool isBusy() const { return m_busy; }

Q_SIGNALS:
    void closeRequested();

private:
    enum Field
    {
        Current,
        New,
        Confirmation,
    };

    std::optional<QString> validatorError(Field field) const;
    void startSubmit();
    QCoro::Task<> submit();
    void render();

    UserRepository &m_users;
    DesktopToolbar *m_titleBar;
    std::array<FormField *, 3> m_fields;
    BusyButton *m_saveButton;
    std::array<bool, 3> m_touched{};
    std::optional<QString> m_currentError;
    std::optional<QString> m_newError;
    bool m_busy = false;
};

} // namespace dazz
