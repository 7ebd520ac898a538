/*
 * Flattens the time log's sections into one list of lines, draws them, and turns clicks and keys
 * on a session into edit and delete requests. Sections enter through setSections; the delegate and
 * the view read the lines back with lineAt and recordAt, where a null record marks a heading.
 * Painting, tooltips and clicks share editRect and deleteRect, so what is drawn is also what is
 * hit. Clicks leave through the delegate's signals and keys through the list's own signals of the
 * same names, so a user of both has to connect both pairs. The view's height is fixed by
 * fitToContent, which has to be called again after the lines change.
 */
#include "desktop/projects/time_log_list.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolTip>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/labels/project_labels.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {

namespace {
constexpr int kHeadingHeight = 34;
constexpr int kRowHeight = 34;
constexpr int kInset = 12;
constexpr int kButton = 22;
constexpr int kIcon = 15;

// A pause of 59 seconds gives no text and one of 60 seconds does. The caller has to treat nullopt
// as no text and no gap.
std::optional<QString> pausedText(const WorkLogRecord &record)
{
    if (record.pausedDuration() < 1min)
        return std::nullopt;
    return currentLocalizations().sessionPausedTime(loggedTimeLabel(record.pausedDuration()));
}
} // namespace

TimeLogModel::TimeLogModel(QObject *parent)
    : QAbstractListModel(parent)
{}

// Lines are matched by position, not by session. Going from 5 lines to 7 inserts rows 5 and 6 and
// then compares rows 0 to 4, so a session added at the top shifts the content down and shows up as
// changed rows plus an insert at the end. A persistent index therefore keeps its row number, not
// its session.
void TimeLogModel::setSections(const QList<TimeTrackingLogsSection> &sections)
{
    QList<Line> lines;
    for (const TimeTrackingLogsSection &section : sections) {
        lines.append(Heading{section.heading, section.totalLabel.value_or(QString())});
        for (const LogCellInfo &row : section.rows)
            lines.append(row);
    }
    // Taken before m_lines changes size: these are the rows that exist both before and after.
    // Appended rows already hold their new content and need no comparison.
    const auto common = std::min(lines.size(), m_lines.size());
    if (lines.size() > m_lines.size()) {
        // Qt takes the last row as inclusive, hence the -1. The row count may change only between
        // the begin and end calls, or attached views lose track of the rows.
        beginInsertRows({}, int(m_lines.size()), int(lines.size()) - 1);
        m_lines.append(lines.mid(m_lines.size()));
        endInsertRows();
    } else if (lines.size() < m_lines.size()) {
        beginRemoveRows({}, int(lines.size()), int(m_lines.size()) - 1);
        m_lines.resize(lines.size());
        endRemoveRows();
    }
    for (qsizetype i = 0; i < common; ++i) {
        // Equal lines are skipped, so views are told only about rows whose content differs.
        if (m_lines[i] == lines[i])
            continue;
        m_lines[i] = lines[i];
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

// The pointer leads into m_lines and holds only until the next setSections. An invalid index or a
// row past the end gives null.
const TimeLogModel::Line *TimeLogModel::lineAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return nullptr;
    return &m_lines[index.row()];
}

// Null stands for a missing line as well as for a heading, so callers need a single test to know
// that a line is a session. The pointer has the same short life as that of lineAt.
const WorkLogRecord *TimeLogModel::recordAt(const QModelIndex &index) const
{
    const Line *line = lineAt(index);
    const auto *row = line ? std::get_if<LogCellInfo>(line) : nullptr;
    return row ? &row->record : nullptr;
}

Qt::ItemFlags TimeLogModel::flags(const QModelIndex &index) const
{
    return recordAt(index) ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

int TimeLogModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a line and has no children.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant TimeLogModel::data(const QModelIndex &index, int role) const
{
    const Line *line = lineAt(index);
    if (!line || role != Qt::DisplayRole)
        return {};
    if (const auto *heading = std::get_if<Heading>(line))
        return heading->text;
    // Line has two alternatives, so what is not a heading here is a LogCellInfo and std::get
    // cannot throw.
    return std::get<LogCellInfo>(*line).workedLabel;
}

TimeLogDelegate::TimeLogDelegate(std::function<QString(const LocalDateTime &)> clock,
                                 QObject *parent)
    : QStyledItemDelegate(parent)
    , m_clock(std::move(clock))
{}

// Measured from the line's right end and centred on its height. For a line at 0,0 that is 400 wide
// and 34 high, right() is 399, so the button starts at x = 399 - 12 - 4 - 22 = 361 and y = 16 - 11
// = 5.
QRect TimeLogDelegate::deleteRect(const QRect &line)
{
    return {line.right() - kInset - 4 - kButton, line.center().y() - kButton / 2, kButton, kButton};
}

QRect TimeLogDelegate::editRect(const QRect &line)
{
    // One button width and a gap of 2 to the left: with the delete button at 361, this one starts
    // at 337. Moving deleteRect moves both.
    return deleteRect(line).translated(-kButton - 2, 0);
}

QSize TimeLogDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const TimeLogModel *>(index.model());
    const auto *line = model ? model->lineAt(index) : nullptr;
    const bool heading = line && std::holds_alternative<TimeLogModel::Heading>(*line);
    return {option.rect.width(), heading ? kHeadingHeight : kRowHeight};
}

// A session line is laid out from right to left: the buttons' place, the worked time, the paused
// time if there is one, and the title in what remains. The save at the start needs a restore on
// both ways out, the heading's and the session's.
void TimeLogDelegate::paint(QPainter *painter,
                            const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    const auto *model = qobject_cast<const TimeLogModel *>(index.model());
    const auto *line = model ? model->lineAt(index) : nullptr;
    if (!line)
        return;
    const auto &colors = appliedTheme().colors;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    if (const auto *heading = std::get_if<TimeLogModel::Heading>(line)) {
        QFont label = sizedFont(option.font, 11, QFont::DemiBold);
        label.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        painter->setFont(label);
        painter->setPen(colors.outline);
        // The top is lowered by 10, so the text is centred in the lower 24 of the heading's 34
        // pixels and sits closer to the sessions it heads.
        const QRect text = rect.adjusted(kInset, 10, -kInset, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, heading->text.toUpper());
        painter->setFont(sizedFont(option.font, 11, QFont::Medium));
        painter->setPen(colors.onSurfaceVariant);
        painter->drawText(text, Qt::AlignRight | Qt::AlignVCenter, heading->total);
        painter->restore();
        return;
    }
    const auto &row = std::get<LogCellInfo>(*line);
    const auto *list = qobject_cast<const TimeLogList *>(option.widget);
    // State_HasFocus is also set when the focus came by a click, so the list is asked whether its
    // mark is showing. In a widget that is not a TimeLogList the cast gives null and no line
    // counts as focused.
    const bool focused =
        option.state.testFlag(QStyle::State_HasFocus) && list && list->showsFocusMark();
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver) || focused;
    const QRect box = rect.adjusted(kInset, 1, -kInset, -1);
    if (hovered) {
        QColor tint = colors.onSurface;
        tint.setAlphaF(0.04F);
        QPainterPath path;
        path.addRoundedRect(box, 6, 6);
        painter->fillPath(path, tint);
    }
    if (focused)
        paintFocusMark(*painter, box, 6);
    int right = editRect(rect).left() - 8;
    const QFont worked = sizedFont(option.font, 12, QFont::Medium);
    const int workedWidth = QFontMetrics(worked).horizontalAdvance(row.workedLabel);
    painter->setFont(worked);
    painter->setPen(colors.onSurface);
    painter->drawText(QRect(right - workedWidth, box.top(), workedWidth, box.height()),
                      Qt::AlignRight | Qt::AlignVCenter,
                      row.workedLabel);
    right -= workedWidth + 10;
    if (const auto paused = pausedText(row.record)) {
        const QFont small = sizedFont(option.font, 12);
        const int width = QFontMetrics(small).horizontalAdvance(*paused);
        painter->setFont(small);
        painter->setPen(colors.outline);
        painter->drawText(QRect(right - width, box.top(), width, box.height()),
                          Qt::AlignRight | Qt::AlignVCenter,
                          *paused);
        right -= width + 10;
    }
    const QFont titleFont = sizedFont(option.font, 12);
    painter->setFont(titleFont);
    painter->setPen(colors.onSurface);
    // On a narrow line the texts to the right may leave less than nothing; the width then stays at
    // 0 instead of turning negative. The same width decides where the title is elided.
    const QRect title(box.left() + 8, box.top(), std::max(0, right - box.left() - 8), box.height());
    painter->drawText(
        title,
        Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(titleFont).elidedText(row.title(m_clock), Qt::ElideRight, title.width()));
    if (hovered) {
        const qreal ratio = painter->device()->devicePixelRatioF();
        const auto iconAt = [&](const QRect &area) {
            return QPoint(area.center().x() - kIcon / 2, area.center().y() - kIcon / 2);
        };
        painter->drawPixmap(iconAt(editRect(rect)),
                            iconPixmap(u"edit"_s, colors.onSurfaceVariant, kIcon, ratio));
        painter->drawPixmap(iconAt(deleteRect(rect)),
                            iconPixmap(u"delete"_s, colors.error, kIcon, ratio));
    }
    painter->restore();
}

// The rectangles do not overlap, and the 2 pixels between them belong to neither button, so the
// order of the tests does not matter.
TimeLogDelegate::Button TimeLogDelegate::buttonAt(const QRect &line, const QPoint &point)
{
    if (editRect(line).contains(point))
        return Button::Edit;
    if (deleteRect(line).contains(point))
        return Button::Remove;
    return Button::None;
}

// The view gives the option without State_MouseOver here (Qt 6.4 sets it only for painting);
// a press and a release within a button's rectangle are themselves the pointer over the line.
bool TimeLogDelegate::editorEvent(QEvent *event,
                                  QAbstractItemModel *model,
                                  const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    // the second press of a double-click is taken and forgotten, so one gesture acts once
    const bool second = event->type() == QEvent::MouseButtonDblClick;
    // Events other than a press, a double-click or a release keep the base class's handling.
    if (!press && !second && event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *logModel = qobject_cast<const TimeLogModel *>(model);
    const WorkLogRecord *record = logModel ? logModel->recordAt(index) : nullptr;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // A heading has no record, so it is left here along with the other mouse buttons, before the
    // remembered press is touched.
    if (!record || mouse->button() != Qt::LeftButton)
        return false;
    const Button button = buttonAt(option.rect, mouse->position().toPoint());
    if (press || second) {
        // A persistent index follows its row when lines are inserted or removed between press and
        // release, and turns invalid if the row goes, so a stale row number cannot match.
        m_pressedLine = press ? QPersistentModelIndex(index) : QPersistentModelIndex();
        m_pressed = press ? button : Button::None;
        return button != Button::None;
    }
    // Line and button must both agree: pressing edit and releasing on delete does nothing, nor
    // does pressing edit on one line and releasing on the edit button of the next.
    const bool clicked = button != Button::None && button == m_pressed && m_pressedLine == index;
    // Forgotten before the signal goes out, so one press serves at most one release, whatever the
    // receiver does.
    m_pressedLine = QPersistentModelIndex();
    m_pressed = Button::None;
    if (!clicked)
        return false;
    // the signal's receiver may change the model; the record is copied first
    const WorkLogRecord copy = *record;
    // A click has already ruled out None, so the other branch can only be Remove.
    if (button == Button::Edit)
        Q_EMIT editRequested(copy);
    else
        Q_EMIT deleteRequested(copy);
    return true;
}

// Answers true in each case, so the base class never shows a tip of its own. Off the buttons the
// tip is empty and one still showing from a button is hidden.
bool TimeLogDelegate::helpEvent(QHelpEvent *event,
                                QAbstractItemView *view,
                                const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    const auto *model = qobject_cast<const TimeLogModel *>(index.model());
    const auto *line = model ? model->lineAt(index) : nullptr;
    QString tip;
    if (line && std::holds_alternative<LogCellInfo>(*line)) {
        if (editRect(option.rect).contains(event->pos()))
            tip = currentLocalizations().editLog();
        else if (deleteRect(option.rect).contains(event->pos()))
            tip = currentLocalizations().deleteLog();
    }
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

TimeLogList::TimeLogList(QWidget *parent)
    : QListView(parent)
    , m_focusMark(new KeyboardFocusMark(this))
{
    setObjectName(u"timeLogList"_s);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // The view learns which line is under the pointer from hover events, which the viewport gets
    // with this attribute; paint relies on the resulting State_MouseOver to show the buttons.
    viewport()->setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
}

// Adds up the heights of the rows, so the whole log fits without scrolling; without a model or
// lines the height is 0. The minimum size hint is the same value, which keeps a layout from
// squeezing the list.
QSize TimeLogList::sizeHint() const
{
    int height = 0;
    if (model()) {
        for (int row = 0; row < model()->rowCount(); ++row)
            height += sizeHintForRow(row);
    }
    return {QListView::sizeHint().width(), height};
}

void TimeLogList::fitToContent()
{
    // A fixed height does not follow the model by itself: lines added after this call stay cut off
    // until the next one.
    setFixedHeight(sizeHint().height());
}

// A start outside the rows is allowed and gives an invalid index, so callers may pass row - 1 or
// row + 1 unchecked. The step must not be 0, or a heading would be tested forever.
QModelIndex TimeLogList::sessionFrom(int row, int step) const
{
    const auto *logModel = qobject_cast<const TimeLogModel *>(model());
    if (!logModel)
        return {};
    for (; row >= 0 && row < logModel->rowCount(); row += step) {
        const QModelIndex index = logModel->index(row);
        if (logModel->recordAt(index))
            return index;
    }
    return {};
}

// Headings are stepped over. With a heading at 0, sessions at 1 and 2, a heading at 3 and a
// session at 4, down from 2 starts at 3 and lands on 4, while up from 1 finds only the heading and
// stays on 1.
QModelIndex TimeLogList::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int rows = model() ? model()->rowCount() : 0;
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    QModelIndex next;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        // With no current line, up starts from the last row; row - 1 would be -2 and find nothing.
        // Down needs no such case, as -1 + 1 is the first row.
        next = row < 0 ? sessionFrom(rows - 1, -1) : sessionFrom(row - 1, -1);
        break;
    case MoveDown:
    case MoveNext:
        next = sessionFrom(row + 1, 1);
        break;
    case MoveHome:
    // The list is as tall as its lines, so a page is the whole list and paging goes to its ends.
    case MovePageUp:
        next = sessionFrom(0, 1);
        break;
    case MoveEnd:
    case MovePageDown:
        next = sessionFrom(rows - 1, -1);
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    // at either end the current line stays
    return next.isValid() ? next : current;
}

void TimeLogList::keyPressEvent(QKeyEvent *event)
{
    const auto *logModel = qobject_cast<const TimeLogModel *>(model());
    const WorkLogRecord *record = logModel ? logModel->recordAt(currentIndex()) : nullptr;
    // Keys on the numeric keypad carry KeypadModifier, so it is masked out; otherwise the keypad's
    // Enter would not count as plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (record && plain) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2: {
            const WorkLogRecord copy = *record;
            Q_EMIT editRequested(copy);
            return;
        }
        case Qt::Key_Delete:
        case Qt::Key_Backspace: {
            const WorkLogRecord copy = *record;
            Q_EMIT deleteRequested(copy);
            return;
        }
        default:
            break;
        }
    }
    // Arrows, Home, End and paging are handled by the base class, which asks moveCursor for the
    // next line.
    QListView::keyPressEvent(event);
}

// Makes the first session current when none is, so that the edit and delete keys have a line to
// act on at once; a session that is already current stays. This comes before the base class's
// handling, which then finds a current line.
void TimeLogList::focusInEvent(QFocusEvent *event)
{
    const auto *logModel = qobject_cast<const TimeLogModel *>(model());
    if (logModel && !logModel->recordAt(currentIndex())) {
        const QModelIndex first = sessionFrom(0, 1);
        // NoUpdate moves the current line without selecting it.
        if (first.isValid())
            selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    }
    QListView::focusInEvent(event);
}

void TimeLogList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    // the list has no scroll of its own: the pane's scroll brings the current line into view
    QWidget *ancestor = parentWidget();
    while (ancestor && !qobject_cast<QScrollArea *>(ancestor))
        ancestor = ancestor->parentWidget();
    auto *scroll = qobject_cast<QScrollArea *>(ancestor);
    // Outside a scroll area, or when the current line has gone, there is nothing to bring into
    // view.
    if (!scroll || !scroll->widget() || !current.isValid())
        return;
    const QRect line = visualRect(current);
    const QPoint centre = viewport()->mapTo(scroll->widget(), line.center());
    scroll->ensureVisible(centre.x(), centre.y(), 0, line.height());
}

} // namespace dazz
