/*
 * Runs the canvas sizes dialog from the choice of a picture to the finished view.
 * showDesktopCanvasSizesDialog() puts a picture step into a dialog with its own navigator, shows
 * it through the presenter and waits for its route to end. A chosen, pasted or dropped file goes
 * to use(), which pushes the crop page, waits for the cropped file, has a controller made for it
 * and puts the sizes view in place of the steps. The step can be deleted during these waits, so
 * its coroutines hold a QPointer to it and check that before touching members again.
 */
#include "desktop/canvas_sizes/desktop_canvas_sizes_dialog.h"

#include <QDragEnterEvent>
#include <QEasingCurve>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "desktop/canvas_sizes/canvas_step_navigator.h"
#include "desktop/canvas_sizes/desktop_canvas_sizes_view.h"
#include "desktop/kit_check/kit_check_crop_page.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "services/canvas_sizes/canvas_sizes_controller.h"
#include "styles/canvas_sizes_colors.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "widgets/desktop_button_spinner.h"
#include "widgets/follow_theme_and_language.h"
#include "widgets/picture_input.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kGrowMs = 180;
constexpr int kDialogInset = 32;

// The drop area's dashed box: outline colour at rest, the accent while files hover.
class DropArea final : public QWidget
{
public:
    explicit DropArea(QWidget *parent)
        : QWidget(parent)
    {}

    void setDragging(bool dragging)
    {
        m_dragging = dragging;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const CanvasSizesColors colors = CanvasSizesColors::current();
        const ColorScheme &scheme = appliedTheme().colors;
        const double stroke = m_dragging ? 2 : 1.5;
        QPen pen(m_dragging ? colors.palette.accent : scheme.outline, stroke);
        // Dashes are counted in pen widths, so dividing by the stroke keeps them 6 and 4 pixels
        // long: at stroke 2 the pattern is 3 and 2, and 3 × 2 = 6.
        pen.setDashPattern({6 / stroke, 4 / stroke});
        painter.setPen(pen);
        painter.setBrush(m_dragging ? colors.palette.accentTint : scheme.surfaceContainerLow);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }

private:
    bool m_dragging = false;
};

} // namespace

QWidget *canvasCropPage(const CanvasCropRequest &request,
                        std::function<void(std::optional<QString>)> done)
{
    KitCheckCropRequest crop;
    crop.file = request.path;
    crop.hint = request.hint;
    crop.actionLabel = request.confirm;
    crop.aspectRatio = request.ratio;
    return new KitCheckCropPage(crop, currentLocaleService(), std::move(done));
}

CanvasSizesDialog::CanvasSizesDialog(bool large, QWidget *parent)
    : QFrame(parent)
    , m_navigator(new CanvasStepNavigator(this))
    , m_grow(new QVariantAnimation(this))
    , m_limit(large ? kLarge : kSmall)
    , m_large(large)
{
    setObjectName(u"canvasSizesDialog"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    m_grow->setDuration(kGrowMs);
    m_grow->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // sizeHint() gives m_limit, so each frame changes the hint and then has the route lay the
        // dialog out again. Before setRoute() there is no route to ask.
        m_limit = value.toSize();
        updateGeometry();
        if (m_route)
            m_route->relayout();
    });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc works only while the focus is on the dialog or inside it, which is why setRoute() makes
    // the dialog the route's focus proxy.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &CanvasSizesDialog::back);
}

QSize CanvasSizesDialog::sizeHint() const
{
    return m_limit;
}

// Starts from the size of the moment, so a change of direction halfway does not jump: at 870 × 650
// it shrinks from there to 620 × 500. m_large changes at once, so isLarge() tells the size aimed
// for, not the one on screen.
void CanvasSizesDialog::setLarge(bool large)
{
    if (large == m_large)
        return;
    m_large = large;
    m_grow->stop();
    m_grow->setStartValue(m_limit);
    m_grow->setEndValue(large ? kLarge : kSmall);
    m_grow->start();
}

void CanvasSizesDialog::setRoute(OverlayRoute *route)
{
    m_route = route;
    // focus returning to the route (after a question over it) lands where Esc works
    if (route)
        route->setFocusProxy(this);
}

void CanvasSizesDialog::back()
{
    if (!m_navigator->pop())
        close();
}

// Without a route, before setRoute() or after the route is deleted, this does nothing.
void CanvasSizesDialog::close()
{
    if (m_route)
        m_route->pop();
}

CanvasPictureStep::CanvasPictureStep(CanvasSizesDialog &dialog,
                                     CanvasPictureSources sources,
                                     const LocaleService &locale,
                                     QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_sources(std::move(sources))
    , m_locale(locale)
    , m_header(new CanvasStepHeader([this] { m_dialog.close(); }, {}, this))
    , m_text(new QLabel(this))
    , m_dropArea(new DropArea(this))
    , m_dropHint(new QLabel(m_dropArea))
    , m_chooseButton(new QPushButton(m_dropArea))
    , m_error(new QLabel(m_dropArea))
    , m_spinner(new DesktopButtonSpinner(this))
    , m_note(new QLabel(this))
{
    setObjectName(u"canvasPictureStep"_s);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 14, 20, 16);
    body->setSpacing(12);
    m_text->setWordWrap(true);
    body->addWidget(m_text);
    auto *inside = new QVBoxLayout(m_dropArea);
    inside->setContentsMargins(20, 20, 20, 20);
    inside->setSpacing(12);
    inside->addStretch();
    auto *mark = new QLabel(m_dropArea);
    const CanvasSizesColors colors = CanvasSizesColors::current();
    mark->setPixmap(
        iconPixmap(u"photo_size_select_large"_s, colors.palette.accent, 28, devicePixelRatioF()));
    mark->setAlignment(Qt::AlignCenter);
    inside->addWidget(mark);
    m_dropHint->setObjectName(u"dropHint"_s);
    m_dropHint->setAlignment(Qt::AlignCenter);
    m_dropHint->setWordWrap(true);
    setFontWeight(m_dropHint, 600);
    inside->addWidget(m_dropHint);
    m_chooseButton->setObjectName(u"chooseFileButton"_s);
    setButtonVariant(m_chooseButton, ButtonVariant::Outlined);
    inside->addWidget(m_chooseButton, 0, Qt::AlignHCenter);
    m_error->setObjectName(u"pictureError"_s);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    setTone(m_error, Tone::Error);
    setFontWeight(m_error, 600);
    inside->addWidget(m_error);
    inside->addStretch();
    body->addWidget(m_dropArea, 1);
    // Shares the place of the drop area: both have stretch 1, and render() shows one of the two.
    body->addWidget(m_spinner, 1, Qt::AlignCenter);
    m_note->setProperty("canvasText", u"secondary"_s);
    setTextRole(m_note, TextRole::BodySmall);
    body->addWidget(m_note);
    column->addLayout(body, 1);
    connect(m_chooseButton, &QPushButton::clicked, this, [this] {
        fireAndForget(choose(), u"Choosing a picture for the canvas sizes"_s);
    });
    connect(&m_locale, &LocaleService::changed, this, &CanvasPictureStep::render);
    render();
}

QString CanvasPictureStep::errorText() const
{
    return m_error->isVisible() || !m_error->text().isEmpty() ? m_error->text() : QString();
}

// Derives what is shown from m_problem, m_busy and m_dragging, so callers set the field first and
// then render. The error is kept as a Problem and not as text, so it changes language with the
// rest.
void CanvasPictureStep::render()
{
    const AppLocalizations &texts = m_locale.localizations();
    m_header->render(texts.canvasSizesTitle(), texts.close());
    m_text->setText(texts.canvasSizesPickerText());
    m_dropHint->setText(dropOrPasteHint(texts));
    m_chooseButton->setText(texts.legendScanChooseFile());
    m_note->setText(texts.canvasSizesPickerNoteDesktop());
    QString error;
    switch (m_problem) {
    case Problem::None:
        break;
    case Problem::NoAccess:
        error = texts.couldNotAccessPhotos();
        break;
    case Problem::NoImage:
        error = texts.noImageOnClipboard();
        break;
    case Problem::PictureFailed:
        error = texts.canvasSizesPictureFailed();
        break;
    }
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_dropArea->setVisible(!m_busy);
    m_spinner->setVisible(m_busy);
    static_cast<DropArea *>(m_dropArea)->setDragging(m_dragging);
}

void CanvasPictureStep::setProblem(Problem problem)
{
    m_problem = problem;
    render();
}

QCoro::Task<> CanvasPictureStep::choose()
{
    const QPointer<CanvasPictureStep> alive(this);
    std::optional<QString> file;
    try {
        // A copy in the coroutine's own frame: the step may be deleted during the wait, and
        // m_sources with it, while the function is still running.
        auto chooser = m_sources.chooseFile;
        file = co_await chooser(this);
    } catch (const std::exception &e) {
        logger().warning(u"Choosing a picture failed: "_s + describeException(e));
        if (alive)
            setProblem(Problem::NoAccess);
        co_return;
    }
    // No file means that nothing was chosen; an earlier error then stays on show.
    if (alive && file)
        co_await use(*file);
}

QCoro::Task<> CanvasPictureStep::paste()
{
    if (m_busy)
        co_return;
    const QPointer<CanvasPictureStep> alive(this);
    auto reader = m_sources.pastedFiles;
    const QStringList files = co_await reader();
    if (!alive)
        co_return;
    if (files.isEmpty()) {
        setProblem(Problem::NoImage);
        co_return;
    }
    co_await use(files.first());
}

// Takes the path by value, since the coroutine goes on after the caller's list is gone. A
// cancelled crop or a failed picture returns to the small dialog on this step; success replaces
// the step.
QCoro::Task<> CanvasPictureStep::use(QString path)
{
    if (m_busy)
        co_return;
    const QPointer<CanvasPictureStep> alive(this);
    setProblem(Problem::None);
    m_dialog.setLarge(true);

    // Shared, so that the outcome lives as long as either the page's callback or this wait needs
    // it. An invalid QVariant stands for no file.
    auto outcome = std::make_shared<RouteOutcome>();
    const AppLocalizations &texts = m_locale.localizations();
    QWidget *crop = m_sources.cropPage(
        CanvasCropRequest{path, texts.canvasSizesCropHint(), texts.done(), std::nullopt},
        [outcome](std::optional<QString> file) {
            outcome->finish(file ? QVariant(*file) : QVariant());
        });
    const QPointer<QWidget> cropPage(crop);
    CanvasStepNavigator &navigator = m_dialog.navigator();
    navigator.push(u"Canvas Sizes Crop"_s, crop);
    RouteOutcome::Awaiter awaiter{outcome};
    const QVariant cropped = co_await awaiter;
    // Checked before the navigator is used, as that belongs to the dialog and may be gone along
    // with the step.
    if (!alive)
        co_return;
    // The page may have been removed already, for instance by Esc; popping without this check
    // could take away another step instead.
    if (cropPage && navigator.top() == cropPage)
        navigator.pop();
    if (!cropped.isValid()) {
        m_dialog.setLarge(false);
        co_return;
    }

    // From here until the controller is ready, the spinner replaces the drop area and further
    // pictures are turned away.
    m_busy = true;
    render();
    // Shared, because the factory may keep the callback and run it after this coroutine has ended.
    auto failed = std::make_shared<bool>(false);
    std::unique_ptr<CanvasSizesController> controller;
    try {
        auto factory = m_sources.controllerFor;
        // named: g++ 12 frees a capturing lambda twice when it shares a co_await expression
        std::function<void()> markFailed = [failed] { *failed = true; };
        QCoro::Task<std::unique_ptr<CanvasSizesController>> making =
            factory(cropped.toString(), std::move(markFailed));
        controller = co_await std::move(making);
    } catch (const std::exception &e) {
        // the catalogues failed: without this the spinner would stay for good
        logger().error(u"Making the canvas sizes for a picture failed: "_s + describeException(e));
        *failed = true;
    }
    if (!alive) {
        // No view will take this controller over, so it is disposed here before the unique_ptr
        // deletes it.
        if (controller)
            controller->dispose();
        co_return;
    }
    if (!controller) {
        m_busy = false;
        // No controller and no reported failure leaves the step without an error, ready for
        // another picture.
        m_problem = *failed ? Problem::PictureFailed : Problem::None;
        render();
        m_dialog.setLarge(false);
        co_return;
    }
    // The close callback outlives this step, which replaceAll() removes, so it holds the dialog
    // and not this.
    CanvasSizesDialog &dialog = m_dialog;
    // release() hands the controller on: left in the unique_ptr, it would be deleted when this
    // coroutine ends, with the view still using it.
    auto *view = new DesktopCanvasSizesView(
        *controller.release(),
        [&dialog] { dialog.close(); },
        true,
        {},
        m_locale,
        m_sources.animationsDisabled);
    navigator.replaceAll(u"Canvas Sizes"_s, view); // this step is gone after this
}

void CanvasPictureStep::keyPressEvent(QKeyEvent *event)
{
    // The modifiers must match exactly, so Ctrl+Shift+V is not a paste. On macOS Qt reports the
    // Command key as ControlModifier by default.
    if (event->key() == Qt::Key_V && event->modifiers() == Qt::ControlModifier) {
        event->accept();
        fireAndForget(paste(), u"Pasting a picture for the canvas sizes"_s);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Any URL is let in at this point; whether one is a picture is settled on the drop. Without the
// acceptance Qt would not deliver the drop.
void CanvasPictureStep::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    m_dragging = true;
    render();
}

void CanvasPictureStep::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dragging = false;
    render();
}

void CanvasPictureStep::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    if (useDropped(paths))
        event->acceptProposedAction();
}

bool CanvasPictureStep::useDropped(const QStringList &paths)
{
    // A drop is not followed by a leave event, so the highlight is cleared here, and render() runs
    // before the early return.
    m_dragging = false;
    const QStringList images = pictureFilesIn(paths);
    render();
    if (images.isEmpty())
        return false;
    // use() runs on by itself: true means that an image was found, not that it has been cropped or
    // opened.
    fireAndForget(use(images.first()), u"Using a dropped picture for the canvas sizes"_s);
    return true;
}

OverlayRoute *presentDesktopCanvasSizesDialog(QWidget *from, QWidget *dialog)
{
    OverlayLayer *layer = OverlayLayer::nearest(from);
    if (!layer) {
        // Nothing has taken the dialog over yet, so it is deleted here; callers must not touch it
        // after a null.
        delete dialog;
        return nullptr;
    }
    QFrame *frame = overlaySurface(u"canvasSizesDialogFrame"_s, u"pageDialog"_s, dialog);
    return pushDialogOverlay(*layer,
                             u"Canvas Sizes"_s,
                             BarrierRule::Block,
                             frame,
                             CanvasSizesDialog::kLarge,
                             kDialogInset);
}

QCoro::Task<> showDesktopCanvasSizesDialog(QWidget *from,
                                           CanvasPictureSources sources,
                                           const LocaleService &locale,
                                           CanvasSizesPresenter present)
{
    auto *dialog = new CanvasSizesDialog(false);
    // The step keeps locale by reference, so the service must outlive the dialog.
    auto *step = new CanvasPictureStep(*dialog, std::move(sources), locale);
    dialog->navigator().push(u"Canvas Sizes First Step"_s, step);
    OverlayRoute *route = present(from, dialog);
    // By its contract the presenter has deleted the dialog by now, and the step with it, so
    // neither may be used.
    if (!route)
        co_return;
    dialog->setRoute(route);
    // Puts the focus on the step, so that Ctrl+V and Esc work without a click first.
    step->setFocus();
    RouteOutcome::Awaiter awaiter{route->outcome()};
    co_await awaiter;
}

QCoro::Task<> startDesktopCanvasSizes(QWidget *from,
                                      CanvasPictureSources sources,
                                      const LocaleService &locale,
                                      std::function<void(const QString &source)> opened,
                                      CanvasSizesPresenter present)
{
    if (opened)
        opened(u"wishlist_button"_s);
    co_await showDesktopCanvasSizesDialog(from, std::move(sources), locale, std::move(present));
}

QToolButton *desktopCanvasSizesButton(const LocaleService &locale, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(u"canvasSizesButton"_s);
    button->setFixedSize(32, 32);
    button->setProperty("canvasPart", u"entry"_s);
    // the page is built once: the icon's colour and the tooltip follow the switches
    followThemeAndLanguage(button, locale, [button, &locale] {
        button->setIcon(QIcon(iconPixmap(u"photo_size_select_large"_s,
                                         CanvasSizesColors::current().palette.accent,
                                         18,
                                         button->devicePixelRatioF())));
        button->setToolTip(locale.localizations().canvasSizesButton());
        // The button shows only an icon, so the tooltip's text doubles as its name for screen
        // readers; the tooltip must be set first.
        button->setAccessibleName(button->toolTip());
    });
    return button;
}

} // namespace dazz
