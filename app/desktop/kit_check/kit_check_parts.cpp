/*
 * Draws the small building blocks of the kit check: pictures, buttons, chips, notes and bars in
 * the colours of KitCheckPalette. The widget classes paint themselves and read the palette at each
 * paint, so a repaint is enough to pick up new colours. The helpers in kitcheck instead write the
 * colours into style sheets and icons when they build a widget, so those widgets keep them until
 * they are restyled or built anew. Remote kit pictures come from the shared cache, which signals
 * when one arrives, while the checked picture is read from its file once.
 */
#include "desktop/kit_check/kit_check_parts.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>

#include "styles/icons.h"
#include "styles/kit_check_palette.h"
#include "styles/style_properties.h"
#include "widgets/photo_image_cache.h"
#include "widgets/photo_thumbnail.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// A photo is large; a thumbnail three times the box is sharp enough and quick to decode.
constexpr int kDecodeScale = 3;

// Fills the box and centres the glyph on it. QRect::center() gives a whole pixel, and the added
// half moves from that pixel's corner to its middle: in a box 41 wide the centre is 20, so a 24 px
// glyph starts at 20 - 12 + 0.5 = 8.5 and leaves 8.5 on both sides.
void paintPlaceholder(QPainter &painter, const QRect &box, int iconSize)
{
    const KitCheckPalette &palette = KitCheckPalette::current();
    painter.fillRect(box, palette.subtleFill);
    // The pixel ratio comes from the device being painted on, so the glyph is rendered for the
    // screen that shows it.
    const QPixmap glyph = iconPixmap(
        u"picture"_s, palette.secondaryText, iconSize, painter.device()->devicePixelRatioF());
    painter.drawPixmap(
        QPointF(box.center().x() - iconSize / 2.0 + 0.5, box.center().y() - iconSize / 2.0 + 0.5),
        glyph);
}

// Room left and right of a bottom-bar label, and above and below its two lines.
constexpr int kPillPadding = 12;
constexpr int kPillLinePadding = 8;

} // namespace

// Keeps only the kit's image URL, which is empty for a kit without a picture; such a cover stays
// on the placeholder.
KitCover::KitCover(
    PhotoImageCache *images, Project kit, int radius, bool fullResolution, QWidget *parent)
    : QWidget(parent)
    , m_images(images)
    , m_url(kit.imageUrl().value_or(QString()))
    , m_radius(radius)
    , m_full(fullResolution)
{
    setObjectName(u"kitCover"_s);
    // A paint that finds no picture yet draws the placeholder, and this signal brings the repaint
    // that replaces it. An empty URL in the signal concerns every cover, so it repaints too. With
    // `this` as the context, the connection ends with the cover.
    if (m_images) {
        connect(m_images, &ImageSource::ready, this, [this](const QString &url) {
            if (url == m_url || url.isEmpty())
                update();
        });
    }
}

// Tells whether paintEvent would fall back to the placeholder. It asks the cache with the same
// size, pixel ratio and fit as paintEvent does, so a change to one request has to be made in the
// other. Any state but Ready counts as a placeholder.
bool KitCover::showsPlaceholder() const
{
    if (m_url.isEmpty() || !m_images)
        return true;
    const qreal ratio = devicePixelRatioF();
    return m_full ? m_images->photoState(m_url, size(), ratio, ImageFit::Cover)
                        != PhotoImageCache::LoadState::Ready
                  : m_images->thumbnailState(m_url, size(), ratio)
                        != PhotoImageCache::LoadState::Ready;
}

void KitCover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Opacity and the rounded clip are set before anything is drawn, so they hold for the picture
    // and the placeholder alike.
    painter.setOpacity(m_opacity);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.setClipPath(clip);
    std::optional<QPixmap> picture;
    if (!m_url.isEmpty() && m_images) {
        picture = m_full ? m_images->photo(m_url, size(), devicePixelRatioF(), ImageFit::Cover)
                         : m_images->pixmap(m_url, size(), devicePixelRatioF());
    }
    // Without a picture the glyph takes half the shorter side, at most 40: a 60 x 48 cover gets
    // 24, a 200 x 120 one gets 40 rather than 60.
    if (picture)
        drawFittedPixmap(painter, QRectF(rect()), *picture, ImageFit::Cover);
    else
        paintPlaceholder(painter, rect(), std::min(40, std::min(width(), height()) / 2));
}

// Decodes the file here, on the calling thread, so that a paint only has to scale a small image. A
// file that can't be read leaves a null image, which paintEvent shows as the glyph.
CheckedPictureThumbnail::CheckedPictureThumbnail(const QString &file, QSize size, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"checkedPicture"_s);
    setFixedSize(size);
    QImageReader reader(file);
    // Turns the picture as its metadata asks. The turn comes after the scaling, so the sizes below
    // are those stored in the file, before any rotation.
    reader.setAutoTransform(true);
    // The limit is in megabytes, and Qt keeps it for the whole process, not for this reader alone.
    // An image that needs more fails to load.
    reader.setAllocationLimit(512);
    const QSize full = reader.size();
    // Scales while decoding, never upwards: for a box 72 wide, a 4000 x 3000 photo is read at 216
    // x 162. The height is at least 1, since a 10000 x 20 strip would otherwise round down to 0.
    // When the size isn't known up front, the picture is read at full size.
    if (full.isValid() && full.width() > 0) {
        const int width = std::min(full.width(), size.width() * kDecodeScale);
        reader.setScaledSize(QSize(width, std::max(1, full.height() * width / full.width())));
    }
    m_picture = reader.read();
}

void CheckedPictureThumbnail::paintEvent(QPaintEvent *)
{
    const KitCheckPalette &palette = KitCheckPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath box;
    // The half pixel inset puts the middle of the 1 px border on pixel centres, so the line stays
    // crisp and inside the widget.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(box, palette.subtleFill);
    if (m_picture.isNull()) {
        const QPixmap glyph =
            iconPixmap(u"picture"_s, palette.secondaryText, 24, devicePixelRatioF());
        painter.drawPixmap(QPointF(width() / 2.0 - 12, height() / 2.0 - 12), glyph);
    } else {
        // The clip is undone before the border is drawn; left on, it would cut off the outer half
        // of the line.
        painter.save();
        painter.setClipPath(box);
        // Shows the whole picture, unlike KitCover, which crops to fill: 216 x 162 in a 72 x 72
        // box becomes 72 x 54, with 9 px of the fill above and below.
        QSizeF shown = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                            shown);
        painter.drawImage(target, m_picture);
        painter.restore();
    }
    painter.setPen(QPen(palette.border, 1));
    painter.drawPath(box);
}

WrappingPillButton::WrappingPillButton(const QString &text, bool filled, QWidget *parent)
    : QPushButton(text, parent)
    , m_filled(filled)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAutoDefault(true); // Enter presses it, as Space does
    QFont shown = font();
    shown.setPixelSize(15);
    shown.setWeight(QFont::Medium);
    setFont(shown);
    // Ignored makes the layout hand out the width without regard to the text's length, so a long
    // label wraps instead of widening its bar. The height then follows from the width through
    // heightForWidth.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Breaks the text into at most two lines for a button of this width. Both the height and the
// painting rest on it, so they agree on the number of lines. The room is at least 1, as the width
// may still be 0 before the first layout.
QStringList WrappingPillButton::linesFor(int width) const
{
    const int room = std::max(1, width - 2 * kPillPadding);
    QTextLayout layout(text(), font());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before textLength() is read, because it decides how much text
        // the line takes.
        line.setLineWidth(room);
        if (lines.size() == 1) {
            // the second line takes the rest, cut where it is still too long
            lines.append(fontMetrics().elidedText(
                text().mid(line.textStart()).trimmed(), Qt::ElideRight, room));
            break;
        }
        lines.append(text().mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QStringList WrappingPillButton::lines() const
{
    return linesFor(width());
}

// Grows with the number of lines but never below kMinHeight: at a line spacing of 18, two lines
// ask for 2 * 18 + 16 = 52. An empty result still counts as one line.
int WrappingPillButton::heightForWidth(int width) const
{
    const int count = std::max<int>(1, static_cast<int>(linesFor(width).size()));
    return std::max(kMinHeight, count * fontMetrics().lineSpacing() + 2 * kPillLinePadding);
}

// The width is that of the text on a single line, while the height is for the width the button has
// now.
QSize WrappingPillButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 2 * kPillPadding, heightForWidth(width())};
}

QSize WrappingPillButton::minimumSizeHint() const
{
    return {0, kMinHeight};
}

void WrappingPillButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // a layout without height-for-width support still gets the second line's height
    const int wanted = heightForWidth(width());
    // Setting the minimum height can cause another resize. The comparison ends that cycle, since
    // the same width gives the same height, and it also lets the button shrink again once the text
    // fits on one line.
    if (minimumHeight() != wanted)
        setMinimumHeight(wanted);
}

// Replaces the base class's painting altogether, so the pressed, hovered, disabled and focused
// looks all have to be drawn here.
void WrappingPillButton::paintEvent(QPaintEvent *)
{
    const KitCheckPalette &palette = KitCheckPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The radius stops at half of kMinHeight, so a button grown to two lines keeps the corners of
    // a one-line button beside it.
    const qreal radius = std::min<qreal>(box.height() / 2, kMinHeight / 2.0);
    QColor fill =
        m_filled ? (isEnabled() ? palette.accent : palette.border) : QColor(Qt::transparent);
    if (isDown() || underMouse())
        fill = m_filled ? fill.darker(isDown() ? 120 : 108) : palette.accentTint;
    painter.setPen(m_filled ? QPen(Qt::NoPen) : QPen(palette.accent, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    // The ring is 2 px wide and inset by 1.5, which keeps it within the shape; its radius shrinks
    // by the same amount so the curves stay parallel.
    if (hasFocus()) {
        painter.setPen(QPen(palette.text, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, radius - 1.5);
    }
    painter.setPen(m_filled ? palette.surface : palette.accent);
    painter.setFont(font());
    const QStringList shown = lines();
    const int lineHeight = fontMetrics().lineSpacing();
    // Centres the lines as a block: at height 52 with two lines of 18, they start at 8 and 26.
    int y = (height() - lineHeight * static_cast<int>(shown.size())) / 2;
    for (const QString &line : shown) {
        painter.drawText(
            QRect(kPillPadding, y, width() - 2 * kPillPadding, lineHeight), Qt::AlignCenter, line);
        y += lineHeight;
    }
}

namespace kitcheck {

// The weight is cast unchecked, so pass a QFont::Weight value.
QLabel *label(const QString &text, int pixelSize, int weight, const QColor &color, QWidget *parent)
{
    auto *shown = new QLabel(text, parent);
    QFont font = shown->font();
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    shown->setFont(font);
    shown->setWordWrap(true);
    setLabelColor(shown, color);
    return shown;
}

// Replaces the label's whole style sheet, so it can recolour an existing label, but drops any
// other style set on it.
void setLabelColor(QLabel *label, const QColor &color)
{
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(cssColor(color)));
}

QPushButton *quietButton(const QString &text, const QString &iconName, QWidget *parent)
{
    const KitCheckPalette &palette = KitCheckPalette::current();
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(true); // Enter presses it, as Space does
    button->setMinimumHeight(44);
    QFont font = button->font();
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    button->setFont(font);
    if (!iconName.isEmpty()) {
        button->setIcon(
            QIcon(iconPixmap(iconName, palette.accent, 18, button->devicePixelRatioF())));
        button->setIconSize(QSize(18, 18));
    }
    button->setStyleSheet(
        u"QPushButton { color: %1; background: transparent; border: none; "
        "padding: 0 8px; } QPushButton:hover { background: %2; "
        "border-radius: 8px; }"_s.arg(cssColor(palette.accent), cssColor(palette.accentTint)));
    return button;
}

// The corner radius is half the given height, 24 for 48. The height is only a minimum, and the
// radius doesn't follow if a layout makes the button taller.
QPushButton *pillButton(const QString &text, bool filled, int height, QWidget *parent)
{
    const KitCheckPalette &palette = KitCheckPalette::current();
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(true); // Enter presses it, as Space does
    button->setMinimumHeight(height);
    QFont font = button->font();
    font.setPixelSize(15);
    font.setWeight(QFont::Medium);
    button->setFont(font);
    const int radius = height / 2;
    // The two-string arg() fills %1 and %2 in one go, and each later arg() takes the lowest number
    // left. The calls must therefore keep the order of the placeholders.
    button->setStyleSheet(
        filled ? u"QPushButton { color: %1; background: %2; border: none; border-radius: %3px; "
                 "padding: 0 18px; } QPushButton:disabled { background: %4; }"_s
                     .arg(cssColor(palette.surface), cssColor(palette.accent))
                     .arg(radius)
                     .arg(cssColor(palette.border))
               : u"QPushButton { color: %1; background: transparent; border: 1px solid %1; "
                 "border-radius: %2px; padding: 0 18px; }"_s.arg(cssColor(palette.accent))
                     .arg(radius));
    return button;
}

QWidget *note(const QString &text, QWidget *parent)
{
    const KitCheckPalette &palette = KitCheckPalette::current();
    auto *box = new QWidget(parent);
    box->setObjectName(u"kitCheckNote"_s);
    // Lets a bare QWidget draw its style sheet background. The selector by object name keeps that
    // background off the icon and label inside.
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(u"#kitCheckNote { background: %1; border-radius: 10px; }"_s.arg(
        cssColor(palette.subtleFill)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    // Aligned to the top, the icon stays beside the first line when the text wraps.
    row->addWidget(iconLabel(u"info"_s, palette.secondaryText, 18, box), 0, Qt::AlignTop);
    QLabel *shown = label(text, 13, QFont::Normal, palette.secondaryText, box);
    shown->setObjectName(u"noteText"_s);
    row->addWidget(shown, 1);
    return box;
}

QLabel *iconLabel(const QString &name, const QColor &color, int size, QWidget *parent)
{
    auto *shown = new QLabel(parent);
    shown->setPixmap(iconPixmap(name, color, size, shown->devicePixelRatioF()));
    shown->setFixedSize(size, size);
    shown->setStyleSheet(u"background: transparent;"_s);
    return shown;
}

// The colours and the check icon follow `selected` at creation. A click toggles the button's
// checked state but not this look, so a new answer needs a new chip.
QPushButton *answerChip(const QString &text, bool selected, QWidget *parent)
{
    const KitCheckPalette &palette = KitCheckPalette::current();
    auto *chip = new QPushButton(text, parent);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setAutoDefault(true); // Enter presses it, as Space does
    chip->setMinimumHeight(44);
    QFont font = chip->font();
    font.setPixelSize(14);
    chip->setFont(font);
    if (selected) {
        chip->setIcon(
            QIcon(iconPixmap(u"check"_s, palette.surface, 16, chip->devicePixelRatioF())));
        chip->setIconSize(QSize(16, 16));
    }
    const QColor fore = selected ? palette.surface : palette.text;
    const QColor back = selected ? palette.text : palette.surface;
    const QColor line = selected ? palette.text : palette.border;
    chip->setStyleSheet(u"QPushButton { color: %1; background: %2; border: 1px solid %3; "
                        "border-radius: 22px; padding: 0 14px; }"_s.arg(
                            cssColor(fore), cssColor(back), cssColor(line)));
    return chip;
}

// Takes over both buttons, which are deleted with the bar. Equal stretch and the buttons' ignored
// width hints give them the same width: a bar of 360 leaves 360 - 24 - 10 = 326, so 163 each.
QWidget *
answerBar(const QString &name, WrappingPillButton *left, WrappingPillButton *right, QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(name);
    bar->setAttribute(Qt::WA_StyledBackground);
    // Needs the object name set above, as the style's selector is built from it.
    styleAnswerBar(bar);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    left->setParent(bar);
    right->setParent(bar);
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    return bar;
}

// Can be called again on an existing bar to bring its colours up to the current palette.
void styleAnswerBar(QWidget *bar)
{
    const KitCheckPalette &palette = KitCheckPalette::current();
    bar->setStyleSheet(u"#%1 { background: %2; border-top: 1px solid %3; }"_s.arg(
        bar->objectName(), cssColor(palette.surface), cssColor(palette.border)));
}

QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(u"background: %1;"_s.arg(cssColor(KitCheckPalette::current().border)));
    return line;
}

} // namespace kitcheck

} // namespace dazz
