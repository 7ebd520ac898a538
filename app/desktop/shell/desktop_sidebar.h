#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include "blocs/app_tabs_shell.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace dazz {

class AppLocalizations;
class SidebarItem;

// The shell's left column: the app title, one entry per tab, the filters panel of the page
// shown (scrolling when taller than the room), the slots for the timer card and the update
// entry, and the account entry. Draws what the shell tells it; UI thread.
class DesktopSidebar final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 236;

    explicit DesktopSidebar(QWidget *parent = nullptr);

    void setTabs(const QList<AppTab> &tabs, int selected, const AppLocalizations &l10n);
    void setTitle(const QString &title);
    void setAccountLabel(const QString &label);

    // Adds a page's panel (kept, shown when asked); returns its index for showFiltersPanel.
    int addFiltersPanel(QWidget *panel);
    // -1: no panel, the lower entries stand at the bottom.
    void showFiltersPanel(int index);

    // Where the running-timer card and the restart-to-update entry go.
    QVBoxLayout *timerSlot() const { return m_timerSlot; }

    QVBoxLayout *updateSlot() const { return m_updateSlot; }

    QList<SidebarItem *> tabItems() const { return m_items; }

    SidebarItem *accountItem() const { return m_account; }

Q_SIGNALS:
    void tabClicked(int index);
    void accountClicked();

private:
    QLabel *m_title;
    QVBoxLayout *m_itemsLayout;
    QList<SidebarItem *> m_items;
    QStringList m_names;
    QStackedWidget *m_filters;
    QWidget *m_spacer;
    QVBoxLayout *m_timerSlot;
    QVBoxLayout *m_updateSlot;
    SidebarItem *m_account;
};

} // namespace dazz
