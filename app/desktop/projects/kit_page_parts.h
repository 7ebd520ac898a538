#pragma once

#include <functional>
#include <optional>

#include <QIcon>
#include <QString>
#include <QWidget>

#include "models/project.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace dazz {

class KitListSource;

// Builds what fills the workspace right of the kit list for a selected kit: the kit
// inspector. `close` clears the selection. The page re-creates it when another kit is
// selected, so one inspector shows one kit.
using DesktopInspectorFactory =
    std::function<QWidget *(const Project &kit, std::function<void()> close, QWidget *parent)>;

// The stand-in inspector until the real one is plugged in: the kit's name.
QWidget *placeholderInspector(const Project &kit, std::function<void()> close, QWidget *parent);

// The plus of a filled button, in the on-primary colour of the applied theme.
QIcon addIconOnPrimary(qreal ratio);

// The collection first, then the wishlist, as the repository looks kits up.
std::optional<Project> findKit(const KitListSource &kits, const QString &documentId);

// The grid / list switch of the kit pages: two segments, the current one checked; choosing
// the other reports the new mode, choosing the checked one does nothing.
class ViewModeSwitch final : public QWidget
{
    Q_OBJECT
public:
    explicit ViewModeSwitch(QWidget *parent = nullptr);

    void setGrid(bool grid);
    void setTexts(const QString &grid, const QString &list);
    void refreshIcons();

    QToolButton *gridButton() const { return m_grid; }

    QToolButton *listButton() const { return m_list; }

Q_SIGNALS:
    void gridChosen(bool grid);

private:
    QToolButton *m_grid;
    QToolButton *m_list;
};

// A centred block of an optional large icon, a muted text and a button under it.
class CentredMessage final : public QWidget
{
    Q_OBJECT
public:
    // `iconName` empty: no icon. `filledButton`: a filled button, else a text button.
    CentredMessage(const QString &iconName, bool filledButton, QWidget *parent = nullptr);

    void setTexts(const QString &message, const QString &button);
    void refreshIcons();

    QPushButton *button() const { return m_button; }

    QLabel *message() const { return m_message; }

Q_SIGNALS:
    void buttonClicked();

private:
    QString m_iconName;
    QLabel *m_icon;
    QLabel *m_message;
    QPushButton *m_button;
    bool m_filled = false;
};

} // namespace dazz
