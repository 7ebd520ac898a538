/*
 * Shows a colour's sheet in a card centred on a see-through widget that fills the overlay layer.
 * openKitColourDialog() finds the layer, wraps the dialog in a route and pushes it; closing pops
 * that route. The card's size is computed by hand in placeCard(), which runs when the dialog is
 * resized and when the sheet asks for a new layout.
 */
#include "desktop/kit_colours/kit_colour_dialog.h"

#include <QFrame>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "desktop/kit_colours/project_color_sheet.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "overlays/snack_bar.h"
#include "styles/style_properties.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {
constexpr int kInset = 24;
}

KitColourDialog::KitColourDialog(std::shared_ptr<ProjectColorsController> controller,
                                 const QString &colorId,
                                 LocaleService &locale,
                                 QPointer<SnackBarHost> pageHost,
                                 QWidget *parent)
    : QWidget(parent)
    , m_card(nullptr)
    , m_sheet(nullptr)
{
    setObjectName(u"kitColourDialog"_s);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The sheet keeps this callback, so it goes through a QPointer and not a bare `this`.
    QPointer<KitColourDialog> self(this);
    m_sheet = new ProjectColorSheet(
        std::move(controller),
        colorId,
        locale,
        [self] {
            if (self)
                self->close();
        },
        std::move(pageHost));
    scroll->setWidget(m_sheet);
    m_sheet->installEventFilter(this); // the card follows the sheet's height
    m_card = overlaySurface(u"kitColourCard"_s, u"pageDialog"_s, scroll);
    m_card->setParent(this);
    new SnackBarHost(this); // the sheet's messages show over the dialog
}

void KitColourDialog::close()
{
    if (OverlayRoute *route = OverlayRoute::of(this))
        route->pop();
}

void KitColourDialog::mousePressEvent(QMouseEvent *event)
{
    if (!m_card->geometry().contains(event->position().toPoint()))
        close();
    QWidget::mousePressEvent(event);
}

// The zero timer lets the sheet's layout settle before its size hint is read; with `this` as
// context it is dropped if the dialog goes first.
bool KitColourDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_sheet && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { placeCard(); });
    return QWidget::eventFilter(watched, event);
}

void KitColourDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

void KitColourDialog::placeCard()
{
    // In a window 800 wide the card gets min(420, 752) = 420 and starts at x = 190; at 400 wide it
    // gets 352.
    const int width = std::min(kMaxCardWidth, std::max(0, this->width() - 2 * kInset));
    const int wanted = m_sheet->sizeHint().height() + 2;
    // A sheet taller than the room left scrolls inside the card.
    const int height = std::min(wanted, std::max(0, this->height() - 2 * kInset));
    m_card->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

OverlayRoute *openKitColourDialog(QWidget *from,
                                  std::shared_ptr<ProjectColorsController> controller,
                                  const QString &colorId,
                                  LocaleService &locale)
{
    OverlayLayer *layer = OverlayLayer::nearest(from);
    if (!layer)
        return nullptr;
    auto *dialog =
        new KitColourDialog(std::move(controller), colorId, locale, SnackBarHost::nearest(from));
    // The route gives the dialog the whole area, so clicks beside the card reach mousePressEvent()
    // and not the barrier.
    auto *route = new OverlayRoute(
        u"Project Color"_s, BarrierRule::Dismiss, dialog, [](const QSize &area, QWidget &) {
            return QRect(QPoint(), area);
        });
    route->setBarrierColor(Qt::transparent);
    return layer->push(route);
}

} // namespace dazz
