/*
 * Shows a kit's photos one at a time in a window-filling overlay and renames or deletes them
 * through coroutines. What is painted follows from m_index, m_zoom, m_pan and the offsets m_slide
 * and m_lift: the wheel changes the zoom, drags change the pan or the offsets, and slideHome()
 * animates the offsets back to 0. A rename or deletion goes through the repository first and
 * reaches the gallery's own list only once it has succeeded, with m_busy shutting out input in
 * between. A change of index or list has to be followed by render(), which refreshes the title and
 * the edit button.
 */
#include "desktop/photos/photo_gallery.h"

#include <algorithm>
#include <cmath>

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include "desktop/photos/photo_dialogs.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "overlays/snack_bar.h"
#include "services/analytics_manager.h"
#include "services/photos/progress_photo_edits.h"
#include "styles/icons.h"
#include "styles/photo_viewer_colors.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "widgets/desktop_button_spinner.h"
#include "widgets/photo_image_cache.h"
#include "widgets/photo_thumbnail.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kBarHeight = 56;
// Bounds for wheelEvent(): the lower one is a share of the contained size, the upper one a factor
// on the scale at which the photo covers the window.
constexpr double kMinZoom = 0.8;
constexpr double kCoverAllowance = 1.1;
// In logical pixels from the press point; a click with a slightly moving hand stays below it and
// leaves the photo in place.
constexpr double kDragSlop = 6;
// a swipe past this share of the width turns the page; a drag away past this share of the
// height closes the gallery
constexpr double kTurnShare = 0.2;
constexpr double kCloseShare = 0.2;
// past either end the photo follows the pointer by this much only
constexpr double kEdgeResistance = 0.35;
constexpr int kSlideMs = 300;

// The icon is drawn once, for the parent's device pixel ratio at the time of the call, 22 logical
// pixels large inside a 40 by 40 button.
QToolButton *barButton(const QString &iconName, const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIcon(
        QIcon(iconPixmap(iconName, QColor(kViewerText), 22, parent->devicePixelRatioF())));
    button->setIconSize({22, 22});
    button->setFixedSize(40, 40);
    // Tab reaches it (the photo menu has no key of its own); a click leaves the keys with the
    // gallery
    button->setFocusPolicy(Qt::TabFocus);
    // the app's sheet would give it the theme's light hover on the black bar
    useViewerBarButton(button);
    return button;
}

} // namespace

// Members are initialised in the order the header declares them, so m_veil exists when m_spinner
// takes it as its parent, and the spinner then shows and hides with the veil. The index is not
// checked: outside the list the gallery is plain black, without title or edit button.
GalleryPhotoViewWrapper::GalleryPhotoViewWrapper(GalleryServices services,
                                                 QList<ProgressImageRecord> photos,
                                                 int index,
                                                 QString projectId,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_photos(std::move(photos))
    , m_index(index)
    , m_projectId(std::move(projectId))
    , m_title(new QLabel(this))
    , m_edit(barButton(u"edit"_s, u"galleryEdit"_s, this))
    , m_back(barButton(u"arrow_back"_s, u"galleryBack"_s, this))
    , m_veil(new QWidget(this))
    , m_spinner(new DesktopButtonSpinner(m_veil))
    , m_slideAnimation(new QVariantAnimation(this))
{
    setObjectName(u"photoGallery"_s);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the widget before painting, so paintEvent() has to go on filling the
    // whole rect.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_title->setObjectName(u"galleryTitle"_s);
    // white in both themes: the app's sheet would win over a palette
    useViewerText(m_title);
    QFont font = m_title->font();
    font.setPixelSize(17);
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    bar->addWidget(m_edit);
    setTabOrder(m_back, m_edit); // as they read, not as they were made
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    // Keeps the bar at the top. The photo is not part of the layout; paintEvent() draws it beneath
    // the bar.
    layout->addStretch();

    m_veil->setObjectName(u"galleryBusy"_s);
    m_veil->setAutoFillBackground(true);
    QPalette veil = m_veil->palette();
    veil.setColor(QPalette::Window, QColor::fromRgba(kViewerBusyVeil));
    m_veil->setPalette(veil);
    m_veil->hide();

    connect(m_back, &QToolButton::clicked, this, [this] {
        if (!m_busy)
            close();
    });
    connect(m_edit, &QToolButton::clicked, this, [this] {
        fireAndForget(openMenu(), u"gallery photo menu"_s);
    });
    // The animation runs a plain factor from 1 to 0 whatever the distance: with m_slideFrom.x() at
    // 700, a factor of 0.5 puts m_slide at 350.
    m_slideAnimation->setDuration(kSlideMs);
    m_slideAnimation->setEasingCurve(QEasingCurve::OutCubic);
    m_slideAnimation->setStartValue(1.0);
    m_slideAnimation->setEndValue(0.0);
    // from where the offsets were when it started down to 0
    connect(m_slideAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // A value signalled while the animation is stopped must not overwrite offsets that a drag
        // has set.
        if (!isSliding())
            return;
        m_slide = m_slideFrom.x() * v.toDouble();
        m_lift = m_slideFrom.y() * v.toDouble();
        update();
    });
    // paintPhoto() draws nothing while the cache has no picture to give, so a repaint is what asks
    // for it again.
    if (m_services.images) {
        connect(m_services.images, &ImageSource::ready, this, [this] { update(); });
        connect(m_services.images, &PhotoImageCache::failed, this, [this] { update(); });
    }
    render();
}

// Needs m_services.locale to be set; unlike images and analytics, it has no fallback for null.
const AppLocalizations &GalleryPhotoViewWrapper::l10n() const
{
    return m_services.locale->localizations();
}

AnalyticsManager &GalleryPhotoViewWrapper::analytics() const
{
    return m_services.analytics ? *m_services.analytics : AnalyticsManager::instance();
}

QString GalleryPhotoViewWrapper::shownTitle() const
{
    return m_index >= 0 && m_index < m_photos.size() ? m_photos[m_index].title() : QString();
}

void GalleryPhotoViewWrapper::render()
{
    m_title->setText(shownTitle());
    m_edit->setVisible(m_index >= 0 && m_index < m_photos.size());
    update();
}

// The index changes at once and only the offset is animated, so currentIndex() and the title
// already belong to the new photo while it slides in. At width 1000, going from photo 2 to photo 3
// sets m_slide to 1000, and paintEvent() draws photo 2 one width to the left, at 0, where it was.
// An index outside the list does nothing, so the arrow keys can ask for one past either end.
void GalleryPhotoViewWrapper::showPhoto(int index)
{
    if (m_busy || index < 0 || index >= m_photos.size() || index == m_index)
        return;
    // the new photo comes in from the side it lies on
    const double from = index > m_index ? width() : -width();
    setIndex(index);
    m_slide = from;
    slideHome();
}

// Leaves m_slide and m_lift alone: the callers place the photo themselves and then let slideHome()
// bring it in.
void GalleryPhotoViewWrapper::setIndex(int index)
{
    m_index = index;
    m_zoom = 1.0; // a page change resets the zoom
    m_pan = {};
    render();
}

bool GalleryPhotoViewWrapper::isSliding() const
{
    return m_slideAnimation->state() == QAbstractAnimation::Running;
}

void GalleryPhotoViewWrapper::slideHome()
{
    // Stopped first, so that m_slideFrom does not change under a running animation and the factor
    // starts again from 1.
    m_slideAnimation->stop();
    // After a plain click or a pan nothing is off its place, and no animation is needed.
    if (m_slide == 0 && m_lift == 0) {
        update();
        return;
    }
    m_slideFrom = {m_slide, m_lift};
    m_slideAnimation->start();
}

// The veil is raised over the bar, and the focus goes to the gallery because a focused bar button
// would still react to Space. Keys then arrive in keyPressEvent(), which swallows them while busy;
// the mouse and wheel handlers check m_busy themselves.
void GalleryPhotoViewWrapper::setBusy(bool busy)
{
    m_busy = busy;
    m_veil->setVisible(busy);
    if (busy) {
        m_veil->raise();
        setFocus();
    }
}

// Hides QWidget::close() inside this class: the gallery goes away by popping its route, not by
// closing the widget.
void GalleryPhotoViewWrapper::close()
{
    popRoute(this);
}

void GalleryPhotoViewWrapper::failed()
{
    setBusy(false);
    showSnackBar(this, l10n().photoChangeFailed());
}

// The popover's result is the text that the clicked entry hands to popRoute(); without a choice
// there is none and the coroutine just ends.
QCoro::Task<> GalleryPhotoViewWrapper::openMenu()
{
    if (m_busy || m_index < 0 || m_index >= m_photos.size())
        co_return;
    // The gallery can be destroyed while a coroutine waits, so self has to be tested after an
    // await before members are used again. The same holds in editTitle() and deleteCurrent().
    QPointer<GalleryPhotoViewWrapper> self(this);
    const QString editLabel = l10n().editTitle();
    const QString deleteLabel = l10n().deleteText();
    OverlayBuilder builder = [editLabel, deleteLabel]() -> QWidget * {
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->setSpacing(0);
        const auto entry = [content, layout](const QString &label,
                                             const QString &iconName,
                                             const QString &value,
                                             std::optional<QColor> ink) {
            auto *button = new QPushButton(label, content);
            button->setObjectName(u"galleryMenu_"_s + value);
            button->setFlat(true);
            button->setIcon(
                QIcon(iconPixmap(iconName,
                                 ink.value_or(content->palette().color(QPalette::ButtonText)),
                                 18,
                                 content->devicePixelRatioF())));
            if (ink) {
                QPalette palette = button->palette();
                palette.setColor(QPalette::ButtonText, *ink);
                button->setPalette(palette);
            }
            layout->addWidget(button);
            QObject::connect(button, &QPushButton::clicked, content, [content, value] {
                popRoute(content, value);
            });
        };
        // The third argument ends the object name, as in galleryMenu_edit, and is also the value
        // compared after the await, so it must stay untranslated and in step with those
        // comparisons.
        entry(editLabel, u"edit"_s, u"edit"_s, std::nullopt);
        entry(deleteLabel, u"delete"_s, u"delete"_s, QColor(kViewerDelete));
        return content;
    };
    const std::optional<QString> choice = co_await showDesktopPopover<QString>(m_edit, builder);
    if (!self || !choice)
        co_return;
    if (*choice == u"edit"_s)
        co_await editTitle();
    else if (*choice == u"delete"_s)
        co_await deleteCurrent();
}

// Checks the state again although openMenu() did, because it is public and can also be called
// without the menu.
QCoro::Task<> GalleryPhotoViewWrapper::editTitle()
{
    if (m_busy || m_index < 0 || m_index >= m_photos.size())
        co_return;
    QPointer<GalleryPhotoViewWrapper> self(this);
    // A copy, since a reference into m_photos would not survive a change of the list across the
    // awaits.
    const ProgressImageRecord current = m_photos[m_index];
    const std::optional<QString> title =
        co_await askEditedImageTitle(this, l10n(), current.title());
    // An unchanged title ends here, without a write or an analytics event.
    if (!self || !title || *title == current.title())
        co_return;
    setBusy(true);
    try {
        co_await renameProgressPhoto(*m_services.projects, m_projectId, current.imageUrl(), *title);
    } catch (const Error &e) {
        logger().error(
            u"progress photo title not saved: id=%1: %2"_s.arg(m_projectId, e.toString()));
        if (self)
            failed();
        co_return;
    }
    if (!self)
        co_return;
    // The record is looked up by URL, and a photo listed twice gets the new title in both places.
    for (ProgressImageRecord &record : m_photos) {
        if (record.imageUrl() == current.imageUrl())
            record = record.copyWith({.title = *title});
    }
    analytics().progressPhotoEdited();
    setBusy(false);
    render();
}

QCoro::Task<> GalleryPhotoViewWrapper::deleteCurrent()
{
    if (m_busy || m_index < 0 || m_index >= m_photos.size())
        co_return;
    QPointer<GalleryPhotoViewWrapper> self(this);
    const bool yes = co_await confirmDeleteImage(this, l10n());
    if (!self || !yes)
        co_return;
    analytics().progressPhotoDeleted();
    // Kept by value, because the entry is searched by this URL again once the write is done.
    const QString url = m_photos[m_index].imageUrl();
    setBusy(true);
    try {
        co_await deleteProgressPhoto(*m_services.projects, m_services.uploads, m_projectId, url);
    } catch (const Error &e) {
        logger().error(u"progress photo not deleted: id=%1: %2"_s.arg(m_projectId, e.toString()));
        if (self)
            failed();
        co_return;
    }
    if (!self)
        co_return;
    // Without a match this is the size of the list, and nothing is removed.
    const int at =
        int(std::find_if(m_photos.begin(),
                         m_photos.end(),
                         [&url](const ProgressImageRecord &r) { return r.imageUrl() == url; })
            - m_photos.begin());
    if (at < m_photos.size())
        m_photos.removeAt(at);
    // The photo after the deleted one takes its place, or the new last one if there is none after
    // it. Of three photos, deleting index 0 leaves 0, while deleting index 2 gives min(2, 1) = 1.
    m_index = m_photos.isEmpty() ? 0 : std::min(at, int(m_photos.size()) - 1);
    m_zoom = 1.0;
    m_pan = {};
    // An offset or a running slide left over from the deleted photo would otherwise carry on with
    // the one that follows.
    m_slideAnimation->stop();
    m_slide = 0;
    m_lift = 0;
    setBusy(false);
    if (m_photos.isEmpty()) {
        close();
        co_return;
    }
    render();
}

// The whole widget, the bar's strip included, so a photo is centred in the window and may reach
// under the bar.
QRectF GalleryPhotoViewWrapper::imageArea() const
{
    return QRectF(rect());
}

void GalleryPhotoViewWrapper::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(kViewerBackground));
    if (m_index < 0 || m_index >= m_photos.size() || !m_services.images)
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Neighbours lie exactly one width away. At width 1000 and m_slide 300, the previous photo is
    // drawn at -700 and its right edge meets the current photo's area.
    const QPointF offset(m_slide, m_lift);
    paintPhoto(painter, m_index, offset, m_zoom, m_pan);
    // the neighbours, unzoomed, while the current photo is off its place
    if (m_slide > 0)
        paintPhoto(painter, m_index - 1, offset - QPointF(width(), 0), 1.0, {});
    else if (m_slide < 0)
        paintPhoto(painter, m_index + 1, offset + QPointF(width(), 0), 1.0, {});
}

// Accepts an index one past either end and draws nothing for it, so paintEvent() need not check
// for neighbours.
void GalleryPhotoViewWrapper::paintPhoto(
    QPainter &painter, int index, QPointF offset, double zoom, QPointF pan)
{
    if (index < 0 || index >= m_photos.size())
        return;
    const QRectF area = imageArea().translated(offset);
    const std::optional<QPixmap> photo = m_services.images->photo(
        m_photos[index].imageUrl(), area.size().toSize(), devicePixelRatioF(), ImageFit::Contain);
    if (!photo)
        return;
    // The scaling also enlarges small pictures. A 400 by 300 photo in a 1000 by 600 area becomes
    // 800 by 600, and a zoom of 1.25 makes that 1000 by 750.
    const QSizeF shown =
        photo->deviceIndependentSize().scaled(area.size(), Qt::KeepAspectRatio) * zoom;
    const QRectF target(area.center() + pan - QPointF(shown.width() / 2, shown.height() / 2),
                        shown);
    painter.drawPixmap(target, *photo, QRectF(photo->rect()));
}

void GalleryPhotoViewWrapper::keyPressEvent(QKeyEvent *event)
{
    // Escape is swallowed too, so the keyboard cannot close the gallery during a write.
    if (m_busy) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        showPhoto(m_index - 1);
        break;
    case Qt::Key_Right:
        showPhoto(m_index + 1);
        break;
    case Qt::Key_Escape:
        close();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void GalleryPhotoViewWrapper::wheelEvent(QWheelEvent *event)
{
    if (m_busy || m_index < 0 || m_index >= m_photos.size())
        return;
    // from 0.8 of the contained scale up to 1.1 of the covering one
    double cover = 1.0;
    if (m_services.images) {
        if (auto photo = m_services.images->photo(
                m_photos[m_index].imageUrl(), size(), devicePixelRatioF(), ImageFit::Contain)) {
            // Only the ratio of the two scales matters, so the pixmap's own resolution drops out.
            // A square photo in a 1000 by 500 window covers it at twice the contained scale, which
            // allows a zoom of up to 2.2.
            const QSizeF s = photo->size();
            const double contain = std::min(width() / s.width(), height() / s.height());
            const double covering = std::max(width() / s.width(), height() / s.height());
            cover = covering / contain;
        }
    }
    // The two factors undo each other: 1.0 goes to 1.25 and back to 1.0.
    const double step = event->angleDelta().y() > 0 ? 1.25 : 0.8;
    m_zoom = std::clamp(m_zoom * step, kMinZoom, std::max(1.0, cover * kCoverAllowance));
    // At this size a drag swipes or lifts instead of panning, so a leftover pan could not be
    // dragged back.
    if (m_zoom <= 1.0)
        m_pan = {};
    update();
    event->accept();
}

void GalleryPhotoViewWrapper::mousePressEvent(QMouseEvent *event)
{
    setFocus();
    m_dragFrom = event->position();
    m_pressAt = event->position();
    // Set before the checks, so after a refused press the moves that follow are ignored.
    m_drag = Drag::None;
    if (m_busy || event->button() != Qt::LeftButton || m_index < 0 || m_index >= m_photos.size())
        return;
    // a photo still sliding is caught where it is
    m_slideAnimation->stop();
    m_drag = Drag::Pending;
}

void GalleryPhotoViewWrapper::mouseMoveEvent(QMouseEvent *event)
{
    if (m_busy || !(event->buttons() & Qt::LeftButton) || m_drag == Drag::None)
        return;
    const QPointF position = event->position();
    if (m_drag == Drag::Pending) {
        const QPointF moved = position - m_pressAt;
        if (std::hypot(moved.x(), moved.y()) <= kDragSlop)
            return;
        // The kind of drag is decided once, when the slop is passed, and holds until the release.
        // An exact diagonal counts as a swipe.
        if (m_zoom > 1.0)
            m_drag = Drag::Pan;
        else
            m_drag = std::abs(moved.x()) >= std::abs(moved.y()) ? Drag::Swipe : Drag::Lift;
        // Measuring starts afresh here, so the photo does not jump by the distance used up by the
        // slop.
        m_dragFrom = position;
    }
    const QPointF delta = position - m_dragFrom;
    m_dragFrom = position;
    switch (m_drag) {
    case Drag::Pan:
        m_pan += delta;
        break;
    case Drag::Swipe: {
        // no photo on that side: the bouncing edge
        const bool towardsNothing = (m_slide + delta.x() > 0 && m_index == 0)
                                    || (m_slide + delta.x() < 0 && m_index == m_photos.size() - 1);
        // Against the edge, a pointer step of 100 moves the photo by 35.
        m_slide += towardsNothing ? delta.x() * kEdgeResistance : delta.x();
        break;
    }
    case Drag::Lift:
        m_lift += delta.y();
        break;
    default:
        break;
    }
    update();
}

// Even a release without a drag ends in slideHome(), because the press may have caught a photo in
// the middle of its slide.
void GalleryPhotoViewWrapper::mouseReleaseEvent(QMouseEvent *event)
{
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (event->button() != Qt::LeftButton || m_busy)
        return;
    if (drag == Drag::Lift && std::abs(m_lift) > height() * kCloseShare) {
        close();
        return;
    }
    if (drag == Drag::Swipe && std::abs(m_slide) > width() * kTurnShare) {
        // At width 1000 and m_slide -300 the next photo is already visible at 700. It becomes
        // current with m_slide at 700, so nothing jumps when the index changes. Past either end
        // the index stays and the photo springs back.
        const int next = m_slide < 0 ? m_index + 1 : m_index - 1;
        if (next >= 0 && next < m_photos.size()) {
            // the neighbour becomes current where it is shown and slides on into place
            m_slide += m_slide < 0 ? width() : -width();
            setIndex(next);
        }
    }
    slideHome();
}

void GalleryPhotoViewWrapper::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The veil is in no layout, so it is fitted by hand; the spinner is placed in the veil's
    // coordinates.
    m_veil->setGeometry(rect());
    m_spinner->move(m_veil->width() / 2 - DesktopButtonSpinner::kSize / 2,
                    m_veil->height() / 2 - DesktopButtonSpinner::kSize / 2);
}

// Returns null, without building a gallery, when no root overlay layer is found for the widget.
OverlayRoute *openPhotoGallery(QWidget *from,
                               GalleryServices services,
                               QList<ProgressImageRecord> photos,
                               int index,
                               QString projectId)
{
    OverlayLayer *layer = OverlayLayer::root(from);
    if (!layer)
        return nullptr;
    auto *gallery =
        new GalleryPhotoViewWrapper(services, std::move(photos), index, std::move(projectId));
    // The placement function gives the gallery the layer's whole area, whatever its size hint.
    auto *route = new OverlayRoute(
        u"Photo Gallery"_s, BarrierRule::Block, gallery, [](const QSize &area, QWidget &) {
            return QRect(QPoint(), area);
        });
    layer->push(route);
    // Focus is taken on the next turn of the event loop. With the gallery as the timer's context,
    // the call is dropped if the gallery is gone by then.
    QTimer::singleShot(0, gallery, [gallery] { gallery->setFocus(); });
    return route;
}

OverlayRoute *openKitPhotoGallery(QWidget *from,
                                  GalleryServices services,
                                  const std::optional<Project> &kit,
                                  int storedIndex)
{
    // The index is checked against the kit as passed in; the gallery then works on that list of
    // photos.
    if (!kit || !kit->documentID() || storedIndex < 0
        || storedIndex >= kit->progressImages().size())
        return nullptr;
    return openPhotoGallery(from, services, kit->progressImages(), storedIndex, *kit->documentID());
}

} // namespace dazz
