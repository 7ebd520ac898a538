#pragma once

#include <functional>
#include <optional>
#include <variant>

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include "models/work_log_sections.h"
#include "widgets/keyboard_focus_mark.h"

namespace dazz {

// The time log's lines: each section's heading and total, then its sessions.
class TimeLogModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    struct Heading
    {
        QString text;
        QString total;
        bool operator==(const Heading &) const = default;
    };

    using Line = std::variant<Heading, LogCellInfo>;

    explicit TimeLogModel(QObject *parent = nullptr);

    // Changed lines are updated in place; a different count inserts or removes at the end.
    void setSections(const QList<TimeTrackingLogsSection> &sections);

    const Line *lineAt(const QModelIndex &index) const;
    // The session of a line; none for a heading.
    const WorkLogRecord *recordAt(const QModelIndex &index) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // Headings can be neither current nor clicked.
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<Line> m_lines;
};

// Paints the time log's lines; a session line shows its edit and delete buttons while the
// pointer is over it or it is the list's keyboard-focused line. A button answers a click that
// was pressed and released on it.
class TimeLogDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TimeLogDelegate(std::function<QString(const LocalDateTime &)> clock,
                             QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool editorEvent(QEvent *event,
                     QAbstractItemModel *model,
                     const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event,
                   QAbstractItemView *view,
                   const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The buttons of a session line within its rectangle.
    static QRect editRect(const QRect &line);
    static QRect deleteRect(const QRect &line);

Q_SIGNALS:
    void editRequested(const WorkLogRecord &record);
    void deleteRequested(const WorkLogRecord &record);

private:
    enum class Button
    {
        None,
        Edit,
        Remove,
    };

    static Button buttonAt(const QRect &line, const QPoint &point);

    std::function<QString(const LocalDateTime &)> m_clock;
    // where the left button went down, so that only a press and release on one button counts
    QPersistentModelIndex m_pressedLine;
    Button m_pressed = Button::None;
};

// The list without a scroll bar of its own: as tall as its lines, inside the pane's scroll.
// It takes the keyboard focus: the arrows move between sessions, Enter or F2 edits the current
// one and Delete deletes it.
class TimeLogList final : public QListView
{
    Q_OBJECT
public:
    explicit TimeLogList(QWidget *parent = nullptr);

    QSize sizeHint() const override;

    QSize minimumSizeHint() const override { return sizeHint(); }

    void fitToContent();

    // Whether the current line shows the focus mark: the focus came by the keyboard.
    bool showsFocusMark() const { return m_focusMark->shown(); }

Q_SIGNALS:
    void editRequested(const WorkLogRecord &record);
    void deleteRequested(const WorkLogRecord &record);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    // The first session line from `row` on in the direction `step`; invalid when none.
    QModelIndex sessionFrom(int row, int step) const;

    KeyboardFocusMark *m_focusMark;
};

} // namespace dazz
