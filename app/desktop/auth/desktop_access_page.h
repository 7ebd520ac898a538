#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include "services/desktop_access_service.h"

class QPushButton;

namespace dazz {
class BusyButton;
class DesktopGateHeading;
class DesktopGateNotice;
class DesktopGateScaffold;
class StartUpActions;

// Shown while a signed-in account is not on the desktop early-access list, or the list could
// not be asked: explains which, and offers to request access, check again or log out.
// UI thread.
class DesktopAccessPage final : public QWidget
{
    Q_OBJECT
public:
    DesktopAccessPage(StartUpActions &actions,
                      QString email,
                      std::optional<DesktopAccess> access,
                      QWidget *parent = nullptr);
    ~DesktopAccessPage() override;

    // A new answer for the page already shown; the busy flag and the notice stay.
    void setAccess(QString email, std::optional<DesktopAccess> access);

    bool isBusy() const { return m_busy; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> request();
    void render();
    void placeFocus();

    StartUpActions &m_actions;
    QString m_email;
    std::optional<DesktopAccess> m_access;
    bool m_busy = false;
    std::optional<QString> m_errorNotice;

    DesktopGateHeading *m_heading;
    DesktopGateNotice *m_notice;
    BusyButton *m_requestButton;
    QPushButton *m_checkAgainButton;
    QPushButton *m_logoutButton;
    DesktopGateScaffold *m_scaffold = nullptr;
};

} // namespace dazz
