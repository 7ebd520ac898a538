#pragma once

#include <QPushButton>
#include <QWidget>

#include "desktop/shell/sidebar_item.h"
#include "utils/subscription.h"

class QLabel;

namespace dazz {

class DesktopUpdateCubit;

// The "Update ready" dialog's card, for the shell's root layer: Later closes it, Restart now
// closes it and restarts into the downloaded update. Escape closes it like Later; so should a
// click outside it (the layer calls dismiss()). UI thread.
class DesktopRestartPrompt final : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopRestartPrompt(DesktopUpdateCubit &updates, QWidget *parent = nullptr);
    ~DesktopRestartPrompt() override;

    // Closes it like Later.
    void dismiss();

Q_SIGNALS:
    // However it closes; the layer removes it then.
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void render();

    DesktopUpdateCubit &m_updates;
    QLabel *m_title;
    QLabel *m_message;
    QPushButton *m_laterButton;
    QPushButton *m_restartButton;
    bool m_closed = false;
};

// The sidebar's "Restart to update" entry: shown only while a downloaded update waits, in
// the accent colour; a click restarts into it, and so do Space and Enter once Tab has reached
// it. Takes no space otherwise. UI thread.
class RestartToUpdateItem final : public SidebarItem
{
    Q_OBJECT
public:
    explicit RestartToUpdateItem(DesktopUpdateCubit &updates, QWidget *parent = nullptr);
    ~RestartToUpdateItem() override;

private:
    void render();

    DesktopUpdateCubit &m_updates;
    Subscription m_subscription;
};

} // namespace dazz
