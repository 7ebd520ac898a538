/*
 * Two pickers that take labels and a chosen index from their owner and report clicks as signals.
 * SegmentedToggle keeps its choice in the checked state of tool buttons in one row, while
 * ChoiceButtons keeps an index and passes it on to boxes that paint themselves. ChoiceButtons has
 * no layout: the label widths feed rowsFor, which settles the columns and the lines per label.
 * Both place and heightForWidth use that answer, so the height reported to the parent matches the
 * rows drawn.
 */
#include "widgets/segmented_toggle.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

#include "styles/app_theme.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// One choice: a bordered box with its label centred and elided, filled while selected.
class ChoiceBox final : public QAbstractButton
{
public:
    explicit ChoiceBox(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Repaints the box when the pointer enters or leaves, which the underMouse() fill in
        // paintEvent depends on.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    // Not checkable: a click must not change the look before the owner says so.
    void setSelected(bool selected)
    {
        m_selected = selected;
        setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        update();
    }

    bool isSelected() const { return m_selected; }

    // Two lines for a label that is too wide for one (set by the owner's row rule).
    void setWrapped(bool wrapped)
    {
        // place() calls this on each resize, so an unchanged flag must not cost a repaint.
        if (wrapped == m_wrapped)
            return;
        m_wrapped = wrapped;
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // 18 is the room above and below the text. ChoiceButtons::heightForWidth repeats this
        // formula, so the two must change together.
        return {80, fontMetrics().height() * (m_wrapped ? 2 : 1) + 18};
    }

    // never narrower than its label in the selected (bolder) weight: "Crystal Round" whole
    QSize minimumSizeHint() const override
    {
        return {m_wrapped ? wrappedWidth() : oneLineWidth(), sizeHint().height()};
    }

    // Measured in the selected weight even while unselected, so picking a box cannot change how
    // the rows are arranged. Of the 20 added pixels, 16 are the side insets of the text in
    // paintEvent.
    int oneLineWidth() const { return QFontMetrics(boldFont()).horizontalAdvance(text()) + 20; }

    // The width its label needs on two lines, broken at the space that balances them best;
    // a label of one word keeps its one line.
    int wrappedWidth() const
    {
        const QFontMetrics metrics(boldFont());
        // Starts from the unbroken label, so the result never exceeds oneLineWidth(). With words
        // 30, 40 and 20 wide and spaces of 4, the breaks give 30|64 and 74|20; the first is
        // narrower at 64, so the answer is 84.
        int best = metrics.horizontalAdvance(text());
        for (const auto &[first, second] : splits())
            best = std::min(
                best,
                std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second)));
        return best + 20;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &c = appliedTheme().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards puts the one-pixel outline on pixel centres instead of across two
        // rows of pixels.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = m_selected ? c.primary : c.surfaceContainerHigh;
        if (!m_selected && underMouse())
            fill = c.surfaceContainerHighest;
        painter.setBrush(fill);
        painter.setPen(QPen(hasFocus() ? c.primary : (m_selected ? c.primary : c.outlineVariant),
                            hasFocus() ? 2 : 1));
        painter.drawRoundedRect(box, 8, 8);
        painter.setPen(m_selected ? c.onPrimary : c.onSurface);
        QFont font = this->font();
        font.setWeight(m_selected ? QFont::DemiBold : QFont::Medium);
        painter.setFont(font);
        const QRect textBox = rect().adjusted(8, 0, -8, 0);
        const QFontMetrics metrics(font);
        QString shown = text();
        // The flag holds for the whole grid, so a label that fits still stays on one line.
        if (m_wrapped && metrics.horizontalAdvance(shown) > textBox.width()) {
            // the break that balances the two lines best
            int widest = metrics.horizontalAdvance(shown);
            for (const auto &[first, second] : splits()) {
                const int lines =
                    std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
                // The strict comparison keeps the earliest of equally good breaks. A label without
                // a space never gets here and is elided as one line below.
                if (lines < widest) {
                    widest = lines;
                    shown = metrics.elidedText(first, Qt::ElideRight, textBox.width()) + u'\n'
                            + metrics.elidedText(second, Qt::ElideRight, textBox.width());
                }
            }
        }
        if (!shown.contains(u'\n'))
            shown = metrics.elidedText(shown, Qt::ElideRight, textBox.width());
        painter.drawText(textBox, Qt::AlignCenter, shown);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Clicks on the press. The event stays accepted, so it does not travel on to a dialog that
        // would trigger its default button.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

private:
    QFont boldFont() const
    {
        QFont bold = font();
        bold.setWeight(QFont::DemiBold);
        return bold;
    }

    // The label broken at each of its spaces.
    QList<std::pair<QString, QString>> splits() const
    {
        QList<std::pair<QString, QString>> all;
        const QString label = text();
        // "Extra Large Oval" gives "Extra" | "Large Oval" and "Extra Large" | "Oval", the breaking
        // space dropped. The loop ends at -1, and a label that begins with a space gets no breaks.
        for (qsizetype i = label.indexOf(u' '); i > 0; i = label.indexOf(u' ', i + 1))
            all.append({label.left(i), label.mid(i + 1)});
        return all;
    }

    bool m_selected = false;
    bool m_wrapped = false;
};

} // namespace

SegmentedToggle::SegmentedToggle(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
}

void SegmentedToggle::setLabels(const QStringList &labels)
{
    // A changed count rebuilds all the buttons, so each captured index stays equal to its list
    // position. The new ones start unchecked, and the owner has to call setSelected again.
    if (m_segments.size() != labels.size()) {
        qDeleteAll(m_segments);
        m_segments.clear();
        auto *group = new QButtonGroup(this);
        for (qsizetype i = 0; i < labels.size(); ++i) {
            auto *segment = new QToolButton(this);
            segment->setObjectName(u"segment%1"_s.arg(i));
            segment->setCheckable(true);
            segment->setProperty("segment", true);
            segment->setCursor(Qt::PointingHandCursor);
            // Inner segments get no edge property, and a single segment counts as the first.
            if (i == 0)
                segment->setProperty("segmentEdge", u"first"_s);
            else if (i == labels.size() - 1)
                segment->setProperty("segmentEdge", u"last"_s);
            group->addButton(segment);
            layout()->addWidget(segment);
            m_segments.append(segment);
            connect(
                segment, &QToolButton::clicked, this, [this, i] { Q_EMIT segmentClicked(int(i)); });
        }
    }
    for (qsizetype i = 0; i < labels.size(); ++i) {
        m_segments.at(i)->setText(labels.at(i));
        m_segments.at(i)->setAccessibleName(labels.at(i));
    }
}

void SegmentedToggle::setSelected(int index)
{
    // The group is exclusive: checking one button unchecks the previous one, and unchecking the
    // checked button directly is ignored. An index outside the list therefore leaves the present
    // choice standing.
    for (qsizetype i = 0; i < m_segments.size(); ++i)
        m_segments.at(i)->setChecked(i == index);
}

int SegmentedToggle::selected() const
{
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        if (m_segments.at(i)->isChecked())
            return int(i);
    }
    return -1;
}

QToolButton *SegmentedToggle::segment(int index) const
{
    // Null for an index outside the list.
    return m_segments.value(index);
}

ChoiceButtons::ChoiceButtons(int perRow, QWidget *parent)
    : QWidget(parent)
    , m_perRow(std::max(1, perRow))
{
    // placed by hand, not by a grid: a layout would answer the height for a width itself, and
    // a grid knows nothing of rows that change with the width
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask heightForWidth, and extra rows in a narrow
    // window would get no room.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ChoiceButtons::setLabels(const QStringList &labels)
{
    if (m_choices.size() != labels.size()) {
        qDeleteAll(m_choices);
        m_choices.clear();
        for (qsizetype i = 0; i < labels.size(); ++i) {
            auto *box = new ChoiceBox(this);
            box->setObjectName(u"choice%1"_s.arg(i));
            // Children added to a visible parent stay hidden until shown, and there is no layout
            // here to do it.
            box->show();
            m_choices.append(box);
            connect(box, &QAbstractButton::clicked, this, [this, i] { Q_EMIT chosen(int(i)); });
        }
    }
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto *box = static_cast<QAbstractButton *>(m_choices.at(i));
        box->setText(labels.at(i));
        box->setToolTip(labels.at(i));
        box->setAccessibleName(labels.at(i));
    }
    // New boxes start unselected, so the stored index is applied again. place() has to follow the
    // texts, because it measures them.
    setSelected(m_selected);
    place();
    updateGeometry();
}

int ChoiceButtons::widestChoice(bool wrapped) const
{
    int widest = 0;
    for (const QWidget *choice : m_choices) {
        // The list holds plain QWidget pointers because ChoiceBox is local to this file. The casts
        // hold as long as setLabels appends nothing but ChoiceBox objects.
        const auto *box = static_cast<const ChoiceBox *>(choice);
        widest = std::max(widest, wrapped ? box->wrappedWidth() : box->oneLineWidth());
    }
    return widest;
}

// Picks the most columns that fit, preferring one-line labels. With 3 per row, a widest label of
// 100 (70 wrapped) and gaps of 8, three columns need 316 and two need 208. A width of 250 gives
// two columns on one line; 180 gives two wrapped columns, since 2 * 70 + 8 = 148.
ChoiceButtons::Rows ChoiceButtons::rowsFor(int width) const
{
    const auto fit = [this, width](bool wrapped, int fewest) -> std::optional<Rows> {
        const int widest = widestChoice(wrapped);
        for (int columns = m_perRow; columns >= fewest; --columns) {
            if (columns * widest + (columns - 1) * kChoiceGap <= width)
                return Rows{columns, wrapped};
        }
        return std::nullopt;
    };
    // labels on one line, fewer to a row where they would be cut; where not even two fit,
    // two lines a label keep the grid rather than one choice to a row
    if (const std::optional<Rows> rows = fit(false, 2))
        return *rows;
    if (const std::optional<Rows> rows = fit(true, 2))
        return *rows;
    // A single column, wrapped only if the widest label would be cut. With one choice per row both
    // searches above are empty and end here.
    return {1, widestChoice(false) > width};
}

void ChoiceButtons::place()
{
    if (m_choices.isEmpty())
        return;
    // equal widths, fewer per row where the labels would not fit whole
    const Rows rows = rowsFor(width());
    // Comes before the row height is read, because sizeHint() depends on the flag.
    for (QWidget *choice : std::as_const(m_choices))
        static_cast<ChoiceBox *>(choice)->setWrapped(rows.wrapped);
    const int columns = rows.columns;
    const int rowHeight = m_choices.first()->sizeHint().height();
    // One gap is added so that each column owns a box and the gap after it. At width 300 with 3
    // columns the span is 308 and the boxes run 0-94, 102-197 and 205-300: rounding is spread out
    // and the last box ends exactly at the edge.
    const int span = width() + kChoiceGap;
    for (qsizetype i = 0; i < m_choices.size(); ++i) {
        const int column = int(i) % columns;
        const int row = int(i) / columns;
        const int left = column * span / columns;
        const int right = (column + 1) * span / columns - kChoiceGap;
        m_choices.at(i)->setGeometry(
            left, row * (rowHeight + kChoiceGap), std::max(0, right - left), rowHeight);
    }
}

QSize ChoiceButtons::sizeHint() const
{
    int widest = widestChoice(false);
    for (const QWidget *choice : m_choices)
        widest = std::max(widest, choice->sizeHint().width());
    // Room for a full row of unwrapped labels, so heightForWidth answers for the widest
    // arrangement.
    const int width = m_perRow * widest + (m_perRow - 1) * kChoiceGap;
    return {width, heightForWidth(width)};
}

QSize ChoiceButtons::minimumSizeHint() const
{
    // The narrowest usable width leaves one column, so the height covers every choice stacked.
    const int widest = std::min(widestChoice(false), widestChoice(true));
    return {widest, heightForWidth(widest)};
}

int ChoiceButtons::heightForWidth(int width) const
{
    if (m_choices.isEmpty())
        return 0;
    const auto count = int(m_choices.size());
    const Rows shape = rowsFor(width);
    // Rounds up: 7 choices in 3 columns give (7 + 2) / 3 = 3 rows.
    const int rows = (count + shape.columns - 1) / shape.columns;
    const int lines = shape.wrapped ? 2 : 1;
    // Computed here instead of read from a box's sizeHint(), because the boxes still carry the
    // wrapping of their current width, not of the width asked about.
    const int row = m_choices.first()->fontMetrics().height() * lines + 18;
    return rows * row + (rows - 1) * kChoiceGap;
}

void ChoiceButtons::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void ChoiceButtons::setSelected(int index)
{
    // Kept even when no box has this index, so a choice made before setLabels shows once the boxes
    // exist.
    m_selected = index;
    for (qsizetype i = 0; i < m_choices.size(); ++i) {
        static_cast<ChoiceBox *>(m_choices.at(i))->setSelected(i == index);
    }
}

QWidget *ChoiceButtons::choice(int index) const
{
    return m_choices.value(index);
}

} // namespace dazz
