/*
 * Lets the user crop a kit's cover photo, which has to be loaded first. The page starts load() at
 * once and shows a waiting view until the file is there; then it stacks the crop page on top, or
 * offers Retry after an error. Crop result, back button and Esc all leave through finish(), which
 * calls `done` at most once. showDesktopKitPhotoCrop() puts the page into a dialog route, closes
 * that route from `done` and returns the stored result when the route has ended.
 */
#include "desktop/photos/kit_photo_crop.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/kit_check/kit_check_crop_page.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "styles/icons.h"
#include "styles/photo_viewer_colors.h"
#include "styles/style_properties.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "widgets/desktop_button_spinner.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// The same size as the page's sizeHint(). With the inset on both sides, the layer must be at least
// 964 × 784 to give all of it.
constexpr QSize kCropDialogMaxSize{900, 720};
constexpr int kCropDialogInset = 32;

} // namespace

// An empty loader is replaced by kitPhotoFile. The locale is kept as a reference and must outlive
// the page.
KitPhotoCropPage::KitPhotoCropPage(QString url,
                                   std::optional<PictureDimensions> dimensions,
                                   KitPhotoLoader loader,
                                   const LocaleService &locale,
                                   std::function<void(std::optional<QString>)> done,
                                   QWidget *parent)
    : QWidget(parent)
    , m_url(std::move(url))
    , m_dimensions(std::move(dimensions))
    , m_loader(loader ? std::move(loader) : KitPhotoLoader(&kitPhotoFile))
    , m_locale(locale)
    , m_done(std::move(done))
    , m_stack(new QStackedLayout(this))
    , m_waiting(new QWidget(this))
    , m_failure(new QLabel(m_waiting))
    , m_retry(new QPushButton(m_waiting))
    , m_spinner(new DesktopButtonSpinner(m_waiting))
{
    setObjectName(u"kitPhotoCropPage"_s);
    // it holds the focus for Esc while the photo loads, but is no stop of Tab's
    setFocusPolicy(Qt::ClickFocus);
    const AppLocalizations &l10n = locale.localizations();
    m_waiting->setObjectName(u"kitPhotoCropWaiting"_s);
    m_waiting->setAttribute(Qt::WA_StyledBackground);
    m_waiting->setStyleSheet(u"#kitPhotoCropWaiting { background: %1; }"_s.arg(
        QColor::fromRgba(kCropBackground).name()));
    auto *column = new QVBoxLayout(m_waiting);
    column->setContentsMargins(8, 8, 8, 24);
    auto *bar = new QHBoxLayout;
    auto *back = new QToolButton(m_waiting);
    back->setObjectName(u"kitPhotoCropBack"_s);
    back->setAutoRaise(true);
    back->setIcon(QIcon(iconPixmap(u"arrow_back"_s, QColor(kViewerText), 22, devicePixelRatioF())));
    back->setIconSize({22, 22});
    back->setFixedSize(40, 40);
    useViewerBarButton(back);
    auto *title = new QLabel(l10n.kitCheckCrop(), m_waiting);
    setTextRole(title, TextRole::TitleMedium);
    useViewerText(title);
    bar->addWidget(back);
    bar->addWidget(title, 1);
    column->addLayout(bar);
    column->addStretch();
    m_failure->setObjectName(u"kitPhotoLoadFailed"_s);
    m_failure->setText(l10n.kitPhotoLoadFailed());
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    useViewerText(m_failure);
    column->addWidget(m_failure);
    column->addSpacing(16);
    m_retry->setObjectName(u"kitPhotoRetry"_s);
    m_retry->setText(l10n.retry());
    setButtonVariant(m_retry, ButtonVariant::Outlined);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    column->addStretch();
    m_stack->addWidget(m_waiting);

    connect(back, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    connect(m_retry, &QPushButton::clicked, this, &KitPhotoCropPage::retry);
    // These two come last and in this order. A QCoro task runs at once up to its first wait, so
    // load() may need the stack and could even reach another step before it returns, which
    // setStep(Loading) would then overwrite.
    setStep(Step::Loading);
    fireAndForget(load(), u"kit photo crop load"_s);
}

// With m_done cleared, finish() returns at its first check, so deleting the page never reports a
// result. Left to QWidget's destructor, the crop page would go only after this class's members
// were destroyed. Before a load has succeeded m_crop is null, and the delete does nothing.
KitPhotoCropPage::~KitPhotoCropPage()
{
    // the crop page tells its end while it goes; this page must still be whole then
    m_done = nullptr;
    delete m_crop;
}

// Cropping hides all three widgets of the waiting view. The signal goes out last, so listeners see
// the new step and the matching widgets.
void KitPhotoCropPage::setStep(Step step)
{
    m_step = step;
    m_failure->setVisible(step == Step::Failed);
    m_retry->setVisible(step == Step::Failed);
    m_spinner->setVisible(step == Step::Loading);
    Q_EMIT stepChanged(step);
}

void KitPhotoCropPage::retry()
{
    // Works only after a failure, so a second click or call cannot start another load beside a
    // running one.
    if (m_step != Step::Failed)
        return;
    setStep(Step::Loading);
    fireAndForget(load(), u"kit photo crop load"_s);
}

QCoro::Task<> KitPhotoCropPage::load()
{
    // The user can leave while the photo loads, so the page is checked after the wait on both
    // paths. The failure is logged even when the page is gone, since that needs nothing of it.
    QPointer<KitPhotoCropPage> self(this);
    QString file;
    try {
        file = co_await m_loader(m_url);
    } catch (const std::exception &e) {
        logger().warning(u"kit photo not loaded for the crop: "_s + describeException(e));
        if (self)
            setStep(Step::Failed);
        co_return;
    }
    if (!self)
        co_return;
    KitCheckCropRequest request;
    request.file = file;
    request.hint = m_locale.localizations().canvasSizesCropHint();
    request.actionLabel = m_locale.localizations().tagsDone();
    // The frame's proportions come from the kit's dimensions, not from the loaded file.
    request.aspectRatio = kitPhotoAspectRatio(m_dimensions);
    m_crop = new KitCheckCropPage(
        request,
        m_locale,
        [this](std::optional<QString> cropped) { finish(std::move(cropped)); },
        this);
    m_stack->addWidget(m_crop);
    m_stack->setCurrentWidget(m_crop);
    // Set only once the crop page exists and is in front, so a listener to stepChanged can already
    // use cropPage().
    setStep(Step::Cropping);
}

// The callback is moved to a local and the member cleared before the call, so a second or nested
// finish() does nothing. The callback may close the dialog this page lives in, so no member is
// touched after it.
void KitPhotoCropPage::finish(std::optional<QString> file)
{
    if (!m_done)
        return;
    auto done = std::move(m_done);
    m_done = nullptr;
    done(std::move(file));
}

void KitPhotoCropPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(std::nullopt);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<std::optional<QString>>
showDesktopKitPhotoCrop(QWidget *from,
                        QString url,
                        std::optional<PictureDimensions> dimensions,
                        const LocaleService &locale)
{
    OverlayLayer *layer = from ? OverlayLayer::nearest(from) : nullptr;
    if (!layer)
        co_return std::nullopt;
    // Both are shared with the callback, because the page is made before its route exists: the
    // callback finds the route in the holder that is filled after the push. The result starts as
    // none and stays so if the route ends in another way.
    auto result = std::make_shared<std::optional<QString>>();
    auto route = std::make_shared<QPointer<OverlayRoute>>();
    auto *page = new KitPhotoCropPage(std::move(url),
                                      std::move(dimensions),
                                      {},
                                      locale,
                                      [result, route](std::optional<QString> file) {
                                          *result = std::move(file);
                                          if (*route)
                                              (*route)->pop();
                                      });
    QFrame *frame = overlaySurface(u"kitPhotoCropDialog"_s, u"pageDialog"_s, page);
    *route = pushDialogOverlay(*layer,
                               u"Kit Photo Crop"_s,
                               BarrierRule::Block,
                               frame,
                               kCropDialogMaxSize,
                               kCropDialogInset);
    // Waits for the next turn of the event loop, after the push is done. With the page as context
    // the timer is dropped if the page goes first.
    QTimer::singleShot(0, page, [page] { page->setFocus(); });
    RouteOutcome::Awaiter awaiter{(*route)->outcome()};
    // The outcome only marks the end of the route; its value is not read, as the file comes
    // through `result`.
    co_await awaiter;
    co_return *result;
}

} // namespace dazz
