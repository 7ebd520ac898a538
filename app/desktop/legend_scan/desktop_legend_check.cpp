/*
 * Builds the whole check step for one review: the photo with its open rows on one side, and the
 * rows to check, ready to add and already in the kit in a scrolling list on the other. Picks go
 * out through the LegendCheckActions callbacks, either straight from a control or from a row sheet
 * whose choice apply() translates. Nothing here is updated after a pick; the owner puts a new
 * check in place and carries focus and scroll across with focusIn(), rowsScroll(),
 * restoreRowsScroll() and restoreFocus(). Rows are found again by their object names, so those
 * names are part of the behaviour. The width decides in resizeEvent() whether the sides stand next
 * to or above each other.
 */
#include "desktop/legend_scan/desktop_legend_check.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "desktop/legend_scan/legend_scan_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "styles/legend_scan_colors.h"
#include "styles/project_colors_palette.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "styles/themed_icon.h"
#include "widgets/flow_layout.h"
#include "widgets/kit_symbol_swatch.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// A new colour set on the row wins over a listed one. A listed colour without a code shows its id
// instead, and a row with neither gives an empty string.
QString codeText(const LegendReviewRow &row)
{
    if (row.newColor)
        return row.newColor->code;
    if (row.color)
        return row.color->colorCode.value_or(row.color->colorId);
    return {};
}

// Tests in the same order as codeText(), so that the code and the name shown together come from
// the same colour.
std::optional<QString> nameText(const LegendReviewRow &row)
{
    if (row.newColor)
        return row.newColor->name;
    return row.color ? row.color->colorName : std::nullopt;
}

// Code and name are escaped because the label is rich text: a name such as "A<B" would otherwise
// be read as a tag. The palette colours are written into the HTML here, so a theme change needs a
// new label. `muted` dims the code alone; the name has the secondary colour either way.
QLabel *
colorText(const QString &code, const std::optional<QString> &name, bool muted, QWidget *parent)
{
    const auto &kit = ProjectColorsPalette::current();
    QString html = u"<span style=\"font-weight:600;color:%1\">%2</span>"_s.arg(
        (muted ? kit.secondaryText : kit.text).name(), code.toHtmlEscaped());
    if (name && !name->isEmpty()) {
        html += u" <span style=\"color:%1\">%2</span>"_s.arg(kit.secondaryText.name(),
                                                             name->toHtmlEscaped());
    }
    auto *label = new QLabel(html, parent);
    label->setTextFormat(Qt::RichText);
    setTextRole(label, TextRole::BodyMedium);
    return label;
}

// The 16 px tick of a row: filled primary with a white check when checked.
class Tick final : public QWidget
{
public:
    // The state is fixed at construction; a toggled row shows its new tick because the next check
    // builds a new one.
    Tick(bool checked, QWidget *parent)
        : QWidget(parent)
        , m_checked(checked)
    {
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto &theme = appliedTheme().colors;
        // The 1.5 px pen is centred on the path, so an inset of half that, 0.75, puts the outer
        // edge of the stroke at 0 and 16 and nothing is cut off.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(QPen(m_checked ? theme.primary : theme.outline, 1.5));
        painter.setBrush(m_checked ? theme.primary : QColor(Qt::transparent));
        painter.drawRoundedRect(box, 4, 4);
        if (m_checked) {
            painter.setPen(QPen(theme.onPrimary, 1.8, Qt::SolidLine, Qt::RoundCap));
            // These points are plain pixels in the 16 by 16 box and do not scale with the widget;
            // a change of the fixed size needs new points.
            painter.drawPolyline(QPolygonF({QPointF(4, 8.2), QPointF(7, 11), QPointF(12, 5)}));
        }
    }

private:
    bool m_checked;
};

// A clickable ready row that toggles; with `openSymbol`, a button at its end sets its symbol,
// marked when the reader was not sure of the one on the photo.
class ReadyRow final : public QFrame
{
public:
    // The row must carry a listed colour, as `row.color` is dereferenced without a test. An empty
    // `openSymbol` leaves the symbol button out. Values are read from `row` here and the row
    // itself is not kept.
    ReadyRow(const LegendReviewRow &row,
             std::function<void()> toggle,
             std::function<void()> openSymbol,
             QWidget *parent)
        : QFrame(parent)
        , m_toggle(std::move(toggle))
    {
        // legendRowName() reads the index back out of this name to return the focus after a
        // rebuild, so the two must change together.
        setObjectName(u"legendReadyRow%1"_s.arg(row.index));
        setFixedHeight(30);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        const QString code = row.color->colorCode.value_or(row.color->colorId);
        const auto name = row.color->colorName;
        // Shows the full text, for example "310 Black", or the code alone when the name is missing
        // or empty. The same text becomes the accessible name, since the frame has none of its
        // own.
        setToolTip(name && !name->isEmpty() ? code + u" "_s + *name : code);
        setAccessibleName(toolTip());
        setProperty("checked", row.ticked);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(4, 0, 4, 0);
        line->setSpacing(8);
        line->addWidget(new Tick(row.ticked, this));
        line->addWidget(new KitSymbolSwatch(*row.color, row.symbol(), 20, this));
        line->addWidget(colorText(code, name, !row.ticked, this), 1);
        if (openSymbol) {
            const AppLocalizations &l10n = currentLocalizations();
            const bool doubt = row.symbolInDoubt();
            // an icon, not a label: the row's code and name keep the room
            auto *symbol = new QToolButton(this);
            symbol->setObjectName(u"legendSymbolButton"_s);
            symbol->setAutoRaise(true);
            symbol->setFixedSize(26, 26);
            symbol->setFocusPolicy(Qt::StrongFocus);
            setThemedIcon(
                symbol, doubt ? u"help"_s : u"edit"_s, doubt ? Tone::Warning : Tone::Muted, 16);
            symbol->setToolTip(doubt ? l10n.legendScanSymbolInDoubt()
                                     : l10n.legendScanChangeSymbol());
            symbol->setAccessibleName(symbol->toolTip());
            symbol->setProperty("inDoubt", doubt);
            // The button takes the left click itself, so opening the symbol sheet does not reach
            // the row's mouseReleaseEvent() and toggle the tick as well. `openSymbol` is moved
            // from here and must not be used below.
            connect(symbol, &QToolButton::clicked, this, std::move(openSymbol));
            line->addWidget(symbol);
        }
    }

protected:
    // Toggles on release and only with the pointer still over the row, so dragging off cancels, as
    // on a button. If the toggle brings a new review, the dialog hides this step and deletes it
    // later, not at once, which lets this handler return on a living object.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_toggle();
    }

    // Makes the focused row work like a check box. Other keys go to the base class, which ignores
    // them, so they travel on to the parent.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)
            m_toggle();
        else
            QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> m_toggle;
};

} // namespace

// `review` must not be null, because build() dereferences it right away, and `locale` is kept by
// reference and must outlive the widget. The split starts left to right, but the photo side gets
// its real size and direction in the first resizeEvent().
DesktopLegendCheck::DesktopLegendCheck(LegendPicture picture,
                                       LegendReviewPtr review,
                                       LegendCheckActions actions,
                                       LocaleService &locale,
                                       QWidget *parent)
    : QWidget(parent)
    , m_picture(std::move(picture))
    , m_review(std::move(review))
    , m_actions(std::move(actions))
    , m_locale(locale)
    , m_split(new QBoxLayout(QBoxLayout::LeftToRight, this))
    , m_photoSide(new QWidget(this))
    , m_list(nullptr)
{
    setObjectName(u"legendCheck"_s);
    m_split->setContentsMargins(0, 0, 0, 0);
    m_split->setSpacing(0);
    build();
}

// The division drops the remainder: 379 px gives 1 column, 380 gives 2, and 760 or more gives 4.
// Zero and small negative widths, as before a real layout, end at 1, so layoutReady() does not
// divide by zero.
int DesktopLegendCheck::readyColumnsFor(int width)
{
    return std::clamp(width / 190, 1, 4);
}

// Meant to run once, from the constructor: it adds to m_split and m_readyRows without clearing
// them, so a second run would double the content.
void DesktopLegendCheck::build()
{
    const AppLocalizations &l10n = currentLocalizations();
    const auto &kit = ProjectColorsPalette::current();
    const LegendReview &review = *m_review;

    m_photoSide->setObjectName(u"legendPhotoSide"_s);
    // the photo with the open rows marked
    auto *side = new QVBoxLayout(m_photoSide);
    side->setContentsMargins(16, 16, 16, 16);
    side->setSpacing(10);
    auto *photo = new LegendPicturePart(
        m_picture, QRectF(0, 0, 1, 1), PictureFit::Contain, Qt::AlignCenter, m_photoSide);
    photo->setObjectName(u"legendCheckPhoto"_s);
    QList<QRectF> marks;
    // A row whose box has no area cannot be framed on the photo but is still listed beside it. The
    // count under the photo can therefore be higher than the number of frames, such as 3 open rows
    // with 2 frames.
    for (const LegendReviewRow &row : review.rows()) {
        if (row.isOpen() && row.row.box.width() > 0 && row.row.box.height() > 0)
            marks.append(row.row.box);
    }
    photo->setMarks(marks, kit.issue);
    side->addWidget(photo, 1);
    auto *under = new QHBoxLayout;
    auto *cropAgain = new QPushButton(l10n.legendScanCropAgain(), m_photoSide);
    cropAgain->setObjectName(u"legendCropAgain"_s);
    setButtonVariant(cropAgain, ButtonVariant::Outlined);
    // Called without a test, like `toggle`, `settle`, `settleWithNewColor` and `reopen`, so the
    // owner must set all five. `setSymbol` alone may be empty, which removes the symbol buttons.
    connect(cropAgain, &QPushButton::clicked, this, [this] { m_actions.cropAgain(); });
    under->addWidget(cropAgain);
    // The key explains the frame colour, so it is left out when no frame was drawn, even if rows
    // are open.
    if (!marks.isEmpty()) {
        auto *key = new QLabel(m_photoSide);
        key->setObjectName(u"legendNeedsCheckKey"_s);
        key->setTextFormat(Qt::RichText);
        key->setText(u"<span style=\"color:%1\">▭</span> %2"_s.arg(kit.issue.name(),
                                                                   l10n.legendScanNeedsCheck()));
        setTextRole(key, TextRole::BodySmall);
        under->addWidget(key);
    }
    under->addStretch(1);
    side->addLayout(under);
    if (review.openCount() > 0) {
        auto *notAdded = new QLabel(l10n.legendScanNotAddedCount(review.openCount()), m_photoSide);
        notAdded->setObjectName(u"legendNotAdded"_s);
        notAdded->setWordWrap(true);
        setTextRole(notAdded, TextRole::BodySmall);
        setTone(notAdded, Tone::Muted);
        side->addWidget(notAdded);
    }
    m_split->addWidget(m_photoSide);
    auto *divider = new QFrame(this);
    divider->setObjectName(u"divider"_s);
    divider->setFrameShape(QFrame::VLine);
    m_split->addWidget(divider);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"legendRows"_s);
    // the rows take the focus from Tab, not the area around them
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Must be set before any row is built: buildOpenRow() and buildSettledRow() use m_list as the
    // parent of what they make.
    m_list = new QWidget(scroll);
    auto *column = new QVBoxLayout(m_list);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);

    const QList<LegendReviewRow> toCheck = review.toCheck();
    if (!toCheck.isEmpty()) {
        const int open = review.openCount();
        // The number changes its meaning. While rows are open it counts those, in the issue
        // colour; once none is left it counts the whole group. Five rows with two open show 2, and
        // after both are settled they show 5.
        QLabel *heading =
            open == 0
                ? legendHeading(l10n.legendScanChecked() + u" · "_s
                                    + QString::number(toCheck.size()),
                                QColor(),
                                m_list)
                : legendHeading(l10n.legendScanCheckThese() + u" · "_s + QString::number(open),
                                kit.issue,
                                m_list);
        heading->setObjectName(u"legendToCheckHeading"_s);
        column->addWidget(heading);
        // A settled row stays in this group and keeps its place, with a button to change the pick,
        // instead of moving to another group.
        for (const LegendReviewRow &row : toCheck)
            column->addWidget(row.isOpen() ? buildOpenRow(row) : buildSettledRow(row));
        column->addSpacing(8);
    }

    const QList<LegendReviewRow> ready = review.ready();
    if (!ready.isEmpty()) {
        // The heading tells how many will be taken, not how many are listed: 12 ready rows with 2
        // unticked show 10.
        const auto ticked =
            std::count_if(ready.begin(), ready.end(), [](const auto &row) { return row.ticked; });
        QLabel *heading = legendHeading(
            l10n.legendScanReadyToAdd() + u" · "_s + QString::number(ticked), QColor(), m_list);
        heading->setObjectName(u"legendReadyHeading"_s);
        column->addWidget(heading);
        m_ready = new QGridLayout;
        m_ready->setHorizontalSpacing(12);
        m_ready->setVerticalSpacing(2);
        for (const LegendReviewRow &row : ready) {
            const int index = row.index;
            // The rows come from a list local to build(), so the callbacks hold a copy of the row
            // or its index and no reference. With no setSymbol action the function stays empty and
            // ReadyRow makes no button.
            std::function<void()> symbolSheet;
            if (m_actions.setSymbol)
                symbolSheet = [this, row] { openSymbol(row); };
            m_readyRows.append(new ReadyRow(
                row, [this, index] { m_actions.toggle(index); }, std::move(symbolSheet), m_list));
        }
        column->addLayout(m_ready);
        // The width is not known yet, so the rows start in one column and resizeEvent() sets the
        // real number. m_columns is 0 at this point, which lets the call through; without it the
        // rows would have a parent but no place in the grid.
        layoutReady(1);
        // The notes stand below the grid because a ready row has a fixed height of 30 px. Each
        // names the code used and the text read, for example 310 for a read "3l0", so a row with
        // no read text gets none.
        for (const LegendReviewRow &row : ready) {
            if (row.row.mark != LegendRowMark::Corrected || !row.row.read)
                continue;
            auto *note =
                new QLabel(l10n.legendScanCorrectedCode(codeText(row), *row.row.read), m_list);
            note->setObjectName(u"legendCorrectedNote%1"_s.arg(row.index));
            note->setWordWrap(true);
            setTextRole(note, TextRole::BodySmall);
            QPalette colors = note->palette();
            colors.setColor(QPalette::WindowText, kit.issue);
            note->setPalette(colors);
            column->addWidget(note);
        }
        column->addSpacing(8);
    }

    const QList<LegendReviewRow> inKit = review.alreadyInKit();
    if (!inKit.isEmpty()) {
        QLabel *heading =
            legendHeading(l10n.legendScanAlreadyInKit() + u" · "_s + QString::number(inKit.size()),
                          QColor(),
                          m_list);
        heading->setObjectName(u"legendInKitHeading"_s);
        column->addWidget(heading);
        auto *pills = new QWidget(m_list);
        auto *flow = new FlowLayout(8, 6, pills);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const LegendReviewRow &row : inKit) {
            auto *pill = new QFrame(pills);
            setSurface(pill, u"legendPill"_s);
            auto *line = new QHBoxLayout(pill);
            line->setContentsMargins(8, 3, 10, 3);
            line->setSpacing(6);
            // As in ReadyRow, rows in this group must carry a listed colour. codeText() and
            // nameText() would cope without one, this line would not.
            line->addWidget(new KitSymbolSwatch(*row.color, row.symbol(), 12, pill));
            QString label = codeText(row);
            if (const auto name = nameText(row); name && !name->isEmpty())
                label += u" "_s + *name;
            auto *textLabel = new QLabel(label, pill);
            setTextRole(textLabel, TextRole::BodySmall);
            setTone(textLabel, Tone::Muted);
            line->addWidget(textLabel);
            flow->addWidget(pill);
        }
        column->addWidget(pills);
    }
    // Takes up the spare height, so that a short list stays at the top instead of spreading its
    // rows over the area.
    column->addStretch(1);
    scroll->setWidget(m_list);
    m_split->addWidget(scroll, 1);
}

// Offers one of two ways on. A row whose code is in no list leads to the custom colour sheet; for
// the others there is a chip for each candidate and a button that opens the row sheet. The buttons
// act on the row's index or on a copy of the row.
QWidget *DesktopLegendCheck::buildOpenRow(const LegendReviewRow &row)
{
    const AppLocalizations &l10n = currentLocalizations();
    const auto &kit = ProjectColorsPalette::current();
    auto *box = new QWidget(m_list);
    box->setObjectName(u"legendOpenRow%1"_s.arg(row.index));
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);
    if (row.row.box.width() > 0 && row.row.box.height() > 0) {
        auto *cut = new LegendPicturePart(
            m_picture, row.row.box, PictureFit::Cover, Qt::AlignRight | Qt::AlignVCenter, box);
        cut->setFixedSize(112, 32);
        line->addWidget(cut, 0, Qt::AlignTop);
    }
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    const auto mark = row.row.mark;
    // A row with no mark counts as unlisted too. With any other mark the text read, or its
    // absence, decides the sentence, and the candidates decide the buttons.
    const bool unlisted =
        !mark || *mark == LegendRowMark::Corrected || *mark == LegendRowMark::Unknown;
    QString sentence;
    if (unlisted) {
        // Prefers the row's code over the raw text read. With neither, the sentence is built
        // around an empty code.
        const QString code = row.row.code.value_or(row.row.read.value_or(QString()));
        sentence = legendBoldPart(l10n.legendScanCodeNotInLists(code), code, kit.text);
    } else if (!row.row.read) {
        // The index counts from 0 and the text from 1, so index 4 is shown as row 5. It is escaped
        // because the label below is rich text.
        sentence = l10n.legendScanRowNotRead(row.index + 1).toHtmlEscaped();
    } else {
        sentence = legendBoldPart(
            l10n.legendScanRowReads(row.index + 1, *row.row.read), *row.row.read, kit.text);
    }
    auto *text = new QLabel(sentence, box);
    text->setObjectName(u"legendOpenRowText"_s);
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    setTextRole(text, TextRole::BodyMedium);
    column->addWidget(text);
    auto *buttons = new QWidget(box);
    auto *flow = new FlowLayout(8, 6, buttons);
    flow->setContentsMargins(0, 0, 0, 0);
    // The click handlers run long after `row`, a reference into a list of build(), has gone, so
    // they capture this copy.
    const LegendReviewRow shown = row;
    if (unlisted) {
        auto *custom = new QPushButton(l10n.legendScanAddAsCustom(), buttons);
        custom->setObjectName(u"legendAddAsCustom"_s);
        setButtonVariant(custom, ButtonVariant::Outlined);
        connect(custom, &QPushButton::clicked, this, [this, shown] {
            openCustomColor(shown, std::nullopt);
        });
        flow->addWidget(custom);
    } else {
        // A candidate that the review does not find still gets a chip, with its bare code and no
        // colour dot. The click sends the candidate itself and not the label, which may have the
        // name added.
        for (const QString &candidate : row.row.candidates) {
            const auto found = m_review->colorOfTyped(candidate);
            QString label = candidate;
            if (found && found->colorName && !found->colorName->isEmpty())
                label += u"  "_s + *found->colorName;
            auto *chip = new QPushButton(label, buttons);
            chip->setObjectName(u"legendCandidate_"_s + candidate);
            setButtonVariant(chip, ButtonVariant::Outlined);
            if (found) {
                // A new QImage holds undefined pixels, so it is cleared to transparent before the
                // swatch is painted; otherwise the corners around the dot could show noise.
                chip->setIcon(QIcon(QPixmap::fromImage([&] {
                    QImage dot(24, 24, QImage::Format_ARGB32_Premultiplied);
                    dot.fill(Qt::transparent);
                    QPainter painter(&dot);
                    paintColorSwatch(painter, QRectF(0, 0, 24, 24), *found);
                    return dot;
                }())));
            }
            const int index = row.index;
            connect(chip, &QPushButton::clicked, this, [this, index, candidate] {
                m_actions.settle(index, candidate);
            });
            flow->addWidget(chip);
        }
        // Without candidates this is the row's one button, so it is outlined and asks for a code.
        // Next to chips it is the lesser choice and becomes an accent button.
        QPushButton *other = row.row.candidates.isEmpty()
                                 ? new QPushButton(l10n.legendScanTypeCode(), buttons)
                                 : legendAccentButton(l10n.legendScanOther() + u"…"_s, buttons);
        other->setObjectName(u"legendOther"_s);
        if (row.row.candidates.isEmpty())
            setButtonVariant(other, ButtonVariant::Outlined);
        connect(other, &QPushButton::clicked, this, [this, shown] { openRow(shown); });
        flow->addWidget(other);
    }
    column->addWidget(buttons);
    line->addLayout(column, 1);
    return box;
}

// Shows the outcome of a row to check. The tick comes from willBeAdded(), not from the fact that
// it is settled, and a colour already in the kit has its code dimmed. Change asks the scan to
// reopen the row.
QWidget *DesktopLegendCheck::buildSettledRow(const LegendReviewRow &row)
{
    const AppLocalizations &l10n = currentLocalizations();
    auto *box = new QWidget(m_list);
    box->setObjectName(u"legendSettledRow%1"_s.arg(row.index));
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(8);
    line->addWidget(new Tick(row.willBeAdded(), box));
    line->addWidget(new KitSymbolSwatch(row.swatch(), row.symbol(), 20, box));
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(colorText(codeText(row), nameText(row), row.inKit, box));
    // The kit is tested first, so a row in the kit says so even when it also has a new colour.
    // After that, a listed colour reads as picked and a new one as custom.
    const QString sentence = row.inKit       ? l10n.legendScanRowInKit(row.index + 1)
                             : !row.newColor ? l10n.legendScanRowPicked(row.index + 1)
                                             : l10n.legendScanRowCustom(row.index + 1);
    auto *said = new QLabel(sentence, box);
    setTextRole(said, TextRole::BodySmall);
    setTone(said, Tone::Muted);
    column->addWidget(said);
    line->addLayout(column, 1);
    QPushButton *change = legendAccentButton(l10n.legendScanChange(), box);
    change->setObjectName(u"legendChange"_s);
    const int index = row.index;
    connect(change, &QPushButton::clicked, this, [this, index] { m_actions.reopen(index); });
    line->addWidget(change);
    return box;
}

// Does nothing without ready rows or when the number of columns stays the same, which spares the
// grid during a drag of the window edge.
void DesktopLegendCheck::layoutReady(int columns)
{
    if (!m_ready || columns == m_columns)
        return;
    m_columns = columns;
    // Takes the rows out of the grid without deleting them; they stay children of m_list and are
    // put back below.
    for (QWidget *row : m_readyRows)
        m_ready->removeWidget(row);
    for (qsizetype i = 0; i < m_readyRows.size(); ++i)
        m_ready->addWidget(
            m_readyRows[i], static_cast<int>(i / columns), static_cast<int>(i % columns));
    // Columns no longer in use must go back to a stretch of 0. After a change from 4 to 2, the
    // empty ones would otherwise still claim half the width. The bound 4 matches the upper limit
    // in readyColumnsFor().
    for (int c = 0; c < 4; ++c)
        m_ready->setColumnStretch(c, c < columns ? 1 : 0);
}

void DesktopLegendCheck::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= kSideBySideWidth;
    // the first size places the photo too: each pick builds a new check at the dialog's width
    if (wide != m_sideBySide || !m_placed) {
        m_placed = true;
        m_sideBySide = wide;
        m_split->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // A fixed size sets both minimum and maximum, so each direction has to lift the limits the
        // other one left: the 240 px height when going wide, the 380 px width when stacking.
        if (wide) {
            m_photoSide->setFixedWidth(380);
            m_photoSide->setMinimumHeight(0);
            m_photoSide->setMaximumHeight(QWIDGETSIZE_MAX);
        } else {
            m_photoSide->setMinimumWidth(0);
            m_photoSide->setMaximumWidth(QWIDGETSIZE_MAX);
            m_photoSide->setFixedHeight(240);
        }
    }
    // 381 is the photo side plus 1 px of divider, and 40 the left and right margins of the list.
    // At 1040 px this leaves 619, so 3 columns; at 760 it leaves 339, so 1; stacked at 759 it
    // leaves 719, so 3 again.
    const int listWidth = (wide ? width() - 381 : width()) - 40;
    layoutReady(readyColumnsFor(listWidth));
}

namespace {

// Matches the names given by ReadyRow, buildOpenRow() and buildSettledRow(); the second group is
// the row index. The digits and the anchors keep out names such as legendOpenRowText.
const QRegularExpression &legendRowName()
{
    static const QRegularExpression name(u"^legend(Open|Settled|Ready)Row(\\d+)$"_s);
    return name;
}

} // namespace

// `step` may be null, as before the first step exists. A focus on the step widget itself also
// gives none, because a widget is not its own ancestor.
std::optional<LegendCheckFocus> DesktopLegendCheck::focusIn(const QWidget *step)
{
    const QWidget *focus = QApplication::focusWidget();
    if (!step || !focus || !step->isAncestorOf(focus))
        return std::nullopt;
    LegendCheckFocus kept{std::nullopt, focus->objectName()};
    // Climbs from the control to the row around it. It starts at the control itself, since a ready
    // row can hold the focus. For a control outside the rows, such as legendCropAgain, the row
    // stays empty and the name alone is kept.
    for (const QWidget *w = focus; w && w != step; w = w->parentWidget()) {
        const QRegularExpressionMatch row = legendRowName().match(w->objectName());
        if (row.hasMatch()) {
            kept.row = row.captured(2).toInt();
            break;
        }
    }
    return kept;
}

// Compares the index and not the kind of row: after a pick, legendOpenRow3 has become
// legendSettledRow3 and is still the row to return to. Without a row, the whole step is searched
// for the control.
void DesktopLegendCheck::restoreFocus(const LegendCheckFocus &focus)
{
    QWidget *row = nullptr;
    if (focus.row) {
        for (QWidget *w : findChildren<QWidget *>()) {
            const QRegularExpressionMatch name = legendRowName().match(w->objectName());
            if (name.hasMatch() && name.captured(2).toInt() == *focus.row) {
                row = w;
                break;
            }
        }
    }
    QWidget *scope = row ? row : this;
    QWidget *target = nullptr;
    if (!focus.control.isEmpty()) {
        // Visibility is asked relative to this step, so the answer holds even if something further
        // out is hidden.
        for (QWidget *w : scope->findChildren<QWidget *>(focus.control)) {
            if (w->isVisibleTo(this) && w->isEnabled())
                target = w;
        }
        // findChildren() does not return the widget it starts from, so a ready row that had the
        // focus itself needs this test.
        if (scope->objectName() == focus.control)
            target = scope;
    }
    // The control can be gone, for example a candidate chip once its row is settled. Then the row
    // takes the focus if Tab reaches it, otherwise its first usable control does, which in a
    // settled row is the Change button.
    if (!target && row) {
        if (row->focusPolicy() & Qt::TabFocus) {
            target = row;
        } else {
            for (QWidget *w : row->findChildren<QWidget *>()) {
                if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled()) {
                    target = w;
                    break;
                }
            }
        }
    }
    if (!target)
        return;
    target->setFocus(Qt::OtherFocusReason);
    // Finds the scroll area around the target, if there is one, and brings the control into view.
    // Controls on the photo side have none and need no scrolling.
    for (QWidget *w = target->parentWidget(); w && w != this; w = w->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            scroll->ensureWidgetVisible(target);
            break;
        }
    }
}

int DesktopLegendCheck::rowsScroll() const
{
    const auto *rows = findChild<QScrollArea *>(u"legendRows"_s);
    return rows ? rows->verticalScrollBar()->value() : 0;
}

void DesktopLegendCheck::restoreRowsScroll(int value)
{
    auto *rows = findChild<QScrollArea *>(u"legendRows"_s);
    if (!rows)
        return;
    // the new rows are laid out first, or the range would still be the empty one
    if (layout())
        layout()->activate();
    // The outer layout gives the scroll area its size, and the inner one then lays out the rows
    // within it, so they are activated in this order.
    if (rows->widget() && rows->widget()->layout())
        rows->widget()->layout()->activate();
    QScrollBar *bar = rows->verticalScrollBar();
    // The new list can be shorter than the old one: a saved 400 with a maximum of 250 ends at 250.
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
}

void DesktopLegendCheck::openRow(const LegendReviewRow &row)
{
    // The check can be replaced while the sheet is open; the guarded pointer then turns null and
    // the choice is dropped.
    const QPointer<DesktopLegendCheck> self(this);
    LegendReviewRow shown = row;
    auto *sheet =
        new LegendRowSheet(m_picture, row, m_review, [self, shown](const LegendRowChoice &choice) {
            if (!self)
                return;
            // Asking for a custom colour does not settle the row yet. It opens the second sheet
            // with the code typed in the first; the other choices go to apply().
            if (const auto *ask = std::get_if<LegendRowAskCustom>(&choice))
                self->openCustomColor(shown, ask->code);
            else
                self->apply(shown, choice);
        });
    openLegendRowDialog(this, u"Legend Row"_s, sheet);
}

void DesktopLegendCheck::openCustomColor(const LegendReviewRow &row, std::optional<QString> code)
{
    const QPointer<DesktopLegendCheck> self(this);
    // Starts from the code passed in, then the row's code, then the text read, then nothing. A
    // typed "B99" thus wins over a read "899".
    const QString start = code.value_or(row.row.code.value_or(row.row.read.value_or(QString())));
    LegendReviewRow shown = row;
    auto *sheet = new LegendCustomColorSheet(
        m_picture, row, m_review, start, m_locale, [self, shown](const LegendRowChoice &choice) {
            if (self)
                self->apply(shown, choice);
        });
    openLegendRowDialog(this, u"Legend Custom Color"_s, sheet);
}

void DesktopLegendCheck::openSymbol(const LegendReviewRow &row)
{
    // the action, not this step: a theme change while the sheet is open builds the step again
    const auto setSymbol = m_actions.setSymbol;
    const int index = row.index;
    // Tested again inside, because openSymbol() is public and can be called while the action is
    // not set.
    auto *sheet = new LegendSymbolSheet(m_picture, row, [setSymbol, index](const QString &symbol) {
        if (setSymbol)
            setSymbol(index, symbol);
    });
    openLegendRowDialog(this, u"Legend Symbol"_s, sheet);
}

// Turns a sheet's choice into one action. Leaving a row out uses the same action as the Change
// button. A request for a custom colour matches no branch and does nothing here; openRow() handles
// it earlier.
void DesktopLegendCheck::apply(const LegendReviewRow &row, const LegendRowChoice &choice)
{
    if (const auto *use = std::get_if<LegendRowUseCode>(&choice))
        m_actions.settle(row.index, use->code);
    else if (const auto *color = std::get_if<LegendRowUseNewColor>(&choice))
        m_actions.settleWithNewColor(row.index, color->color);
    else if (std::holds_alternative<LegendRowLeaveOut>(choice))
        m_actions.reopen(row.index);
}

} // namespace dazz
