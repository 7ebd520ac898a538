#pragma once

#include <functional>
#include <optional>
#include <variant>

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include "models/work_log_sections.h"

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

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<Line> m_lines;
};

// Paints the time log's lines; a session line shows its edit and delete buttons only while
// the pointer is over it, and only then answers them.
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
    std::function<QString(const LocalDateTime &)> m_clock;
};

// The list without a scroll bar of its own: as tall as its lines, inside the pane's scroll.
class TimeLogList final : public QListView
{
    Q_OBJECT
public:
    explicit TimeLogList(QWidget *parent = nullptr);

    QSize sizeHint() const override;

    QSize minimumSizeHint() const override { return sizeHint(); }

    void fitToContent();
};

} // namespace dazz
