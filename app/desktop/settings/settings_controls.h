#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPair>
#include <QPointer>
#include <QString>
class QKeyEvent;
class QVBoxLayout;

namespace dazz {

struct AppTheme;
class DesktopSectionHeading;

// A theme colour picked when painted, so a theme switch recolours without a rebuild.
using ThemeColor = std::function<QColor(const AppTheme &)>;

// The application font at `pixelSize` and `weight`, for text the controls paint.
QFont settingsFont(int pixelSize, int weight);

// A hover or press wash over a clickable surface, in the text colour.
QColor settingsWash(const AppTheme &theme, bool pressed);

// A button that Enter presses as Space does, for the painted controls of the settings screens.
class PressableButton : public QAbstractButton
{
    Q_OBJECT
public:
    using QAbstractButton::QAbstractButton;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// An icon-font glyph (or an SVG resource path starting with ":/") drawn in a theme colour;
// redrawn when the theme changes.
class ThemedIcon final : public QLabel
{
    Q_OBJECT
public:
    ThemedIcon(QString name, int size, ThemeColor color, QWidget *parent = nullptr);

    void setIconName(const QString &name);

    const QString &iconName() const { return m_name; }

    void setColor(ThemeColor color);
    // The colour in the applied theme.
    QColor currentColor() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void redraw();

    QString m_name;
    int m_size;
    ThemeColor m_color;
};

// The rows of one settings section on a rounded, bordered surface, with a 1-px divider
// between two rows and none at either end.
class SettingsCard final : public QFrame
{
    Q_OBJECT
public:
    explicit SettingsCard(QWidget *parent = nullptr);

    // Replaces the rows; the card takes them.
    void setRows(const QList<QWidget *> &rows);

    int dividerCount() const { return m_dividers.size(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
    QList<QWidget *> m_dividers;
};

// The heading over a card; the page puts 26 px above it and 8 px below.
DesktopSectionHeading *settingsHeading(QWidget *parent = nullptr);

// One settings row: icon, title (and subtitle), and its trailing control. With an action the
// whole row is a button that runs it (click, Enter, Space); without one only the control
// reacts and the row shows no hover.
class SettingRow final : public PressableButton
{
    Q_OBJECT
public:
    SettingRow(QString icon, QWidget *trailing, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const std::optional<QString> &subtitle);
    // Colours the icon and the title (not the subtitle); none: the theme's defaults.
    void setAccent(std::optional<ThemeColor> color);
    void setAction(std::function<void()> action);

    bool hasAction() const { return static_cast<bool>(m_action); }

    ThemedIcon *iconLabel() const { return m_icon; }

    QLabel *titleLabel() const { return m_title; }

    QLabel *subtitleLabel() const { return m_subtitle; }

    QWidget *trailing() const { return m_trailing; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTitleColor();

    ThemedIcon *m_icon;
    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_trailing;
    std::optional<ThemeColor> m_accent;
    std::function<void()> m_action;
};

// A 32-px high face with a label and a drop-down arrow; the holder says what a click does.
class ControlFace : public PressableButton
{
    Q_OBJECT
public:
    explicit ControlFace(QWidget *parent = nullptr);

    void setLabel(const QString &label);

    QString label() const { return text(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A face that opens a menu of labelled values; choosing one reports its value, closing the
// menu otherwise reports nothing.
class MenuControl final : public ControlFace
{
    Q_OBJECT
public:
    explicit MenuControl(QWidget *parent = nullptr);

    // The items in order, each a value and its label.
    void setItems(const QList<QPair<QString, QString>> &items);

    // The open menu, or null.
    QMenu *menu() const { return m_menu; }

    void openMenu();

Q_SIGNALS:
    void chosen(const QString &value);

private:
    QList<QPair<QString, QString>> m_items;
    QPointer<QMenu> m_menu;
};

// The end mark of a row: open-in-new for a target outside the app, else a chevron.
ThemedIcon *settingsChevron(bool external, QWidget *parent = nullptr);

// The surface of the account pages' rows: its own fixed colour per brightness.
class SettingsTile final : public QFrame
{
    Q_OBJECT
public:
    explicit SettingsTile(QWidget *content, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace dazz
