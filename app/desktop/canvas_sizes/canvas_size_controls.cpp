/*
 * Builds the controls for choosing a canvas size: radio rows, chips, a segmented switch, framed
 * pictures, the use button and a dialog for a size typed by hand. The radios, pictures and use
 * button take the pick from the controller, and their texts are filled in by separate render
 * calls, which have to be repeated when the pick or the language changes. The dialog works apart
 * from the controller: its form checks both sides against the unit's range, emits the size, and
 * the waiting coroutine returns it or nothing.
 */
#include "desktop/canvas_sizes/canvas_size_controls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "desktop/canvas_sizes/canvas_pane_surface.h"
#include "l10n/app_localizations.h"
#include "models/labels/formatting_helpers.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "services/canvas_sizes/canvas_sizes_controller.h"
#include "styles/style_properties.h"
#include "widgets/wrapped_text.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kRadioHeight = 48;
constexpr int kRing = 20;
constexpr int kDot = 10;
constexpr int kFrame = 2;
constexpr int kSizeControlCorner = 10;
constexpr int kFieldLength = 6;

QString unitWord(const AppLocalizations &texts, SizeMeasureUnit unit)
{
    return unit == SizeMeasureUnit::Inch ? texts.unitInch() : texts.unitCm();
}

} // namespace

QString canvasSizeLabel(const AppLocalizations &texts, const CanvasSize &size)
{
    return size.dimensions() + u' ' + unitWord(texts, size.unit());
}

// The digits are grouped by the locale of the texts, not by the system's, so the number matches
// the sentence around it.
QString canvasDrillCountText(const AppLocalizations &texts, long long cells)
{
    const QLocale locale(texts.localeName());
    return texts.canvasSizesDrillCount(locale.toString(roundedDrillCount(cells)));
}

// Both limits are inclusive and are stated in the given unit. The form's check and its error
// message both read them here, so they can't disagree.
std::pair<double, double> otherSizeRange(SizeMeasureUnit unit)
{
    return unit == SizeMeasureUnit::Inch ? std::pair{0.5, 80.0} : std::pair{1.0, 200.0};
}

// Accepts a comma or a point as the decimal mark: " 12,5 " becomes 12.5. A text with both, such as
// "1,234.5", turns into "1.234.5" and fails to parse. Empty text gives no value either.
std::optional<double> readOtherSizeSide(const QString &text, SizeMeasureUnit unit)
{
    QString cleaned = text.trimmed();
    cleaned.replace(u',', u'.');
    bool ok = false;
    const double value = cleaned.toDouble(&ok);
    const auto [low, high] = otherSizeRange(unit);
    // Written as a negated range test so that NaN, for which every comparison is false, is refused
    // too. In inches 0.5 and 80 pass, while 0.4 and 80.5 don't.
    if (!ok || !(value >= low && value <= high))
        return std::nullopt;
    return value;
}

CanvasSizeRadio::CanvasSizeRadio(CanvasSizesController &controller,
                                 CanvasSize size,
                                 CanvasSizesColors colors,
                                 QWidget *parent)
    : QAbstractButton(parent)
    , m_controller(controller)
    , m_size(size)
    , m_colors(colors)
{
    setCheckable(true);
    // Qt doesn't keep the rows exclusive; the controller's picked size decides which one is
    // checked.
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(kRadioHeight);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A checkable button has already toggled itself when clicked arrives, so clicking the picked
    // row would leave it unchecked. Reading the pick back after pick() restores the true state,
    // also if the controller kept another size.
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_controller.pick(m_size);
        setChecked(m_controller.picked() == m_size);
    });
}

// Fills the texts that heightForWidth and paintEvent measure, so it has to run before the row can
// show anything. The cell count is multiplied as long long to keep large grids from overflowing.
void CanvasSizeRadio::render(const AppLocalizations &texts)
{
    m_label = canvasSizeLabel(texts, m_size);
    m_kitMark = m_controller.kitSize() == m_size ? texts.canvasSizesYourKit() : QString();
    const GridSize grid = m_controller.gridSizeFor(m_size);
    m_count = canvasDrillCountText(texts, static_cast<long long>(grid.columns) * grid.rows);
    setChecked(m_controller.picked() == m_size);
    setAccessibleName(m_label + u", "_s + m_count);
    fitHeight(); // a longer text may need another line
    update();
}

namespace {

// A font sized in pixels reports a point size of -1, so the mark is scaled in whichever unit the
// base font uses. 10 points become 8.8, and 13 pixels become 11 after rounding. The floor of 1 is
// there because Qt refuses a pixel size of zero.
QFont radioMarkFont(const QFont &base)
{
    QFont mark = base;
    mark.setWeight(QFont::DemiBold);
    if (base.pointSizeF() > 0)
        mark.setPointSizeF(base.pointSizeF() * 0.88);
    else
        mark.setPixelSize(std::max(1, qRound(base.pixelSize() * 0.88)));
    return mark;
}

QFont radioBoldFont(const QFont &base)
{
    QFont bold = base;
    bold.setBold(true);
    return bold;
}

// The rectangle `text` takes wrapped at `width`; one line while it fits.
QRect radioWrappedRect(const QFontMetrics &metrics, int width, const QString &text)
{
    return wrappedTextRect(metrics, std::max(1, width), text);
}

} // namespace

// Includes the minimum height set by fitHeight, so the hint never falls below what the wrapped
// texts need.
QSize CanvasSizeRadio::sizeHint() const
{
    return {200, std::max({kRadioHeight, fontMetrics().height() * 2 + 12, minimumHeight()})};
}

void CanvasSizeRadio::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    fitHeight();
}

// Nested box layouts do not ask a row for its height at its width: it asks for it itself.
void CanvasSizeRadio::fitHeight()
{
    const int needed = heightForWidth(width());
    // Changing the minimum height can make the layout resize the row, which calls fitHeight again.
    // The comparison ends that cycle, because the needed height depends on the width and not on
    // the current height. The minimum can also shrink again when the row gets wider.
    if (needed != minimumHeight()) {
        setMinimumHeight(needed);
        updateGeometry();
    }
}

// The size and its mark on one line while both fit, the mark under it otherwise; the drill
// count wraps below them: a narrow row keeps its whole text.
int CanvasSizeRadio::heightForWidth(int width) const
{
    const int room = width - kTextLeft;
    const QFontMetrics bold(radioBoldFont(font()));
    int lines = radioWrappedRect(bold, room, m_label).height();
    if (!m_kitMark.isEmpty()) {
        const QFontMetrics mark(radioMarkFont(font()));
        // The gap is two spaces measured in the bold font. With a room of 200, a label and gap of
        // 90 and a mark of 100 share the line; a mark of 120 makes 210 and goes below. paintEvent
        // repeats this test and must stay in step, or the text outgrows the height reserved here.
        if (bold.horizontalAdvance(m_label + u"  "_s) + mark.horizontalAdvance(m_kitMark) > room)
            lines += radioWrappedRect(mark, room, m_kitMark).height();
    }
    lines += 2 + radioWrappedRect(fontMetrics(), room, m_count).height();
    // Adds 12 pixels of padding to the text block. With a font height of 16, a label of 20, a mark
    // of 16 and a count of 16 make 54 with the gap of 2, so the row needs 66; a short row stays at
    // 48.
    return std::max({kRadioHeight, fontMetrics().height() * 2 + 12, lines + 12});
}

void CanvasSizeRadio::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double middle = height() / 2.0;
    const QColor ring = isChecked() ? m_colors.palette.accent : m_colors.ring();
    painter.setPen(QPen(ring, 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the outline, so the ellipse is inset by 1 on each side and
    // the stroke spans exactly kRing, from x 1 to 21. The dot below spans 6 to 16 and shares its
    // centre at 11.
    painter.drawEllipse(QRectF(1 + 1, middle - kRing / 2.0 + 1, kRing - 2, kRing - 2));
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colors.palette.accent);
        painter.drawEllipse(QRectF(1 + (kRing - kDot) / 2.0, middle - kDot / 2.0, kDot, kDot));
    }
    const int room = width() - kTextLeft;
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const QFont bold = radioBoldFont(font());
    const QFont mark = radioMarkFont(font());
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics markMetrics(mark);
    const QRect label = radioWrappedRect(boldMetrics, room, m_label);
    const int labelWidth = boldMetrics.horizontalAdvance(m_label + u"  "_s);
    // A mark beside the label implies that the label fits on one line, so the first line's
    // baseline is the right place for it.
    const bool markBeside =
        m_kitMark.isEmpty() || labelWidth + markMetrics.horizontalAdvance(m_kitMark) <= room;
    const QRect markRect =
        m_kitMark.isEmpty() ? QRect() : radioWrappedRect(markMetrics, room, m_kitMark);
    const QRect count = radioWrappedRect(fontMetrics(), room, m_count);
    const int total = label.height() + (markBeside ? 0 : markRect.height()) + 2 + count.height();
    // Centres the text block: 54 pixels of text in a height of 66 start at 6. If the row is
    // briefly shorter than its text, the block starts at the top and loses its end rather than its
    // first line.
    const int top = std::max(0, (height() - total) / 2);
    int below = top + label.height();

    painter.setFont(bold);
    painter.setPen(m_colors.palette.text);
    painter.drawText(QRect(kTextLeft, top, room, label.height()), flags, m_label);
    if (!m_kitMark.isEmpty()) {
        painter.setFont(mark);
        painter.setPen(m_colors.kitMark());
        if (markBeside) {
            // on the size's baseline
            painter.drawText(QPoint(kTextLeft + labelWidth, top + boldMetrics.ascent()), m_kitMark);
        } else {
            painter.drawText(QRect(kTextLeft, below, room, markRect.height()), flags, m_kitMark);
            below += markRect.height();
        }
    }
    // The count was measured with the widget's own font, so that font has to be set again after
    // the bold and mark fonts.
    painter.setFont(font());
    painter.setPen(m_colors.palette.secondaryText);
    painter.drawText(QRect(kTextLeft, below + 2, room, count.height()), flags, m_count);
}

QPushButton *canvasSizeChip(const QString &label, bool selected, QWidget *parent)
{
    auto *chip = new QPushButton(label, parent);
    chip->setProperty("canvasPart", u"chip"_s);
    // a property, not :checked, so that the bold label's width counts in the size hint
    chip->setProperty("selected", selected);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setAccessibleName(label);
    return chip;
}

CanvasSizesSegmented::CanvasSizesSegmented(int count,
                                           std::function<void(int index)> changed,
                                           QWidget *parent)
    : QFrame(parent)
{
    setProperty("canvasPart", u"segments"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    for (int i = 0; i < count; ++i) {
        auto *segment = new QPushButton(this);
        segment->setProperty("canvasPart", u"segment"_s);
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        // Each button toggles itself before this runs. The callback comes first, then the loop
        // only takes checks away: segment i keeps the state it has by then and the others are
        // cleared, so at most one stays checked.
        connect(segment, &QPushButton::clicked, this, [this, i, changed] {
            changed(i);
            for (int j = 0; j < m_segments.size(); ++j)
                m_segments.at(j)->setChecked(m_segments.at(j)->isChecked() && j == i);
        });
        row->addWidget(segment);
        m_segments.append(segment);
    }
}

// Labels missing from a short list become empty texts, and a selected index outside the segments
// leaves them all unchecked. The minimum width is taken after the text is set, since the size hint
// depends on it.
void CanvasSizesSegmented::render(const QStringList &labels, int selected)
{
    for (int i = 0; i < m_segments.size(); ++i) {
        m_segments.at(i)->setText(labels.value(i));
        m_segments.at(i)->setAccessibleName(labels.value(i));
        m_segments.at(i)->setChecked(i == selected);
        // a narrow row moves the switch, not cuts its label
        m_segments.at(i)->setMinimumWidth(m_segments.at(i)->sizeHint().width());
    }
}

// The action is kept in m_open for the keyboard and copied to the surface for taps. The surface
// must get m_open, since the parameter has been moved from, so m_open has to be declared before
// m_surface.
CanvasSizePicture::CanvasSizePicture(CanvasSizesController &controller,
                                     ViewGlide &glide,
                                     CanvasSize size,
                                     QColor highlight,
                                     std::function<void()> open,
                                     QWidget *parent)
    : QFrame(parent)
    , m_controller(controller)
    , m_size(size)
    , m_highlight(std::move(highlight))
    , m_open(std::move(open))
    , m_surface(new CanvasPaneSurface(controller, glide, size, m_open, this))
{
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    // The surface covers everything inside the margins, so these two pixels are the room left for
    // the frame that paintEvent draws.
    layout->setContentsMargins(kFrame, kFrame, kFrame, kFrame);
    layout->addWidget(m_surface);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CanvasSizePicture::render(const AppLocalizations &texts)
{
    const QString label = canvasSizeLabel(texts, m_size);
    setAccessibleName(texts.canvasSizesPictureLabel(label));
    setAccessibleDescription(texts.canvasSizesOpenCloseup(label));
    update();
}

// Reads the pick while painting, so a changed pick shows only after an update, which render
// requests. A picture that is both picked and focused gets the dashes over the highlight, keeping
// both visible.
void CanvasSizePicture::paintEvent(QPaintEvent *)
{
    const bool picked = m_controller.picked() == m_size;
    if (!picked && !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (picked) {
        painter.setPen(QPen(m_highlight, kFrame));
        painter.drawRoundedRect(frame, kSizeControlCorner, kSizeControlCorner);
    }
    if (hasFocus()) {
        QPen dashes(palette().color(QPalette::WindowText), kFrame, Qt::DashLine);
        painter.setPen(dashes);
        painter.drawRoundedRect(frame, kSizeControlCorner, kSizeControlCorner);
    }
}

void CanvasSizePicture::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Ignoring auto-repeat makes a held key open the close-up once. Repeats, other keys and
    // presses without an open action go on to the base class.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
        && !event->isAutoRepeat() && m_open) {
        m_open();
        return;
    }
    QFrame::keyPressEvent(event);
}

QPushButton *canvasSizeUseButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(u"canvasSizeUseButton"_s);
    button->setProperty("canvasPart", u"use"_s);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The button is disabled while the picked size is already the kit's size, as using it would change
// nothing.
void renderCanvasSizeUseButton(QPushButton &button,
                               const CanvasSizesController &controller,
                               const AppLocalizations &texts)
{
    button.setText(texts.canvasSizesUseSize(canvasSizeLabel(texts, controller.picked())));
    button.setEnabled(controller.kitSize() != controller.picked());
}

OtherCanvasSizeForm::OtherCanvasSizeForm(SizeMeasureUnit unit,
                                         const AppLocalizations &texts,
                                         QWidget *parent)
    : QFrame(parent)
    , m_unit(unit)
    , m_texts(texts)
    , m_width(new QLineEdit(this))
    , m_height(new QLineEdit(this))
    , m_widthError(new QLabel(this))
    , m_heightError(new QLabel(this))
{
    setObjectName(u"otherSizeForm"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(8);
    auto *title = new QLabel(texts.canvasSizesOtherTitle(), this);
    setTextRole(title, TextRole::TitleMedium);
    column->addWidget(title);
    // The pattern allows an empty field, because QLineEdit emits returnPressed only for acceptable
    // input and Return must still lead on from a blank one. It also lets through texts such as
    // "1..2", which readOtherSizeSide rejects later.
    const auto *validator =
        new QRegularExpressionValidator(QRegularExpression(u"[0-9.,]{0,6}"_s), this);
    const QString unitText = unitWord(texts, unit);
    for (const auto &[field, error, name, label] :
         {std::tuple{m_width, m_widthError, u"otherWidthEdit"_s, texts.width()},
          std::tuple{m_height, m_heightError, u"otherHeightEdit"_s, texts.height()}}) {
        auto *caption = new QLabel(label + u" (" + unitText + u')', this);
        column->addWidget(caption);
        field->setObjectName(name);
        field->setMaxLength(kFieldLength);
        field->setValidator(validator);
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        field->setAccessibleName(label);
        column->addWidget(field);
        error->setObjectName(name + u"Error");
        error->setWordWrap(true);
        setTone(error, Tone::Error);
        error->hide();
        column->addWidget(error);
        // Connected from the start, but showErrors keeps the messages hidden until a first failed
        // attempt.
        connect(field, &QLineEdit::textChanged, this, &OtherCanvasSizeForm::showErrors);
    }
    connect(m_width, &QLineEdit::returnPressed, m_height, qOverload<>(&QWidget::setFocus));
    connect(m_height, &QLineEdit::returnPressed, this, &OtherCanvasSizeForm::use);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(texts.cancel(), this);
    cancel->setObjectName(u"otherCancelButton"_s);
    setButtonVariant(cancel, ButtonVariant::Text);
    auto *useButton = new QPushButton(texts.canvasSizesOtherUse(), this);
    useButton->setObjectName(u"otherUseButton"_s);
    useButton->setProperty("canvasPart", u"use"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(useButton);
    column->addSpacing(8);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &OtherCanvasSizeForm::cancelled);
    connect(useButton, &QPushButton::clicked, this, &OtherCanvasSizeForm::use);
    m_width->setFocus();
}

// Emits chosen only when both sides are valid and leaves closing the dialog to the listener. A
// failed attempt sets m_tried for the rest of the form's life, so from then on each edit updates
// the errors.
void OtherCanvasSizeForm::use()
{
    const std::optional<double> width = readOtherSizeSide(m_width->text(), m_unit);
    const std::optional<double> height = readOtherSizeSide(m_height->text(), m_unit);
    if (width && height) {
        Q_EMIT chosen(QSizeF(*width, *height));
        return;
    }
    m_tried = true;
    showErrors();
}

void OtherCanvasSizeForm::showErrors()
{
    const auto [low, high] = otherSizeRange(m_unit);
    const QString message = m_texts.canvasSizesOtherRange(
        formattedDouble(low), formattedDouble(high), unitWord(m_texts, m_unit));
    for (const auto &[field, error] :
         {std::pair{m_width, m_widthError}, std::pair{m_height, m_heightError}}) {
        // Each field is judged alone. In inches, after a failed attempt with a width of 90,
        // shortening it to 9 hides the width's error while a wrong height keeps its own.
        const bool wrong = m_tried && !readOtherSizeSide(field->text(), m_unit);
        error->setText(message);
        error->setVisible(wrong);
    }
}

QCoro::Task<std::optional<QSizeF>>
askOtherCanvasSize(QWidget *from, SizeMeasureUnit unit, const AppLocalizations &texts)
{
    // The widget is needed only to find the overlay layer. Without one no dialog is shown, and the
    // answer is the same empty result as for a caller with no size.
    OverlayLayer *layer = OverlayLayer::nearest(from);
    if (!layer)
        co_return std::nullopt;
    auto *form = new OtherCanvasSizeForm(unit, texts);
    QFrame *frame = overlaySurface(u"otherSizeDialog"_s, u"pageDialog"_s, form);
    OverlayRoute *route = pushDialogOverlay(
        *layer, u"Canvas Size"_s, BarrierRule::Dismiss, frame, QSize(420, 420), kPageDialogInset);
    // The route is the context of both connections, so they end with it, and the guarded pointer
    // keeps a signal from popping a route that is already gone. Choosing pops with the size and
    // cancelling pops without a value, which is how the awaited result tells them apart.
    const QPointer<OverlayRoute> alive(route);
    QObject::connect(form, &OtherCanvasSizeForm::chosen, route, [alive](QSizeF size) {
        if (alive)
            alive->pop(QVariant::fromValue(size));
    });
    QObject::connect(form, &OtherCanvasSizeForm::cancelled, route, [alive] {
        if (alive)
            alive->pop();
    });
    form->findChild<QLineEdit *>(u"otherWidthEdit"_s)->setFocus();
    co_return co_await resultOf<QSizeF>(route);
}

} // namespace dazz
