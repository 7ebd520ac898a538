/*
 * A push button leading to two ways of adding colours: by scan or by hand. With scanning off, a
 * press emits pickByHand at once; with it on, the press opens a popover with one row per way, and
 * a press while that is open closes it. The menu is built anew for each opening, so it takes the
 * mark, language and theme colours of that moment. The rows paint themselves, and their child
 * labels let the mouse through, so each row acts as one button.
 */
#include "desktop/legend_scan/desktop_add_colors_button.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "styles/icons.h"
#include "styles/legend_scan_colors.h"
#include "styles/project_colors_palette.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "styles/themed_icon.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

constexpr int kRowWidth = 296;
constexpr int kAddColorsRowMinHeight = 60;
constexpr int kMenuPadding = 4;
// The rows have a fixed width, so the menu is that width plus the padding on both sides: 296 + 2 *
// 4 = 304.
constexpr int kMenuWidth = kRowWidth + 2 * kMenuPadding;
constexpr qreal kRowRadius = 8;

// The mark beside a way's title: a small fully rounded pill, white bold text on its fill.
class MarkPill final : public QLabel
{
public:
    MarkPill(const QString &text, QWidget *parent)
        : QLabel(text, parent)
    {
        setObjectName(u"legendNewMark"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setTextRole(this, TextRole::LabelSmall);
        setFontWeight(this, 700);
        setAlignment(Qt::AlignCenter);
        setContentsMargins(7, 1, 7, 1);
    }

protected:
    // Replaces QLabel's own painting, so the text has to be drawn here too, after the fill. A
    // radius of half the height makes the ends round: a pill 18 high gets a radius of 9.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LegendScanColors::current().stepCurrent);
        const QRectF pill(rect());
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// One way of the menu: icon, title with its mark, subtitle; the whole row is the button. It
// draws itself: the style's button frame would box the row in.
class WayItem final : public QPushButton
{
public:
    WayItem(const QString &iconName,
            const QString &title,
            const std::optional<QString> &mark,
            const QString &subtitle,
            bool highlighted,
            QWidget *parent)
        : QPushButton(parent)
        , m_highlighted(highlighted)
    {
        setFlat(true);
        setFixedWidth(kRowWidth);
        // Makes Qt repaint the row when the pointer enters or leaves; paintEvent needs that to
        // show and clear the veil.
        setAttribute(Qt::WA_Hover);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        const auto &kit = ProjectColorsPalette::current();
        const auto &legend = LegendScanColors::current();
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        auto *glyph = new QLabel(this);
        glyph->setObjectName(u"addColorsWayIcon"_s);
        glyph->setPixmap(iconPixmap(iconName,
                                    highlighted ? legend.accentText : kit.secondaryText,
                                    22,
                                    devicePixelRatioF()));
        // Without this the label would be the widget under the pointer, and the row's hover and
        // click handling would depend on events passed up from it.
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(glyph, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *head = new QHBoxLayout;
        head->setSpacing(6);
        auto *titleLabel = new QLabel(title, this);
        titleLabel->setWordWrap(true);
        setTextRole(titleLabel, TextRole::BodyMedium);
        setFontWeight(titleLabel, 600);
        titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        head->addWidget(titleLabel, 1);
        // Whether the optional holds a value decides, not its text, so a way given nullopt has its
        // title alone on the line.
        if (mark)
            head->addWidget(new MarkPill(*mark, this), 0, Qt::AlignTop);
        texts->addLayout(head);
        auto *sub = new QLabel(subtitle, this);
        sub->setWordWrap(true);
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        setTextRole(sub, TextRole::BodySmall);
        setTone(sub, Tone::Muted);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
    }

    // a button's own size hint knows nothing of its layout: the wrapped texts set the height
    QSize sizeHint() const override
    {
        // The wrapped labels need more lines in some languages, so the height is asked of the
        // layout at the fixed width. Texts needing 48 give the minimum of 60, texts needing 75
        // give 75.
        return {kRowWidth,
                std::max(kAddColorsRowMinHeight, layout()->totalHeightForWidth(kRowWidth))};
    }

    // Equal to the size hint, so that a parent layout short of room does not squeeze the row and
    // cut off its lines.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_highlighted) {
            painter.setBrush(ProjectColorsPalette::current().highlight);
            painter.drawRoundedRect(shape, kRowRadius, kRowRadius);
        }
        // The veil goes over the highlight fill, so the scan row shows both. Hover and keyboard
        // focus look the same at 0.06, and holding the button down doubles that to 0.12.
        const bool pointed = underMouse() || isDown() || hasFocus();
        if (pointed) {
            QColor veil = appliedTheme().colors.onSurface;
            veil.setAlphaF(isDown() ? 0.12F : 0.06F);
            painter.setBrush(veil);
            painter.drawRoundedRect(shape, kRowRadius, kRowRadius);
        }
    }

private:
    bool m_highlighted;
};

} // namespace

DesktopAddColorsButton::DesktopAddColorsButton(QWidget *parent)
    : QPushButton(parent)
{
    setButtonVariant(this, ButtonVariant::Outlined);
    connect(this, &QPushButton::clicked, this, &DesktopAddColorsButton::press);
    render();
}

void DesktopAddColorsButton::setScanEnabled(bool enabled)
{
    if (enabled == m_scanEnabled)
        return;
    m_scanEnabled = enabled;
    render();
}

// The mark appears on the scan row and not on the button itself. A menu that is already open keeps
// the mark it was built with.
void DesktopAddColorsButton::setMark(std::optional<QString> mark)
{
    m_mark = std::move(mark);
    render();
}

void DesktopAddColorsButton::render()
{
    const AppLocalizations &l10n = currentLocalizations();
    setText(l10n.addColors());
    setThemedIcon(this, u"add"_s, Tone::Default, 18);
    // Set from the plain text, so a screen reader does not read out the arrow added below.
    setAccessibleName(l10n.addColors());
    if (m_scanEnabled)
        setText(l10n.addColors() + u"  ▾"_s);
}

void DesktopAddColorsButton::press()
{
    if (!m_scanEnabled) {
        Q_EMIT pickByHand();
        return;
    }
    if (m_menu) {
        m_menu->pop();
        return;
    }
    const QPointer<DesktopAddColorsButton> self(this);
    // below the button, its right edge on the button's, on the popovers' own surface
    m_menu = openDesktopPopover(
        this,
        [self] {
            // The builder has to return a card in any case, so it falls back to an empty widget if
            // the button is gone by the time it runs.
            QWidget *menu = self ? self->buildMenu() : new QWidget;
            return new DesktopPopoverCard(kMenuWidth + 2, menu);
        },
        false);
}

QWidget *DesktopAddColorsButton::buildMenu()
{
    const AppLocalizations &l10n = currentLocalizations();
    auto *menu = new QWidget;
    menu->setObjectName(u"addColorsMenu"_s);
    menu->setFixedWidth(kMenuWidth);
    auto *column = new QVBoxLayout(menu);
    column->setContentsMargins(kMenuPadding, kMenuPadding, kMenuPadding, kMenuPadding);
    column->setSpacing(2);
    auto *scanWay = new WayItem(u"photo_camera"_s,
                                l10n.legendScanDesktopMenuScan(),
                                m_mark,
                                l10n.legendScanDesktopMenuScanText(),
                                true,
                                menu);
    scanWay->setObjectName(u"addColorsScanWay"_s);
    auto *pickWay = new WayItem(u"grid_view"_s,
                                l10n.legendScanDesktopMenuPick(),
                                std::nullopt,
                                l10n.legendScanDesktopMenuPickText(),
                                false,
                                menu);
    pickWay->setObjectName(u"addColorsPickWay"_s);
    column->addWidget(scanWay);
    column->addWidget(pickWay);
    const QPointer<DesktopAddColorsButton> self(this);
    // The route is popped before the signal goes out, so whatever a listener opens does not come
    // up under a menu still waiting to be closed. The button is tested after the pop, because it
    // can be deleted before the menu is. The same order holds for the other row.
    connect(scanWay, &QPushButton::clicked, menu, [self, menu] {
        popRoute(menu);
        if (self)
            Q_EMIT self->scan();
    });
    connect(pickWay, &QPushButton::clicked, menu, [self, menu] {
        popRoute(menu);
        if (self)
            Q_EMIT self->pickByHand();
    });
    return menu;
}

} // namespace dazz
