/*
 * Makes the labels, buttons, chips and swatches of the kit colour sheet, counts other kits by
 * group and runs an undo. The makers read the current palette when called and write its colours
 * into each widget's own style sheet, so a widget made earlier keeps the colours it got. Widgets
 * from the plain functions have no parent yet; the caller puts them into a layout. The swatch
 * instead reads the palette each time it paints.
 */
#include "desktop/kit_colours/colour_sheet_parts.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

#include "overlays/snack_bar.h"
#include "styles/icons.h"
#include "styles/project_colors_palette.h"
#include "styles/style_properties.h"
#include "utils/error.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

QLabel *labelIn(const QString &text, int pixelSize, int weight, const QColor &color)
{
    auto *label = new QLabel(text);
    // QLabel's default guesses whether a text is markup; plain text shows a name with tags in it
    // as it was typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // the app style sheet colours every widget, so the label's own sheet sets its look
    label->setStyleSheet(u"QLabel { color: %1; font-size: %2px; font-weight: %3; }"_s.arg(
        color.name(QColor::HexArgb), QString::number(pixelSize), QString::number(weight)));
    return label;
}

} // namespace

QLabel *plainLabel(const QString &text, int pixelSize, int weight)
{
    return labelIn(text, pixelSize, weight, ProjectColorsPalette::current().text);
}

QLabel *secondaryLabel(const QString &text, int pixelSize, int weight)
{
    return labelIn(text, pixelSize, weight, ProjectColorsPalette::current().secondaryText);
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setObjectName(u"sheetDivider"_s);
    line->setFixedHeight(1);
    // The rule is tied to the object name set above; change both together.
    line->setStyleSheet(u"QFrame#sheetDivider { background: %1; }"_s.arg(
        ProjectColorsPalette::current().divider.name(QColor::HexArgb)));
    return line;
}

QToolButton *iconButton(const QString &iconName, const QString &toolTip, std::function<void()> run)
{
    auto *button = new QToolButton;
    button->setIcon(icon(iconName, Tone::Default, 20));
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setAutoRaise(true);
    button->setFixedSize(36, 36);
    // The button is its own context object, so the connection and the callback with all it
    // captured go away with the button.
    QObject::connect(button, &QToolButton::clicked, button, std::move(run));
    return button;
}

QPushButton *textButton(const QString &text, std::function<void()> run)
{
    auto *button = new QPushButton(text);
    setButtonVariant(button, ButtonVariant::Text);
    QObject::connect(button, &QPushButton::clicked, button, std::move(run));
    return button;
}

QPushButton *
squareButton(const QString &iconName, const QString &toolTip, std::function<void()> run)
{
    auto *button = new QPushButton;
    button->setIcon(icon(iconName, Tone::Default, 20));
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setFixedSize(44, 44);
    setButtonVariant(button, ButtonVariant::Outlined);
    QObject::connect(button, &QPushButton::clicked, button, std::move(run));
    return button;
}

QPushButton *flagButton(const QString &text, bool selected)
{
    auto *button = new QPushButton(text);
    button->setMinimumHeight(44);
    button->setCheckable(true);
    // The state is fixed by the caller here. The issue colours below follow `selected` too and
    // don't change when the check is toggled later.
    button->setChecked(selected); // read out as selected
    setButtonVariant(button, ButtonVariant::Outlined);
    if (selected) {
        const ProjectColorsPalette &palette = ProjectColorsPalette::current();
        // Both colours go in with one arg call; %1 occurs twice and takes the text colour in both
        // places.
        button->setStyleSheet(
            u"QPushButton { color: %1; border: 1px solid %1; background: %2; border-radius: 10px; }"_s
                .arg(palette.issue.name(QColor::HexArgb),
                     palette.issueBackground.name(QColor::HexArgb)));
    }
    return button;
}

QLabel *issueChip(const QString &text)
{
    const ProjectColorsPalette &palette = ProjectColorsPalette::current();
    auto *chip = new QLabel(text);
    chip->setTextFormat(Qt::PlainText);
    chip->setWordWrap(true);
    chip->setStyleSheet(
        u"QLabel { color: %1; background: %2; border-radius: 8px; padding: 2px 8px; font-size: "
        u"12px;"
        u" font-weight: 600; }"_s.arg(palette.issue.name(QColor::HexArgb),
                                      palette.issueBackground.name(QColor::HexArgb)));
    return chip;
}

// Works only on a QFrame whose object name is `objectName`; the caller has to set that name
// itself. Children with other names are not touched.
QString blockStyle(const QString &objectName, const QColor &background, int radius)
{
    return u"QFrame#%1 { background: %2; border-radius: %3px; }"_s.arg(
        objectName, background.name(QColor::HexArgb), QString::number(radius));
}

ColourSwatchBox::ColourSwatchBox(ColorCodeItem item, int side, QWidget *parent)
    : QWidget(parent)
    , m_item(std::move(item))
    , m_side(side)
{
    setFixedSize(side, side);
}

void ColourSwatchBox::paintEvent(QPaintEvent *)
{
    const ProjectColorsPalette &palette = ProjectColorsPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1 px pen, centred on the path, fills whole pixels and
    // isn't cut at the edge: with side 40 the path runs from 0.5 to 39.5 and the left border
    // covers 0 to 1.
    const QRectF square = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Grows with the side: 40 gives a radius of 9.2.
    const double radius = 0.23 * m_side;
    QPainterPath path;
    path.addRoundedRect(square, radius, radius);
    if (m_item.color)
        painter.fillPath(path, QColor::fromRgba(*m_item.color));
    // Drawn after the fill, so the border lies on top of the colour.
    painter.setPen(QPen(palette.swatchBorder, 1));
    painter.drawPath(path);
    if (!m_item.color) {
        // With side 40 the icon is 24 wide and starts at (40 - 24) / 2 = 8, which centres it.
        const int iconSide = int(0.6 * m_side);
        const QPixmap glyph =
            iconPixmap(u"palette"_s, palette.secondaryText, iconSide, devicePixelRatioF());
        painter.drawPixmap((m_side - iconSide) / 2, (m_side - iconSide) / 2, glyph);
    }
}

OtherKitCounts otherKitCounts(const QList<OtherKit> &kits)
{
    OtherKitCounts counts;
    for (const OtherKit &kit : kits) {
        // There is no default: a new group needs its own case and counter, or its kits are counted
        // nowhere.
        switch (kit.group) {
        case OtherKitsGroup::Finished:
            ++counts.finished;
            break;
        case OtherKitsGroup::Abandoned:
            ++counts.abandoned;
            break;
        case OtherKitsGroup::NotStarted:
            ++counts.notStarted;
            break;
        case OtherKitsGroup::InProgress:
            ++counts.inProgress;
            break;
        }
    }
    return counts;
}

// The parameters are taken by value because the coroutine goes on after its caller has returned;
// references could dangle by then.
QCoro::Task<> runUndo(ColourUndo undo, QPointer<SnackBarHost> host, QString failed)
{
    std::optional<QString> failure;
    try {
        co_await undo();
    } catch (const Error &e) {
        failure = e.message();
    }
    if (!failure)
        co_return;
    logger().warning(u"kit colour undo failed: %1"_s.arg(*failure));
    // The host may have been destroyed during the wait, which the QPointer shows as null. The log
    // gets the error's own text, the user the ready text in `failed`.
    if (host)
        host->showMessage(failed, std::nullopt, kSnackBarDuration);
}

} // namespace dazz
