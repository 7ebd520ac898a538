#pragma once

#include <functional>

#include <QWidget>

#include "utils/subscription.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace dazz {

class DesktopUpdateCubit;

// The forced-update dialog's card, for the shell's root layer: the "Update required" text and
// a part and buttons that follow the update state (manual download, progress, Restart now,
// Retry), the focus on Restart now or Retry where shown. It asks for a check once when made.
// The user cannot close it: Escape does nothing, and the layer removes it. UI thread.
class DesktopForceUpdateDialog final : public QWidget
{
    Q_OBJECT
public:
    // `openWebsite` opens the maker's website in the browser.
    DesktopForceUpdateDialog(DesktopUpdateCubit &updates,
                             std::function<void()> openWebsite,
                             QWidget *parent = nullptr);
    ~DesktopForceUpdateDialog() override;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();
    // Enter goes to the one action there is: the focus moves to it unless it is on a shown
    // button already, and to the dialog while there is none, never to the page behind.
    void placeFocus();

    DesktopUpdateCubit &m_updates;
    std::function<void()> m_openWebsite;
    QLabel *m_title;
    QLabel *m_message;
    QLabel *m_detail;
    QWidget *m_progress;
    QLabel *m_progressLabel;
    QProgressBar *m_progressBar;
    QPushButton *m_openWebsiteButton;
    QPushButton *m_retryButton;
    QPushButton *m_restartButton;
    Subscription m_subscription;
};

} // namespace dazz
