#pragma once

#include <QList>
#include <QWidget>

#include "blocs/app_tabs_shell.h"

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace dazz {

class AppLocalizations;

// The bar at the top of a tab or page: the drawer's menu button (or none), the title, and
// the page's action buttons at the end, in the order added.
class MobileAppBar final : public QWidget
{
    Q_OBJECT
public:
    explicit MobileAppBar(bool withMenu, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // An icon button at the end, named `objectName`.
    QToolButton *addAction(const QString &objectName, const QString &iconName);
    // An icon button before the title (a page's close or back button); a bar without the
    // menu button only.
    QToolButton *addLeadingAction(const QString &objectName, const QString &iconName);
    // The leading back arrow ("backButton"): goes back one page on the bar's navigator.
    QToolButton *addBackButton();

    QToolButton *menuButton() const { return m_menu; }

    QLabel *title() const { return m_title; }

Q_SIGNALS:
    void menuClicked();

private:
    QToolButton *m_menu = nullptr;
    QLabel *m_title;
    QHBoxLayout *m_actions;
};

// The tab buttons along the bottom edge, icon above label; the selected one is checked.
class MobileBottomBar final : public QWidget
{
    Q_OBJECT
public:
    explicit MobileBottomBar(QWidget *parent = nullptr);

    void setTabs(const QList<AppTab> &tabs, int selected, const AppLocalizations &l10n);
    QToolButton *button(int index) const;

Q_SIGNALS:
    void tabClicked(int index);

private:
    QHBoxLayout *m_row;
    QList<QToolButton *> m_buttons;
};

// An icon button of the app bars and rows: flat, 40 square, with a tooltip.
QToolButton *mobileIconButton(const QString &objectName, const QString &iconName, QWidget *parent);

} // namespace dazz
