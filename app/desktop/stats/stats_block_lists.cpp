/*
 * Builds the list blocks of the statistics sections: info columns, meter rows scaled to the
 * largest count, and a legend of swatches with labels. The list setters take the whole content on
 * each call; child widgets are deleted and made anew when the number of entries differs, otherwise
 * the existing ones are refilled by index, so widget lists and entries must stay in step.
 * StatsShareList hands its rows to statsMeterRows and keeps the list that comes back.
 * StatsInfoList places its columns itself instead of through a layout, so its height and its
 * placing have to follow the same sums. setPlain stores a flag that setEntries reads for the
 * minimum width, so it goes first.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "desktop/stats/stats_blocks.h"
#include "l10n/app_localizations.h"
#include "models/labels/status_localizations.h"
#include "services/statistics/stats_format.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
// Space between the 1-px top line and the columns; with the line itself the columns start at 14 +
// 1 = 15.
constexpr double kInfoTopGap = 14;
} // namespace

StatsInfoList::StatsInfoList(QWidget *parent)
    : QWidget(parent)
{
    // The texts wrap, so a parent layout has to ask for the height at a given width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Works in three passes: make the columns if their number changed, fill them, then measure the
// filled labels for the minimum width. The measuring comes last because it needs the final texts
// and fonts.
void StatsInfoList::setEntries(const StatsLook &look, const QList<StatsInfoEntry> &entries)
{
    m_look = look;
    if (entries.size() != m_columns.size()) {
        // Deleting the box deletes its layout and its four labels too, so the pointers in a Column
        // die together.
        for (const Column &column : m_columns)
            delete column.box;
        m_columns.clear();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            auto *box = new QWidget(this);
            box->setObjectName(u"infoColumn%1"_s.arg(i));
            auto *layout = new QVBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            // The initialisers follow the field order of Column: box, label, value, caption, more.
            Column column{box,
                          statsLabel(u"infoLabel"_s, box),
                          statsLabel(u"infoValue"_s, box),
                          statsLabel(u"infoCaption"_s, box),
                          statsLabel(u"infoMore"_s, box)};
            // Margins come before the first setStatsTextStyle below, which turns them into
            // padding.
            setStatsTextMargins(column.value, QMargins(0, 4, 0, 0));
            setStatsTextMargins(column.caption, QMargins(0, 2, 0, 0));
            column.more->setTextFormat(Qt::RichText);
            for (QLabel *label : {column.label, column.value, column.caption, column.more})
                layout->addWidget(label);
            layout->addStretch(1);
            // The box is in no layout that would show it, and a child added to a parent already on
            // screen stays hidden until shown.
            box->show();
            m_columns.append(column);
        }
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const StatsInfoEntry &entry = entries[i];
        const Column &column = m_columns[i];
        column.label->setText(entry.label);
        setStatsTextStyle(column.label, look.mutedText, 13);
        column.value->setText(entry.value);
        setStatsTextStyle(column.value, look.text, 14, 600);
        // Visibility follows whether a caption is set, not whether it has text: a caption set to
        // an empty string still counts as shown.
        column.caption->setText(entry.caption.value_or(QString()));
        column.caption->setVisible(entry.caption.has_value());
        setStatsTextStyle(column.caption, look.mutedText, 13);
        column.more->setText(statsMoreLinesHtml(look, entry.more));
        column.more->setVisible(!entry.more.isEmpty());
        setStatsTextStyle(column.more, look.text, 13);
    }
    // a word wider than its column would be cut off (long German labels at narrow widths)
    int widest = 0;
    for (const Column &column : m_columns) {
        for (QLabel *label : {column.label, column.value, column.caption}) {
            // The font size comes from the label's style sheet and reaches font() only once the
            // label is polished; without this the old font would be measured. The "more" label is
            // left out, as its text is HTML and splitting it at blanks would measure tags.
            label->ensurePolished();
            const QFontMetrics metrics(label->font());
            for (const QString &word : label->text().split(u' ', Qt::SkipEmptyParts))
                widest = std::max(widest, metrics.horizontalAdvance(word) + 2);
        }
    }
    // Rounded up so that a fraction of a pixel cannot cut the widest word. The last argument is 3
    // to hold an entry to a third of the width, or 1 to let the entries share it all;
    // heightForWidth and place must make the same choice.
    setMinimumWidth(
        int(std::ceil(statsInfoMinimumWidth(m_columns.size(), widest, m_plain ? 1 : 3))));
    setVisible(!entries.isEmpty());
    // New texts can change the height without any resize event following, so the parent layout is
    // told and the columns are placed at once.
    updateGeometry();
    place();
    update();
}

QList<QWidget *> StatsInfoList::columns() const
{
    QList<QWidget *> boxes;
    for (const Column &column : m_columns)
        boxes.append(column.box);
    return boxes;
}

// The tallest column decides: columns 40 and 62 high give 62 + 15 = 77, or 62 when plain. Widths
// are cut to whole pixels as in place(), so the text wraps at the same points in both.
int StatsInfoList::heightForWidth(int width) const
{
    if (m_columns.isEmpty())
        return 0;
    const QList<QRectF> rects = statsInfoColumns(m_columns.size(), width, m_plain ? 1 : 3);
    int height = 0;
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        height = std::max(height,
                          m_columns[i].box->layout()->totalHeightForWidth(int(rects[i].width())));
    return (m_plain ? 0 : int(kInfoTopGap) + 1) + height;
}

QSize StatsInfoList::sizeHint() const
{
    return {300, heightForWidth(300)};
}

void StatsInfoList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// Gives each box its own height at its column width, so shorter columns end earlier. Runs on each
// resize and after new entries.
void StatsInfoList::place()
{
    const QList<QRectF> rects = statsInfoColumns(m_columns.size(), width(), m_plain ? 1 : 3);
    const int top = m_plain ? 0 : int(kInfoTopGap) + 1;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const int w = int(rects[i].width());
        const int h = m_columns[i].box->layout()->totalHeightForWidth(w);
        m_columns[i].box->setGeometry(int(rects[i].x()), top, w, h);
    }
}

// The line lies in the top pixel row, which place() keeps free of columns unless the list is
// plain.
void StatsInfoList::paintEvent(QPaintEvent *)
{
    if (m_plain)
        return;
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), m_look.line);
}

// The rows get a layout of their own, so that statsMeterRows can insert them from index 0 and they
// still come below the title. That layout has no parent until addLayout takes it over.
StatsShareList::StatsShareList(QWidget *parent)
    : QWidget(parent)
    , m_title(statsSubHeading(u"shareTitle"_s, this))
    , m_rowsLayout(new QVBoxLayout)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    layout->addLayout(m_rowsLayout);
}

void StatsShareList::setList(const StatsLook &look,
                             const QString &title,
                             const QList<StatsShareEntry> &entries,
                             const QColor &color,
                             const StatsFormat &format)
{
    m_title->setText(title);
    styleSubHeading(m_title, look);
    // The old list must be replaced by the returned one, since its rows may have been deleted. The
    // shape means 5 above and below, 4 between the lines, a meter 5 high and no note.
    m_rows =
        statsMeterRows(this, m_rowsLayout, m_rows, entries.size(), {5, 4, 5, false}, u"shareRow"_s);
    // Meters are relative to the largest entry, not to the sum: counts 8, 4 and 0 give fractions
    // 1, 0.5 and 0. When all counts are 0, max stays 0 and the check below avoids dividing by it.
    int max = 0;
    for (const StatsShareEntry &entry : entries)
        max = std::max(max, entry.kits);
    for (qsizetype i = 0; i < entries.size(); ++i)
        m_rows[i]->setRow(look,
                          entries[i].name,
                          format.number(qint64(entries[i].kits)),
                          max > 0 ? double(entries[i].kits) / max : 0,
                          color);
}

// The name and the meter take the free width of their lines through stretch 1, while the figure
// and the note keep to their own size. Whether the note shows is settled here by the shape; setRow
// fills it either way.
StatsMeterRow::StatsMeterRow(Shape shape, QWidget *parent)
    : QWidget(parent)
    , m_name(new ElidedLabel(this))
    , m_figure(statsLabel(u"rowFigure"_s, this, false))
    , m_meter(new StatsMeter(shape.meter, this))
    , m_note(statsLabel(u"rowNote"_s, this, false))
{
    m_name->setObjectName(u"rowName"_s);
    m_figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, shape.margin, 0, shape.margin);
    column->setSpacing(shape.spacing);
    auto *first = new QHBoxLayout;
    first->setSpacing(10);
    first->addWidget(m_name, 1);
    first->addWidget(m_figure);
    auto *second = new QHBoxLayout;
    second->setSpacing(10);
    second->addWidget(m_meter, 1);
    second->addWidget(m_note);
    m_note->setVisible(shape.note);
    column->addLayout(first);
    column->addLayout(second);
}

void StatsMeterRow::setRow(const StatsLook &look,
                           const QString &name,
                           const QString &figure,
                           double fraction,
                           const QColor &color,
                           const QString &note)
{
    m_name->setText(name);
    setStatsTextStyle(m_name, look.text, 14);
    m_figure->setText(figure);
    setStatsTextStyle(m_figure, look.text, 14, 500);
    m_meter->setMeter(fraction, color, look.track);
    m_note->setText(note);
    setStatsTextStyle(m_note, look.mutedText, 13);
}

// Returns `rows` untouched when the count fits; shape and object name then have no effect, as they
// apply to new rows only. Otherwise all rows are deleted, which also takes them out of the layout,
// and the caller's old pointers are dead. New rows go in at indexes 0 to count - 1, ahead of
// anything else the layout holds.
QList<StatsMeterRow *> statsMeterRows(QWidget *parent,
                                      QVBoxLayout *layout,
                                      QList<StatsMeterRow *> rows,
                                      qsizetype count,
                                      StatsMeterRow::Shape shape,
                                      const QString &objectName)
{
    if (rows.size() == count)
        return rows;
    qDeleteAll(rows);
    rows.clear();
    for (qsizetype i = 0; i < count; ++i) {
        auto *row = new StatsMeterRow(shape, parent);
        row->setObjectName(objectName);
        layout->insertWidget(int(i), row);
        rows.append(row);
    }
    return rows;
}

StatsLegend::StatsLegend(QWidget *parent)
    : QWidget(parent)
    , m_flow(new FlowLayout(18, 6, this))
{
    m_flow->setLineAlignment(Qt::AlignVCenter);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StatsLegend::setItems(const StatsLook &look, const QList<Item> &items)
{
    if (items.size() != m_items.size()) {
        // The labels are children of the items and go with them, so both lists are cleared
        // together.
        for (QWidget *item : std::as_const(m_items))
            delete item;
        m_items.clear();
        m_labels.clear();
        for (qsizetype i = 0; i < items.size(); ++i) {
            auto *item = new QWidget(this);
            auto *row = new QHBoxLayout(item);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            auto *swatch = new StatsFill(3, item);
            swatch->setFixedSize(10, 10);
            row->addWidget(swatch);
            QLabel *label = statsLabel(u"legendItem"_s, item, false);
            label->setTextFormat(Qt::RichText);
            row->addWidget(label);
            m_flow->addWidget(item);
            m_items.append(item);
            m_labels.append(label);
        }
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The cast holds because the swatch is the first widget added to each item's row; putting
        // something before it would break this.
        static_cast<StatsFill *>(m_items[i]->layout()->itemAt(0)->widget())
            ->setFill(items[i].color);
        // Name and count are escaped since the label reads HTML. Both go in with one arg call, so
        // a "%2" inside a name is not taken for the second place.
        m_labels[i]->setText(u"%1&nbsp;&nbsp;<span style=\"font-weight:500\">%2</span>"_s.arg(
            items[i].name.toHtmlEscaped(), items[i].count.toHtmlEscaped()));
        // Keeps the plain wording beside the markup, such as "Done 4" for the name Done and the
        // count 4; texts() reads it back from here.
        m_labels[i]->setAccessibleName(items[i].name + u' ' + items[i].count);
        setStatsTextStyle(m_labels[i], look.text, 13);
    }
}

QStringList StatsLegend::texts() const
{
    QStringList texts;
    for (const QLabel *label : m_labels)
        texts.append(label->accessibleName());
    return texts;
}

// A name of blanks only counts as none, because it is trimmed before the check.
QString statsKitName(const Project &kit, const AppLocalizations &l10n)
{
    const QString name = kit.projectName().value_or(QString()).trimmed();
    return name.isEmpty() ? LocalizedProjectStatus::localizedTitle(kit.status(), l10n) : name;
}

void styleSectionTitle(QLabel *label, const StatsLook &look)
{
    setStatsTextStyle(label, look.text, 16, 600);
}

} // namespace dazz
