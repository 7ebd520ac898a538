/*
 * Shows one kit's photo as drills in a dialog, lets the user compare canvas sizes and crop the
 * photo, and stores the result. show() loads the photo, makes a controller for it and installs it;
 * rebuild() then builds the visible content from m_controller, m_comparing, m_failed and m_busy,
 * so these have to be set before it is called. The view's work runs in coroutines that check after
 * an await whether the view still exists. The free functions at the end connect the view to the
 * app's services and open it.
 */
#include "desktop/canvas_sizes/kit_drills_view.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/canvas_sizes/canvas_closeup_page.h"
#include "desktop/canvas_sizes/canvas_size_controls.h"
#include "desktop/canvas_sizes/canvas_step_navigator.h"
#include "desktop/canvas_sizes/desktop_canvas_sizes_view.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "overlays/message_dialog.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "services/canvas_sizes/canvas_picture.h"
#include "services/canvas_sizes/canvas_sizes_controller.h"
#include "services/photos/kit_photo.h"
#include "services/photos/photo_outbox.h"
#include "styles/canvas_sizes_colors.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "utils/user_scope.h"
#include "widgets/desktop_button_spinner.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// A dark page, or a veil over the close-up while a crop is saved.
class DarkFill final : public QWidget
{
public:
    DarkFill(QRgb color, QWidget *parent)
        : QWidget(parent)
        , m_color(color)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), QColor::fromRgba(m_color));
    }

private:
    QRgb m_color;
};

} // namespace

// Turns the picked size the way the kit already lies: its stored dimensions decide when both are
// present, otherwise the picture's pixels. A picked 30 × 40 becomes 40 × 30 for a kit stored as 50
// wide and 40 high; equal sides count as portrait.
PictureDimensions pickedKitDimensions(const Project &kit,
                                      const CanvasSize &picked,
                                      int pictureWidth,
                                      int pictureHeight)
{
    const std::optional<PictureDimensions> &stored = kit.dimensions();
    const bool landscape = stored && stored->width() && stored->height()
                               ? *stored->height() < *stored->width()
                               : pictureHeight < pictureWidth;
    const double larger = std::max(picked.width(), picked.height());
    const double smaller = std::min(picked.width(), picked.height());
    return landscape ? PictureDimensions(larger, smaller, picked.unit())
                     : PictureDimensions(smaller, larger, picked.unit());
}

KitDrillsView::KitDrillsView(Project kit,
                             KitDrillsSources sources,
                             CanvasSizesDialog &dialog,
                             const LocaleService &locale,
                             QWidget *parent)
    : QWidget(parent)
    , m_kit(std::move(kit))
    , m_sources(std::move(sources))
    , m_dialog(dialog)
    , m_locale(locale)
{
    setObjectName(u"kitDrillsView"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    fireAndForget(show(), u"Showing a kit in drills"_s);
}

KitDrillsView::~KitDrillsView()
{
    if (m_controller) {
        m_controller->reportClosed();
        m_controller->dispose();
    }
}

// Looks the kit up again on each call, so changes stored since the view opened are seen; the copy
// from the constructor serves when the lookup finds nothing.
Project KitDrillsView::currentKit() const
{
    const QString id = m_kit.documentID().value_or(QString());
    if (std::optional<Project> stored = m_sources.kitById(id))
        return *stored;
    return m_kit;
}

// Uses `file` when given and otherwise fetches the photo from the kit's image URL. A failed load
// leaves a present controller and its content in place; with none to keep, the view switches to
// its failed page.
QCoro::Task<> KitDrillsView::show(std::optional<QString> file)
{
    const QPointer<KitDrillsView> alive(this);
    // A retry drops the message first, so the spinner shows while the load runs.
    if (m_failed) {
        m_failed = false;
        rebuild();
    }
    const Project kit = currentKit();
    std::unique_ptr<CanvasSizesController> next;
    try {
        if (!file) {
            // The copy lives in the coroutine, so the function and its captures last through the
            // await even if the view and its m_sources are destroyed meanwhile.
            auto loader = m_sources.kitPhotoFile;
            QCoro::Task<QString> loading = loader(kit.imageUrl().value_or(QString()));
            file = co_await std::move(loading);
            if (!alive)
                co_return;
        }
        auto factory = m_sources.controllerFor;
        std::function<void()> ignore = [] {};
        QCoro::Task<std::unique_ptr<CanvasSizesController>> making =
            factory(*file, kit, std::move(ignore));
        next = co_await std::move(making);
    } catch (const std::exception &e) {
        logger().warning(u"Loading a kit's photo for its picture failed: "_s
                         + describeException(e));
    }
    // Comes before the next use of a member. The controller just made never reached the view,
    // whose destructor would have disposed it, so that happens here.
    if (!alive) {
        if (next)
            next->dispose();
        co_return;
    }
    // only a controller with the kit's own size may replace a close-up
    if (next && m_controller && !m_comparing && !next->kitSize()) {
        next->dispose();
        next.reset();
    }
    if (next) {
        std::unique_ptr<CanvasSizesController> previous = std::move(m_controller);
        // Decided by the first controller alone, so a later one does not switch the view between
        // comparison and close-up.
        if (!previous)
            m_comparing = !next->kitSize();
        m_controller = std::move(next);
        m_file = file;
        ++m_generation;
        rebuild();
        if (previous) {
            // disposed after the frame that shows its successor
            CanvasSizesController *old = previous.release();
            // The view takes over the ownership that release() gave up, so the old controller goes
            // with the view should it close before the timer fires. As the timer's context object
            // it also cancels the callback when it is destroyed.
            old->setParent(this);
            QTimer::singleShot(0, old, [old] {
                old->dispose();
                old->deleteLater();
            });
        }
        co_return;
    }
    if (!m_controller) {
        m_failed = true;
        rebuild();
    }
}

// Replaces the whole content instead of updating it, choosing by state: no controller gives the
// waiting or failed page, m_comparing the size comparison, otherwise the close-up, veiled while
// m_busy.
void KitDrillsView::rebuild()
{
    // the view or its old content had the focus: the new content takes it, so that Tab starts
    // in it
    const QWidget *focus = QApplication::focusWidget();
    // Read before the old content is hidden, as hiding a widget takes the focus from it.
    const bool focused = focus && (focus == this || isAncestorOf(focus));
    if (m_content) {
        // Deleted later, not now: the Retry button calls show(), which rebuilds while that
        // button's click is still being handled.
        m_content->hide();
        m_content->deleteLater();
    }
    const AppLocalizations &texts = m_locale.localizations();
    const auto close = [this] { m_dialog.close(); };
    if (!m_controller) {
        auto *page = new DarkFill(kCanvasBackground, this);
        page->setObjectName(u"kitDrillsWaiting"_s);
        auto *column = new QVBoxLayout(page);
        auto *closeButton = new QToolButton(page);
        closeButton->setObjectName(u"kitDrillsCloseButton"_s);
        closeButton->setProperty("canvasPart", u"roundButton"_s);
        closeButton->setFixedSize(44, 44);
        closeButton->setIcon(
            QIcon(iconPixmap(u"close"_s, QColor::fromRgba(kCanvasTitle), 22, devicePixelRatioF())));
        closeButton->setToolTip(texts.close());
        connect(closeButton, &QToolButton::clicked, this, close);
        column->addWidget(closeButton, 0, Qt::AlignLeft);
        column->addStretch();
        if (m_failed) {
            auto *message = new QLabel(texts.kitPhotoLoadFailed(), page);
            message->setObjectName(u"kitDrillsFailed"_s);
            message->setProperty("canvasText", u"hint"_s);
            message->setWordWrap(true);
            message->setAlignment(Qt::AlignCenter);
            column->addWidget(message);
            auto *retry = new QPushButton(texts.retry(), page);
            retry->setObjectName(u"kitDrillsRetry"_s);
            retry->setProperty("canvasPart", u"barButton"_s);
            connect(retry, &QPushButton::clicked, this, [this] {
                fireAndForget(show(), u"Retrying a kit in drills"_s);
            });
            column->addWidget(retry, 0, Qt::AlignHCenter);
        } else {
            column->addWidget(new DesktopButtonSpinner(page), 0, Qt::AlignCenter);
        }
        column->addStretch(2);
        m_content = page;
    } else if (m_comparing) {
        m_content = new DesktopCanvasSizesView(
            *m_controller,
            close,
            false,
            [this] { return usePicked(); },
            m_locale,
            m_sources.animationsDisabled,
            this);
    } else {
        const CanvasSize size = m_controller->kitSize().value_or(m_controller->picked());
        // While a crop is saved the close-up gets an empty function, so it has no crop to start;
        // crop() itself also returns early then.
        KitCloseup bar{[this] { compare(); },
                       m_busy ? std::function<void()>() : std::function<void()>([this] {
                           fireAndForget(crop(), u"Cropping a kit photo"_s);
                       }),
                       m_kit.fullOrPartialDrillType() == FullOrPartialDrillType::Partial};
        auto *closeup = new CanvasCloseupPage(*m_controller,
                                              size,
                                              canvasSizeLabel(texts, size),
                                              bar,
                                              close,
                                              m_locale,
                                              m_sources.animationsDisabled,
                                              {},
                                              this);
        closeup->setProperty("generation", m_generation);
        if (!m_busy) {
            m_content = closeup;
        } else {
            auto *stack = new QWidget(this);
            auto *layers = new QStackedLayout(stack);
            layers->setStackingMode(QStackedLayout::StackAll);
            auto *veil = new DarkFill(kCanvasVeil, stack);
            veil->setObjectName(u"kitDrillsVeil"_s);
            auto *centre = new QVBoxLayout(veil);
            centre->addWidget(new DesktopButtonSpinner(veil), 0, Qt::AlignCenter);
            layers->addWidget(veil);
            layers->addWidget(closeup);
            veil->raise();
            m_content = stack;
        }
    }
    layout()->addWidget(m_content);
    // shown at once, not after the layout's turn: a hidden widget takes no focus
    m_content->show();
    // the focus given to the view (when its dialog opens) goes to what it shows
    setFocusProxy(m_content);
    if (focused)
        m_content->setFocus(Qt::OtherFocusReason);
}

// Opens the size comparison as a further page on the same controller, so both pages share its
// picked size. Without an enclosing navigator only the controller is told.
void KitDrillsView::compare()
{
    if (!m_controller)
        return;
    m_controller->compareSizes();
    CanvasStepNavigator *navigator = CanvasStepNavigator::of(this);
    if (!navigator)
        return;
    DesktopCanvasSizesView::UseAction use;
    if (m_kit.isWishList())
        use = [this] { return usePicked(); };
    navigator->push(u"Canvas Sizes"_s,
                    new DesktopCanvasSizesView(
                        *m_controller,
                        [this] { m_dialog.close(); },
                        false,
                        use,
                        m_locale,
                        m_sources.animationsDisabled));
}

// Runs the whole crop: page, answer, saving under a veil, reload. Does nothing without a photo
// file or controller, or while an earlier crop is being saved.
QCoro::Task<> KitDrillsView::crop()
{
    if (!m_file || !m_controller || m_busy)
        co_return;
    const QPointer<KitDrillsView> alive(this);
    const Project kit = currentKit();
    std::optional<double> ratio;
    if (const auto &d = kit.dimensions();
        d && d->width() && d->height() && *d->width() > 0 && *d->height() > 0) {
        // Larger side over smaller, whichever way the kit lies: 30 × 40 gives 1.33. It stays empty
        // when a side is absent or not above zero, which also keeps the division valid.
        ratio = std::max(*d->width(), *d->height()) / std::min(*d->width(), *d->height());
    }
    const AppLocalizations &texts = m_locale.localizations();
    // Shared by the page's callback and this coroutine, as either may last longer than the other.
    auto outcome = std::make_shared<RouteOutcome>();
    QWidget *page = m_sources.cropPage(
        CanvasCropRequest{*m_file, texts.canvasSizesCropHint(), texts.save(), ratio},
        [outcome](std::optional<QString> file) {
            outcome->finish(file ? QVariant(*file) : QVariant());
        });
    const QPointer<QWidget> cropPage(page);
    CanvasStepNavigator &navigator = m_dialog.navigator();
    navigator.push(u"Kit Photo Crop"_s, page);
    RouteOutcome::Awaiter awaiter{outcome};
    const QVariant cropped = co_await awaiter;
    if (!alive)
        co_return;
    // The page may be gone or covered by now; popping without this test could remove a different
    // page.
    if (cropPage && navigator.top() == cropPage)
        navigator.pop();
    if (!cropped.isValid())
        co_return;
    m_busy = true;
    rebuild();
    auto replace = m_sources.replacePhoto;
    QCoro::Task<bool> replacing = replace(cropped.toString());
    const bool saved = co_await std::move(replacing);
    if (!alive)
        co_return;
    if (saved) {
        // Reported first, since show() swaps m_controller for one made from the new photo.
        if (m_controller)
            m_controller->reportPhotoCropped();
        // m_busy still holds, so the new close-up also appears under the veil until the last
        // rebuild. If the reload fails, the old close-up stays.
        co_await show(cropped.toString());
        if (!alive)
            co_return;
    } else {
        Q_EMIT notSaved();
        showMessageDialog(this, QString(), texts.kitPhotoCropFailed());
    }
    m_busy = false;
    rebuild();
}

// Stores the picked size in the kit and gives true only once that is done. It is false when the
// kit is not found in the store, there is no controller, or the view went away during the save.
QCoro::Task<bool> KitDrillsView::usePicked()
{
    const QPointer<KitDrillsView> alive(this);
    const QString id = m_kit.documentID().value_or(QString());
    const std::optional<Project> stored = m_sources.kitById(id);
    if (!m_controller || !stored)
        co_return false;
    // Starts from the stored kit, not from m_kit, so changes made since the view opened are not
    // overwritten.
    const PictureDimensions dimensions = pickedKitDimensions(*stored,
                                                             m_controller->picked(),
                                                             m_controller->pixels().width(),
                                                             m_controller->pixels().height());
    Project::Changes changes;
    changes.dimensions = dimensions;
    auto store = m_sources.storeKit;
    QCoro::Task<> storing = store(stored->copyWith(changes));
    co_await std::move(storing);
    if (!alive || !m_controller)
        co_return false;
    // Told after the store has finished, so an exception thrown out of the await above keeps the
    // controller from taking the size as the kit's.
    m_controller->usePickedForKit();
    co_return true;
}

// Finishes when the dialog's route has ended, or at once when `from` has no overlay layer.
QCoro::Task<> showDesktopKitDrills(QWidget *from,
                                   Project kit,
                                   KitDrillsSources sources,
                                   const LocaleService &locale)
{
    OverlayLayer *layer = OverlayLayer::nearest(from);
    if (!layer)
        co_return;
    auto *dialog = new CanvasSizesDialog(true);
    auto *view = new KitDrillsView(std::move(kit), std::move(sources), *dialog, locale);
    dialog->navigator().push(u"Kit In Drills"_s, view);
    QFrame *frame = overlaySurface(u"kitDrillsDialogFrame"_s, u"pageDialog"_s, dialog);
    OverlayRoute *route = pushDialogOverlay(
        *layer, u"Kit In Drills"_s, BarrierRule::Block, frame, CanvasSizesDialog::kLarge, 32);
    dialog->setRoute(route);
    view->setFocus();
    RouteOutcome::Awaiter awaiter{route->outcome()};
    co_await awaiter;
}

QCoro::Task<> startDesktopKitDrills(QWidget *from,
                                    Project kit,
                                    KitDrillsSources sources,
                                    const LocaleService &locale,
                                    std::function<void(const QString &source)> opened)
{
    // Called up front, because the await below lasts until the dialog closes.
    if (opened)
        opened(u"kit_page"_s);
    co_await showDesktopKitDrills(from, std::move(kit), std::move(sources), locale);
}

namespace {

// A function of its own rather than a lambda coroutine: its by-value parameters live in the
// coroutine, while a lambda's captures would be lost with the lambda object.
QCoro::Task<std::unique_ptr<CanvasSizesController>>
makeKitController(CanvasSizesSources sizes, QString path, Project kit, std::function<void()> failed)
{
    co_return co_await canvasSizesControllerFor(
        std::move(path), canvasKitOf(kit), std::move(sizes), std::move(failed));
}

} // namespace

// `kits` is captured by reference and has to outlive the returned sources.
KitDrillsSources
desktopKitDrillsSources(ProjectsRepository &kits,
                        CanvasSizesSources sizes,
                        std::function<QCoro::Task<QString>(QString url)> kitPhotoFile,
                        std::function<QCoro::Task<bool>(QString cropped)> replacePhoto)
{
    KitDrillsSources s;
    s.kitById = [&kits](const QString &id) { return kits.projectByDocumentId(id); };
    s.storeKit = [&kits](Project kit) { return kits.modifyProjectData(std::move(kit)); };
    s.kitPhotoFile = std::move(kitPhotoFile);
    // `sizes` is copied, not moved, on each call, because a further controller is made after a
    // retry or crop.
    s.controllerFor = [sizes](QString path, Project kit, std::function<void()> failed) {
        return makeKitController(sizes, std::move(path), std::move(kit), std::move(failed));
    };
    s.cropPage = &canvasCropPage;
    s.replacePhoto = std::move(replacePhoto);
    return s;
}

// Looks the services up once, when the opener is made, and keeps bare pointers to the repository
// and uploads and a reference to `locale`; the opener must not be used after any of these is gone.
std::function<void(QWidget *from, const Project &kit)>
desktopKitDrillsOpener(UserScope &scope, const LocaleService &locale)
{
    ProjectsRepository *kits = &scope.get<ProjectsRepository>();
    ImageUploadsService *uploads = &scope.get<PhotoOutbox>().uploads();
    const CanvasSizesSources sizes = scope.get<CanvasSizesSources>();
    return [kits, uploads, sizes, &locale](QWidget *from, const Project &kit) {
        const QString id = kit.documentID().value_or(QString());
        KitDrillsSources sources =
            desktopKitDrillsSources(*kits, sizes, &kitPhotoFile, [kits, uploads, id](QString file) {
                return replaceKitPhoto(std::move(file), id, *kits, *uploads);
            });
        fireAndForget(startDesktopKitDrills(from,
                                            kit,
                                            std::move(sources),
                                            locale,
                                            [](const QString &source) {
                                                AnalyticsManager::instance().canvasSizesOpened(
                                                    source);
                                            }),
                      u"the kit in drills"_s);
    };
}

// `triesSizes` picks both text and icon. The icon is drawn once in the present colours and pixel
// ratio, and the click is left for the caller to connect.
QPushButton *desktopKitDrillsButton(bool triesSizes, const LocaleService &locale, QWidget *parent)
{
    const AppLocalizations &texts = locale.localizations();
    auto *button = new QPushButton(
        triesSizes ? texts.canvasSizesButton() : texts.canvasSizesSeeInDrills(), parent);
    button->setObjectName(u"kitDrillsButton"_s);
    button->setProperty("canvasPart", u"kitEntry"_s);
    const CanvasSizesColors colors = CanvasSizesColors::current();
    button->setIcon(QIcon(iconPixmap(triesSizes ? u"photo_size_select_large"_s : u"blur_on"_s,
                                     colors.palette.accent,
                                     16,
                                     button->devicePixelRatioF())));
    return button;
}

} // namespace dazz
