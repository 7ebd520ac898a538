/*
 * Implements a button for adding colours that asks at once for picking by hand or, when scanning
 * is enabled, opens a menu with two ways. press decides between the two; buildMenu makes the rows,
 * and a click on one closes the menu and emits the matching signal. The setters change state and
 * call render, which writes the button's text. The mark is read when the menu is built, so a
 * change shows at its next opening.
 */
#include "pages/legend_scan/desktop_add_colors_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "desktop/overlays/desktop_overlays.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "styles/icons.h"
#include "styles/legend_scan_colors.h"
#include "styles/project_colors_palette.h"
#include "styles/style_properties.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

constexpr int kMenuWidth = 296;

// One way of the menu: icon, title with its mark, subtitle; the whole row is the button.
class WayItem final : public QPushButton
{
public:
    // The labels lie on top of the button, so they let mouse events through and a click anywhere
    // in the row reaches it. The button has no text of its own, hence the accessible name from the
    // title.
    WayItem(const QString &iconName,
            const QString &title,
            const std::optional<QString> &mark,
            const QString &subtitle,
            bool highlighted,
            QWidget *parent)
        : QPushButton(parent)
    {
        setFlat(true);
        setMinimumHeight(60);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        const auto &kit = ProjectColorsPalette::current();
        const auto &legend = LegendScanColors::current();
        // Both roles are set, so the fill has the highlight colour whichever of them the button
        // uses as its background.
        if (highlighted) {
            setAutoFillBackground(true);
            QPalette colors = palette();
            colors.setColor(QPalette::Button, kit.highlight);
            colors.setColor(QPalette::Window, kit.highlight);
            setPalette(colors);
        }
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(12);
        auto *glyph = new QLabel(this);
        glyph->setPixmap(iconPixmap(iconName,
                                    highlighted ? legend.accentText : kit.secondaryText,
                                    22,
                                    devicePixelRatioF()));
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(glyph, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *head = new QHBoxLayout;
        head->setSpacing(6);
        auto *titleLabel = new QLabel(title, this);
        setTextRole(titleLabel, TextRole::BodyMedium);
        setFontWeight(titleLabel, 600);
        titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        head->addWidget(titleLabel);
        if (mark) {
            auto *pill = new QLabel(*mark, this);
            pill->setObjectName(u"legendNewMark"_s);
            pill->setAttribute(Qt::WA_TransparentForMouseEvents);
            setTextRole(pill, TextRole::LabelSmall);
            setFontWeight(pill, 700);
            pill->setContentsMargins(6, 0, 6, 0);
            pill->setAutoFillBackground(true);
            QPalette colors = pill->palette();
            colors.setColor(QPalette::Window, legend.stepCurrent);
            colors.setColor(QPalette::WindowText, Qt::white);
            pill->setPalette(colors);
            head->addWidget(pill);
        }
        head->addStretch(1);
        texts->addLayout(head);
        auto *sub = new QLabel(subtitle, this);
        sub->setWordWrap(true);
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        setTextRole(sub, TextRole::BodySmall);
        setTone(sub, Tone::Muted);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
    }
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

void DesktopAddColorsButton::setMark(std::optional<QString> mark)
{
    m_mark = std::move(mark);
    render();
}

void DesktopAddColorsButton::render()
{
    const AppLocalizations &l10n = currentLocalizations();
    setText(l10n.addColors());
    setIcon(dazz::icon(u"add"_s, Tone::Default, 18));
    // The accessible name stays without the arrow that is added to the visible text below.
    setAccessibleName(l10n.addColors());
    if (m_scanEnabled)
        setText(l10n.addColors() + u"  ▾"_s);
}

void DesktopAddColorsButton::press()
{
    // With scanning off one way is left, so there is no menu to choose from.
    if (!m_scanEnabled) {
        Q_EMIT pickByHand();
        return;
    }
    // A second press while the menu is open closes it. This relies on m_menu being null once the
    // menu has gone in some other way.
    if (m_menu) {
        m_menu->pop();
        return;
    }
    // The builder is handed away and may run when the button is already gone; the guarded pointer
    // is then null and an empty widget fills the card.
    const QPointer<DesktopAddColorsButton> self(this);
    // below the button, its right edge on the button's, on the popovers' own surface
    m_menu = openDesktopPopover(
        this,
        [self] {
            QWidget *menu = self ? self->buildMenu() : new QWidget;
            return new DesktopPopoverCard(kMenuWidth + 2, menu);
        },
        false);
}

// Built anew for each opening, so the texts are in the language of that moment. The widget is
// returned without a parent, and press hands it to the popover's card.
QWidget *DesktopAddColorsButton::buildMenu()
{
    const AppLocalizations &l10n = currentLocalizations();
    auto *menu = new QWidget;
    menu->setObjectName(u"addColorsMenu"_s);
    menu->setFixedWidth(kMenuWidth);
    auto *column = new QVBoxLayout(menu);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    // The scan way is highlighted and carries the mark; the pick way gets neither.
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
    connect(scanWay, &QPushButton::clicked, menu, [self, menu] {
        // The menu is popped before the signal goes out, so a slot that opens a page or a dialog
        // does not have to deal with it. The button can be destroyed while its menu is open, so
        // self is checked before emitting.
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
