/*
 * Shows the drills of one canvas size from close by, under a top and a bottom bar. The drawing
 * gets its grid, view and shape through callbacks into the page and the controller, so a change
 * needs only a repaint. Gestures go through setView(), which keeps the view within the canvas.
 * render() writes the state into the widgets and ends by laying out the bars; with a kit their
 * heights become insets that in turn limit the view. The page starts with the plain grid and
 * changes to sparkling drills once both the shader program and the grid are there.
 */
#include "desktop/canvas_sizes/canvas_closeup_page.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <qcorofuture.h>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/canvas_sizes/canvas_view_gestures.h"
#include "desktop/canvas_sizes/drill_grid_view.h"
#include "desktop/canvas_sizes/drill_shader_program.h"
#include "desktop/canvas_sizes/sparkling_drills.h"
#include "desktop/canvas_sizes/tilt_light.h"
#include "desktop/canvas_sizes/view_glide.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "services/canvas_sizes/canvas_sizes_controller.h"
#include "styles/canvas_sizes_colors.h"
#include "styles/icons.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Width of one drill cell on screen, in pixels, when the page opens without a kit.
constexpr double kOpeningCell = 14;
// The closest zoom: a cell grows no wider than this, unless the whole canvas is shown at that size
// already.
constexpr double kClosestCell = 48;
constexpr double kBarGap = 10;
// Least heights of the two shades; they grow when a bar's inset plus kShadeReach is more.
constexpr int kTopShade = 180;
constexpr int kBottomShade = 200;
constexpr int kShadeReach = 70;
constexpr int kCloseIcon = 22;
constexpr int kBarIcon = 17;
constexpr int kHintIcon = 18;

// The dark gradients behind the bars, so that white text reads on any drills.
class Shades final : public QWidget
{
public:
    explicit Shades(QWidget *parent)
        : QWidget(parent)
    {
        // The shades lie above the gestures widget, so drags and wheel turns have to pass through
        // them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    // The shade reaches past the bar: an inset of 106 gives 176, so the least height of 180 stays,
    // while an inset of 130 gives 200.
    void setInsets(double top, double bottom)
    {
        m_top = std::max(top + kShadeReach, double(kTopShade));
        m_bottom = std::max(bottom + kShadeReach, double(kBottomShade));
        update();
    }

    double topHeight() const { return m_top; }

    double bottomHeight() const { return m_bottom; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor dark = QColor::fromRgba(kCanvasShade);
        // The same colour with no opacity, so the gradient fades out without shifting its hue on
        // the way.
        QColor clear = dark;
        clear.setAlpha(0);
        QLinearGradient top(0, 0, 0, m_top);
        top.setColorAt(0, dark);
        top.setColorAt(1, clear);
        painter.fillRect(QRectF(0, 0, width(), m_top), top);
        QLinearGradient bottom(0, height() - m_bottom, 0, height());
        bottom.setColorAt(0, clear);
        bottom.setColorAt(1, dark);
        painter.fillRect(QRectF(0, height() - m_bottom, width(), m_bottom), bottom);
    }

private:
    double m_top = kTopShade;
    double m_bottom = kBottomShade;
};

QLabel *canvasLabel(const char *role, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setProperty("canvasText", QString::fromLatin1(role));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QPixmap whiteIcon(const QString &name, int side, const QWidget &on)
{
    return iconPixmap(name, QColor::fromRgba(kCanvasTitle), side, on.devicePixelRatioF());
}

} // namespace

// The width of canvas, in canvas units, that fills the surface when a cell is cellPixels wide.
// With a surface of 960 px and cells of 48 px, 20 cells fit; on a canvas 40 wide with 160 columns
// that is 20 * 40 / 160 = 5. The column count must not be zero.
double CloseupGeometry::widthFor(QSizeF surface, double cellPixels) const
{
    return surface.width() / cellPixels * canvas.width() / columns;
}

// Keeps a view between the closest zoom and the whole canvas, and its position within the canvas.
// The surface needs a width above zero, since the scale is divided by it.
CanvasView CloseupGeometry::limited(const CanvasView &view, QSizeF surface) const
{
    const double closest = widthFor(surface, kClosestCell);
    // The whole canvas should fit between the bars, but a third of the surface is always counted
    // as free. At 600 px height with insets of 250 each, 200 is used instead of 100, and the
    // height can never turn zero or negative through tall bars.
    const double freeHeight =
        std::max(surface.height() / 3, surface.height() - topInset - bottomInset);
    const double whole = wholeViewWidth(canvas, QSizeF(surface.width(), freeHeight));
    // On a canvas with few columns the whole view can be narrower than the closest one. The min()
    // then keeps the lower bound from passing the upper, which std::clamp does not allow. An
    // infinite width ends up as the whole canvas.
    const double width = std::clamp(view.width(), std::min(closest, whole), whole);
    const double perPixel = width / surface.width();
    // The area is extended by the insets, converted to canvas units, so the canvas edges can be
    // moved out from under the bars. At a view width of 5 on 1000 px, an inset of 80 px adds 0.4.
    const QRectF area = canvas.adjusted(0, -topInset * perPixel, 0, bottomInset * perPixel);
    return view.clamped(area, surface, whole, closest);
}

CanvasCloseupPage::CanvasCloseupPage(CanvasSizesController &controller,
                                     CanvasSize size,
                                     QString title,
                                     std::optional<KitCloseup> kit,
                                     std::function<void()> close,
                                     const LocaleService &locale,
                                     bool animationsDisabled,
                                     ShaderLoader loader,
                                     QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_size(size)
    , m_title(std::move(title))
    , m_kit(std::move(kit))
    , m_close(std::move(close))
    , m_locale(locale)
    , m_animationsDisabled(animationsDisabled)
    , m_glide(new ViewGlide(this))
    , m_light(new TiltLight(this))
    , m_drawingHost(new QWidget)
    , m_gestures(new CanvasViewGestures(
          *m_glide,
          [this](QPointF offset, QSizeF surface) {
              // Both callbacks start from viewFor(), so the first gesture continues from the
              // opening view although m_view is still empty. Their result tells whether the view
              // really changed.
              return setView(viewFor(surface).moved(offset, surface), surface);
          },
          [this](double factor, QPointF focal, QSizeF surface) {
              return setView(viewFor(surface).zoomed(focal, surface, factor), surface);
          },
          {},
          m_drawingHost,
          this))
    , m_shades(new Shades(this))
    , m_topBar(new QWidget(this))
    , m_closeButton(new QToolButton(m_topBar))
    , m_titleLabel(canvasLabel("title", m_topBar))
    , m_shapeLabel(canvasLabel("shape", m_topBar))
    , m_bottomBar(new QWidget(this))
    , m_hint(new QWidget(m_bottomBar))
    , m_hintIcon(new QLabel(m_hint))
    , m_hintText(canvasLabel("hint", m_hint))
    , m_square(new QPushButton(m_bottomBar))
    , m_round(new QPushButton(m_bottomBar))
{
    setObjectName(u"canvasCloseupPage"_s);
    setAutoFillBackground(false);
    // Qt need not clear the background first, as the gestures widget with the drawing is spread
    // over the whole page.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // showDrawing() adds the drawing to this layout, so it has to exist before the first call.
    auto *hostLayout = new QVBoxLayout(m_drawingHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    // Without tracking, moves would arrive only with a button down, and eventFilter() waits for
    // those without one.
    m_gestures->setMouseTracking(true);
    m_gestures->installEventFilter(this);

    // top bar: close, the title column, a space as wide as the close button
    m_closeButton->setObjectName(u"closeupCloseButton"_s);
    m_closeButton->setProperty("canvasPart", u"roundButton"_s);
    m_closeButton->setFixedSize(44, 44);
    m_closeButton->setIconSize(QSize(kCloseIcon, kCloseIcon));
    m_closeButton->setIcon(QIcon(whiteIcon(u"close"_s, kCloseIcon, *this)));
    connect(m_closeButton, &QToolButton::clicked, this, [this] {
        if (m_close)
            m_close();
    });
    auto *top = new QHBoxLayout(m_topBar);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_closeButton, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_titleLabel->setObjectName(u"closeupTitle"_s);
    m_shapeLabel->setObjectName(u"closeupShapeLine"_s);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_shapeLabel->setAlignment(Qt::AlignCenter);
    titles->addWidget(m_titleLabel);
    titles->addWidget(m_shapeLabel);
    // The note exists only with a kit; render() tests the pointer before it sets the text.
    if (m_kit) {
        m_kitNote = canvasLabel("note", m_topBar);
        m_kitNote->setObjectName(u"closeupKitNote"_s);
        m_kitNote->setAlignment(Qt::AlignCenter);
        m_kitNote->setWordWrap(true);
        titles->addSpacing(2);
        titles->addWidget(m_kitNote);
    }
    top->addLayout(titles, 1);
    top->addSpacing(48);

    // bottom bar: the light hint, the shape switch, the kit buttons
    m_hint->setProperty("canvasPart", u"pill"_s);
    m_hint->setAttribute(Qt::WA_StyledBackground);
    m_hint->setObjectName(u"closeupLightHint"_s);
    auto *hintRow = new QHBoxLayout(m_hint);
    hintRow->setContentsMargins(14, 8, 14, 8);
    hintRow->setSpacing(8);
    hintRow->addWidget(m_hintIcon);
    hintRow->addWidget(m_hintText);
    m_hintText->setObjectName(u"closeupLightHintText"_s);

    auto *shapeBox = new QWidget(m_bottomBar);
    shapeBox->setProperty("canvasPart", u"bar"_s);
    shapeBox->setAttribute(Qt::WA_StyledBackground);
    auto *shapeRow = new QHBoxLayout(shapeBox);
    shapeRow->setContentsMargins(4, 4, 4, 4);
    shapeRow->setSpacing(4);
    // The group makes the two options exclude each other.
    auto *shapes = new QButtonGroup(this);
    for (QPushButton *option : {m_square, m_round}) {
        option->setProperty("canvasPart", u"option"_s);
        option->setCheckable(true);
        option->setCursor(Qt::PointingHandCursor);
        shapes->addButton(option);
        shapeRow->addWidget(option);
    }
    m_square->setObjectName(u"closeupSquareOption"_s);
    m_round->setObjectName(u"closeupRoundOption"_s);
    // The click only tells the controller; render() then checks the option that matches the
    // controller's shape.
    connect(m_square, &QPushButton::clicked, this, [this] {
        m_controller.setShape(DrillShape::Square);
    });
    connect(
        m_round, &QPushButton::clicked, this, [this] { m_controller.setShape(DrillShape::Round); });

    auto *bottom = new QVBoxLayout(m_bottomBar);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    bottom->addWidget(m_hint, 0, Qt::AlignHCenter);
    bottom->addSpacing(14);
    bottom->addWidget(shapeBox, 0, Qt::AlignHCenter);
    if (m_kit) {
        m_compare = new QPushButton(m_bottomBar);
        m_crop = new QPushButton(m_bottomBar);
        m_compare->setObjectName(u"closeupCompareButton"_s);
        m_crop->setObjectName(u"closeupCropButton"_s);
        auto *kitRow = new QHBoxLayout;
        kitRow->setSpacing(6);
        kitRow->addStretch();
        for (QPushButton *button : {m_compare, m_crop}) {
            button->setProperty("canvasPart", u"barButton"_s);
            button->setIconSize(QSize(kBarIcon, kBarIcon));
            kitRow->addWidget(button);
        }
        kitRow->addStretch();
        bottom->addSpacing(10);
        bottom->addLayout(kitRow);
        connect(m_compare, &QPushButton::clicked, this, [this] {
            // Both kit actions are optional. An absent crop also disables its button in render().
            if (m_kit && m_kit->compare)
                m_kit->compare();
        });
        connect(m_crop, &QPushButton::clicked, this, [this] {
            if (m_kit && m_kit->crop)
                m_kit->crop();
        });
    }

    connect(&m_controller, &CanvasSizesController::changed, this, &CanvasCloseupPage::render);
    connect(&m_locale, &LocaleService::changed, this, &CanvasCloseupPage::render);
    // A moving light changes no text or layout, so the drawing alone is repainted instead of
    // running render().
    connect(m_light, &TiltLight::changed, this, [this] {
        if (m_drawing)
            m_drawing->update();
    });
    // The program is not loaded yet, so this puts up the plain grid; loadProgram() calls it again
    // later.
    showDrawing();
    render();
    if (!loader)
        loader = [] { return loadDrillShaderProgram(); };
    fireAndForget(loadProgram(std::move(loader)), u"Loading the close-up's drills"_s);
}

CanvasCloseupPage::~CanvasCloseupPage()
{
    // Child objects are deleted only in the QWidget destructor, when this class's members are
    // already gone. Stopping here keeps a running glide from calling back into them.
    m_glide->stop();
}

QCoro::Task<> CanvasCloseupPage::loadProgram(ShaderLoader loader)
{
    const QPointer<CanvasCloseupPage> alive(this);
    CanvasSizesController::ShaderFuture future = m_controller.drillShader(loader);
    const std::shared_ptr<const DrillShaderProgram> program = co_await future;
    // The page may be closed while the program loads. The pointer is tested first because
    // m_controller is itself reached through the page.
    if (!alive || m_controller.isDisposed())
        co_return;
    // A null program is reported as well; the page then stays with the plain grid.
    m_controller.reportCloseup(program != nullptr);
    m_program = program;
    showDrawing();
    render();
}

// Put together anew on each call, so a changed crop, grid size or inset counts from the next use
// on.
CloseupGeometry CanvasCloseupPage::geometry() const
{
    const CropRect crop = m_controller.cropFor(m_size);
    return {QRectF(crop.left, crop.top, crop.width, crop.height),
            m_controller.gridSizeFor(m_size).columns,
            m_topInset,
            m_bottomInset};
}

// A view set by a gesture wins and is only limited again for this surface. Until then nothing is
// stored, so the opening view adapts to the window size and the insets.
CanvasView CanvasCloseupPage::viewFor(QSizeF surface) const
{
    const CloseupGeometry g = geometry();
    if (m_view)
        return g.limited(*m_view, surface);
    // With a kit the page opens on the whole canvas: limited() cuts the infinite width down to the
    // widest view.
    if (m_kit)
        return g.limited(CanvasView(g.canvas.center().x(),
                                    g.canvas.center().y(),
                                    std::numeric_limits<double>::infinity()),
                         surface);
    // Without a kit it opens around the middle of the picture part the controller reports as
    // shown, or of the canvas if there is none.
    const std::optional<QRectF> shown = m_controller.shownPictureRect();
    const QPointF centre = shown ? shown->center() : g.canvas.center();
    return g.limited(CanvasView(centre.x(), centre.y(), g.widthFor(surface, kOpeningCell)),
                     surface);
}

// Compares the views after limiting, so a drag against the canvas edge returns false and repaints
// nothing. The view is stored even then, which ends the use of the opening view.
bool CanvasCloseupPage::setView(const CanvasView &view, QSizeF surface)
{
    const CanvasView before = viewFor(surface);
    const CanvasView next = geometry().limited(view, surface);
    m_view = next;
    if (next == before)
        return false;
    repaintDrawing();
    return true;
}

bool CanvasCloseupPage::isSparkling() const
{
    // The type of the current drawing is the only record of which kind is shown; without a drawing
    // the cast yields null and the answer is false.
    return qobject_cast<SparklingDrills *>(m_drawing) != nullptr;
}

void CanvasCloseupPage::repaintDrawing()
{
    if (m_drawing)
        m_drawing->update();
}

// Makes the drawing match what is available. The early return keeps the widget when its kind is
// still right, so render() can call this each time.
void CanvasCloseupPage::showDrawing()
{
    const bool sparkling = m_program && m_controller.gridFor(m_size);
    if (m_drawing && sparkling == isSparkling())
        return;
    // Deleting the widget also takes it out of the host's layout. The pointer is set again below
    // before anything else uses it.
    delete m_drawing;
    // The callbacks read the page and the controller when they are called, so the drawing holds no
    // copies that could go stale.
    DrillSource source{[this] { return m_controller.gridFor(m_size); },
                       [this](QSizeF surface) { return viewFor(surface); },
                       [this] { return m_controller.shape(); },
                       [this] { return m_controller.gridFailed(m_size); }};
    if (sparkling) {
        m_drawing = new SparklingDrills(m_program, source, *m_light, !m_animationsDisabled);
    } else {
        m_drawing = new DrillGridView(source);
    }
    m_drawing->setObjectName(u"closeupDrawing"_s);
    // The mouse belongs to the gestures widget around the drawing.
    m_drawing->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_drawingHost->layout()->addWidget(m_drawing);
}

// Brings every widget in line with the controller, the language and the hover state. It may run at
// any time; a disposed controller is left alone.
void CanvasCloseupPage::render()
{
    if (m_controller.isDisposed())
        return;
    const AppLocalizations &texts = m_locale.localizations();
    // Comes first, because the hint below depends on whether the drawing sparkles.
    showDrawing();
    repaintDrawing();
    const bool round = m_controller.shape() == DrillShape::Round;
    m_closeButton->setToolTip(texts.close());
    m_closeButton->setAccessibleName(texts.close());
    m_titleLabel->setText(m_title);
    m_shapeLabel->setText(round ? texts.canvasSizesCloseupRound()
                                : texts.canvasSizesCloseupSquare());
    if (m_kitNote) {
        m_kitNote->setText(m_kit->partial ? texts.canvasSizesKitNotePartial()
                                          : texts.canvasSizesKitNote());
    }
    m_square->setText(texts.filterDrillTypeSquare());
    m_round->setText(texts.filterDrillTypeRound());
    m_square->setChecked(!round);
    m_round->setChecked(round);
    const bool sparkle = isSparkling() && !m_animationsDisabled;
    m_hintIcon->setPixmap(
        whiteIcon(m_hovered ? u"mouse"_s : u"screen_rotation"_s, kHintIcon, *this));
    m_hintText->setText(m_hovered ? texts.canvasSizesPointerHint() : texts.canvasSizesTiltHint());
    // with a kit bar the hint keeps its place while hidden, so the insets do not jump
    if (m_kit) {
        QSizePolicy keep = m_hint->sizePolicy();
        // Room is kept only while the drawing sparkles and the hint can still appear; over a plain
        // grid the bar gives it up.
        keep.setRetainSizeWhenHidden(sparkle);
        m_hint->setSizePolicy(keep);
    }
    // Shown once the pointer has moved over sparkling drills, where it has an effect on the light.
    m_hint->setVisible(sparkle && m_hovered);
    if (m_compare) {
        m_compare->setText(texts.canvasSizesCompare());
        m_compare->setIcon(QIcon(whiteIcon(u"photo_size_select_large"_s, kBarIcon, *this)));
        m_crop->setText(texts.canvasSizesCropPhoto());
        m_crop->setIcon(QIcon(whiteIcon(u"crop"_s, kBarIcon, *this)));
        m_crop->setEnabled(static_cast<bool>(m_kit->crop));
    }
    // New texts can change the bars' heights, so they are laid out and measured again.
    layoutBars();
}

void CanvasCloseupPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutBars();
}

void CanvasCloseupPage::layoutBars()
{
    m_gestures->setGeometry(rect());
    m_shades->setGeometry(rect());
    constexpr int left = 8;
    constexpr int right = 8;
    const int width = std::max(0, this->width() - left - right);
    // Only the wrapping kit note ties the bar's height to its width. Without it heightForWidth()
    // returns -1 and the size hint is used.
    const int topHeight = m_topBar->heightForWidth(width) > 0 ? m_topBar->heightForWidth(width)
                                                              : m_topBar->sizeHint().height();
    m_topBar->setGeometry(left, 6, width, topHeight);
    const int bottomHeight = m_bottomBar->sizeHint().height();
    m_bottomBar->setGeometry(left, height() - 12 - bottomHeight, width, bottomHeight);
    m_topBar->raise();
    m_bottomBar->raise();
    measureBars();
}

// Turns the bars' places into the insets for geometry(). Without a kit the insets are not updated
// and the shades keep their default heights.
void CanvasCloseupPage::measureBars()
{
    if (!m_kit)
        return;
    // QRect::bottom() is the last row inside, hence the 1. A bar at 6 with a height of 90 ends at
    // row 95, which gives an inset of 95 + 1 + 10 = 106.
    const double top = m_topBar->geometry().bottom() + 1 + kBarGap;
    const double bottom = height() - m_bottomBar->geometry().top() + kBarGap;
    // The values come from whole pixels, so comparing them exactly works, and a render that moved
    // no bar causes no second repaint.
    if (top == m_topInset && bottom == m_bottomInset)
        return;
    m_topInset = top;
    m_bottomInset = bottom;
    static_cast<Shades *>(m_shades)->setInsets(top, bottom);
    repaintDrawing();
}

// Watches the pointer on the gestures widget, which covers the page, without taking events away
// from it.
bool CanvasCloseupPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_gestures && event->type() == QEvent::MouseMove && !m_animationsDisabled) {
        const auto *move = static_cast<QMouseEvent *>(event);
        // With a button down the pointer is dragging the view, so the light stays where it is.
        if (move->buttons() == Qt::NoButton && width() > 0 && height() > 0) {
            m_light->follow(move->position(), QSizeF(size()));
            // Only the first such move needs a render(), to bring up the hint; later ones just
            // move the light.
            if (!m_hovered) {
                m_hovered = true;
                render();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace dazz
