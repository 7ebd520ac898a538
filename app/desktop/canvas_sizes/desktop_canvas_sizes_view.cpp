/*
 * Lays out the step that compares canvas sizes: panes with their size radios on the left, a
 * scrolling side panel of fixed width on the right and a title row above. The state lives in the
 * controller: controls here call into it, its changed signal runs render(), and render() pushes
 * texts and state back into the widgets. Panes and chips are made anew when they differ from the
 * lists kept at the last build, and the focus moves over to the new ones. The asking for a size
 * and the use action are coroutines, which check after the wait that the view still exists.
 */
#include "desktop/canvas_sizes/desktop_canvas_sizes_view.h"

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/canvas_sizes/canvas_closeup_page.h"
#include "desktop/canvas_sizes/canvas_size_controls.h"
#include "desktop/canvas_sizes/canvas_step_navigator.h"
#include "desktop/canvas_sizes/canvas_view_gestures.h"
#include "desktop/canvas_sizes/canvas_zoom_control.h"
#include "desktop/canvas_sizes/picture_map.h"
#include "desktop/canvas_sizes/view_glide.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "services/canvas_sizes/canvas_sizes_controller.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "utils/fire_and_forget.h"
#include "widgets/beside_or_above_layout.h"
#include "widgets/theme_rebuild.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// The map's 324 plus the side panel's margins of 20 left and right: 324 + 40 = 364. Change them
// together, since the side does not scroll sideways.
constexpr int kSideWidth = 364;
constexpr int kMapWidth = 324;
constexpr int kDesktopCanvasSizesViewGap = 8;

// Children laid out in rows, wrapping, `kGap` apart; its height follows its width.
class ChipFlow final : public QWidget
{
public:
    using QWidget::QWidget;

    // Makes the panel's layout ask for heightForWidth(); otherwise it would go by the size hint,
    // whose height is worked out for the map's width alone.
    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override { return place(width, false); }

    QSize sizeHint() const override { return {kMapWidth, heightForWidth(kMapWidth)}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(width(), true); }

private:
    // Measures and places with the same walk, so the reported height fits the rows that get laid
    // out. With a width of 324 and chips of 150, 150 and 100, each 30 high, the second starts at
    // 158 and ends at 308; the third would end at 416, so it wraps to y = 38 and the result is 68.
    // With no chips shown it is 0.
    int place(int width, bool move) const
    {
        int x = 0;
        int y = 0;
        int rowHeight = 0;
        for (QWidget *chip : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // Not isVisible(): that is false for every chip while the view itself is not on
            // screen, and the height would come out as 0.
            if (chip->isHidden())
                continue;
            chip->ensurePolished(); // a selected chip's bold label is wider
            const QSize hint = chip->sizeHint();
            // The x > 0 test keeps a chip that is wider than the whole row at the row's start;
            // wrapping it would only leave a blank row above it.
            if (x > 0 && x + hint.width() > width) {
                x = 0;
                y += rowHeight + kDesktopCanvasSizesViewGap;
                rowHeight = 0;
            }
            if (move)
                chip->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + kDesktopCanvasSizesViewGap;
            rowHeight = std::max(rowHeight, hint.height());
        }
        return y + rowHeight;
    }
};

QWidget *divider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QWidget(parent);
    setSurface(line, u"divider"_s);
    line->setAttribute(Qt::WA_StyledBackground);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

// Made without text: render() fills it in, so that a change of language reaches it too.
QLabel *sectionLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setProperty("canvasText", u"secondary"_s);
    setTextRole(label, TextRole::LabelLarge);
    return label;
}

} // namespace

// An empty `back` makes no arrow at all: m_back stays null, and the other methods test for that.
CanvasStepHeader::CanvasStepHeader(std::function<void()> close,
                                   std::function<void()> back,
                                   QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_close(new QToolButton(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    m_row = row;
    // `back` is tested here and below before it is moved into the connection, after which it must
    // not be read. The left margin is 10 beside an arrow and 20 without one, the same pair as in
    // setBackVisible().
    row->setContentsMargins(back ? 10 : 20, 8, 10, 8);
    row->setSpacing(6);
    if (back) {
        m_back = new QToolButton(this);
        // orderTabs() finds this button and the close button by their object names, so a new name
        // has to be changed there too.
        m_back->setObjectName(u"stepBackButton"_s);
        m_back->setAutoRaise(true);
        connect(m_back, &QToolButton::clicked, this, std::move(back));
        row->addWidget(m_back);
    }
    m_title->setObjectName(u"stepTitle"_s);
    setTextRole(m_title, TextRole::TitleMedium);
    setFontWeight(m_title, 600);
    // With its size hint ignored, a long title gets cut off and does not force the window wider.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1);
    m_close->setObjectName(u"stepCloseButton"_s);
    m_close->setAutoRaise(true);
    connect(m_close, &QToolButton::clicked, this, std::move(close));
    row->addWidget(m_close);
    column->addLayout(row);
    column->addWidget(divider(Qt::Horizontal, this));
    setIcons();
}

void CanvasStepHeader::setIcons()
{
    if (m_back)
        m_back->setIcon(icon(u"arrow_back"_s, Tone::Default, 18));
    m_close->setIcon(icon(u"close"_s, Tone::Default, 20));
}

void CanvasStepHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // the glyphs are drawn in the theme's colours: a theme switch draws them again
    rebuildOnPaletteChange(this, event, m_themeRebuild, [this] { setIcons(); });
}

void CanvasStepHeader::setBackVisible(bool visible)
{
    // Without an arrow the margin already has its value from the constructor.
    if (!m_back)
        return;
    m_back->setVisible(visible);
    m_row->setContentsMargins(visible ? 10 : 20, 8, 10, 8);
}

void CanvasStepHeader::render(const QString &title, const QString &closeText)
{
    m_title->setText(title);
    m_close->setToolTip(closeText);
    // The button shows only a glyph, so screen readers need the text as its name.
    m_close->setAccessibleName(closeText);
    if (m_back)
        m_back->setAccessibleName(m_back->toolTip());
}

// The members are made in the order the class declares them, not in the order of this list;
// m_colors has to stay declared ahead of m_zoom, which is built from it. `ownsController` also
// decides whether there is a back action, and an empty `use` leaves out the use button.
DesktopCanvasSizesView::DesktopCanvasSizesView(CanvasSizesController &controller,
                                               std::function<void()> close,
                                               bool ownsController,
                                               UseAction use,
                                               const LocaleService &locale,
                                               bool animationsDisabled,
                                               QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_close(std::move(close))
    , m_ownsController(ownsController)
    , m_use(std::move(use))
    , m_locale(locale)
    , m_animationsDisabled(animationsDisabled)
    , m_colors(CanvasSizesColors::current())
    , m_glide(new ViewGlide(this))
    , m_header(nullptr)
    , m_picturesArea(new QWidget(this))
    , m_map(new PictureMap(controller, QSizeF(kMapWidth, 200)))
    , m_zoom(new CanvasZoomControl(controller, locale, m_colors, animationsDisabled))
    , m_sizesLabel(sectionLabel(this))
    , m_chips(new ChipFlow)
    , m_drillsLabel(sectionLabel(this))
    , m_shape(new CanvasSizesSegmented(
          2,
          [this](int i) { m_controller.setShape(i == 0 ? DrillShape::Square : DrillShape::Round); },
          nullptr))
    , m_unit(new CanvasSizesSegmented(
          2,
          [this](int i) {
              m_controller.setUnit(i == 0 ? SizeMeasureUnit::Cm : SizeMeasureUnit::Inch);
          },
          nullptr))
    , m_note(new QLabel)
{
    setObjectName(u"desktopCanvasSizesView"_s);
    // As a child the controller is deleted by the QObject base destructor, after the body of this
    // view's destructor, which still calls it.
    if (m_ownsController)
        m_controller.setParent(this);
    std::function<void()> back;
    if (!m_ownsController) {
        // The navigator is looked up at the click, not now: the view may not stand in one yet
        // while it is being built.
        back = [this] {
            if (CanvasStepNavigator *navigator = CanvasStepNavigator::of(this))
                navigator->pop();
        };
    }
    // m_close is copied, not moved, because useSize() calls it as well.
    m_header = new CanvasStepHeader(m_close, back, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    column->addLayout(body, 1);

    auto *pictures = new QVBoxLayout(m_picturesArea);
    pictures->setContentsMargins(20, 16, 20, 16);
    pictures->setSpacing(12);
    // The stretches above and below keep the panes in the middle when their maximum height from
    // resizeEvent() leaves room over.
    pictures->addStretch();
    m_picturesRow = new QHBoxLayout;
    m_picturesRow->setSpacing(kDesktopCanvasSizesViewGap);
    m_radiosRow = new QHBoxLayout;
    m_radiosRow->setSpacing(kDesktopCanvasSizesViewGap);
    pictures->addLayout(m_picturesRow, 1);
    pictures->addLayout(m_radiosRow);
    pictures->addStretch();
    body->addWidget(m_picturesArea, 1);
    body->addWidget(divider(Qt::Vertical, this));

    auto *scroll = new QScrollArea(this);
    // its controls take the focus (and scroll into view), not the area itself
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFixedWidth(kSideWidth);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *side = new QWidget;
    // The map, the zoom control, the chips, the switches and the note were made without a parent;
    // putting them in this layout makes `side` their parent, and the scroll area takes over `side`
    // in setWidget().
    auto *panel = new QVBoxLayout(side);
    panel->setContentsMargins(20, 16, 20, 16);
    panel->setSpacing(10);
    panel->addWidget(m_map, 0, Qt::AlignHCenter);
    panel->addWidget(m_zoom);
    panel->addWidget(divider(Qt::Horizontal, side));
    panel->addWidget(m_sizesLabel);
    m_chips->setObjectName(u"sizeChips"_s);
    panel->addWidget(m_chips);
    panel->addSpacing(6);
    panel->addWidget(m_drillsLabel);
    // one above the other where the labels are long (Spanish) for the side's fixed width
    auto *switches = new BesideOrAboveLayout;
    switches->addWidget(m_shape, 0, Qt::AlignLeft);
    switches->addStretch();
    switches->addWidget(m_unit, 0, Qt::AlignLeft);
    m_shape->setObjectName(u"shapeSwitch"_s);
    m_unit->setObjectName(u"unitSwitch"_s);
    m_shape->segment(0)->setObjectName(u"squareSegment"_s);
    m_shape->segment(1)->setObjectName(u"roundSegment"_s);
    m_unit->segment(0)->setObjectName(u"cmSegment"_s);
    m_unit->segment(1)->setObjectName(u"inchSegment"_s);
    panel->addLayout(switches);
    m_note->setWordWrap(true);
    m_note->setProperty("canvasText", u"secondary"_s);
    setTextRole(m_note, TextRole::BodySmall);
    panel->addWidget(m_note);
    // Without a use action m_useButton stays null, which render() and orderTabs() check.
    if (m_use) {
        m_useButton = canvasSizeUseButton(side);
        // A slot cannot wait for a coroutine, so the task is handed to fireAndForget() with a text
        // that says what it was doing.
        connect(m_useButton, &QPushButton::clicked, this, [this] {
            fireAndForget(useSize(), u"Using the picked canvas size"_s);
        });
        panel->addSpacing(6);
        panel->addWidget(m_useButton);
    }
    panel->addStretch();
    scroll->setWidget(side);
    body->addWidget(scroll);

    connect(&m_controller, &CanvasSizesController::changed, this, &DesktopCanvasSizesView::render);
    connect(&m_locale, &LocaleService::changed, this, &DesktopCanvasSizesView::render);
    // Mouse presses go to the child widgets and not to this view, so the filter sits on the
    // application and eventFilter() picks out the ones inside.
    qApp->installEventFilter(this);
    // Comes last, since it writes to the widgets made above and builds the first panes and chips.
    render();
}

DesktopCanvasSizesView::~DesktopCanvasSizesView()
{
    // The glide, the header and an owned controller are all children and still exist in this body.
    // The close is reported before the controller is disposed.
    qApp->removeEventFilter(this);
    m_glide->stop();
    if (m_ownsController) {
        m_controller.reportClosed();
        m_controller.dispose();
    }
}

int DesktopCanvasSizesView::mapHeightFor(int availableHeight)
{
    // A height of 560 gives 160; 700 gives 300, cut to 200; 450 gives 50, raised to 120.
    return std::clamp(availableHeight - 400, 120, 200);
}

// Brings every widget in line with the controller and the language. It runs on each change of
// either, so the costly parts are guarded: panes by the comparison below, chips by the one in
// rebuildChips(). The rest is simply set again.
void DesktopCanvasSizesView::render()
{
    // A controller that this view does not own can be disposed while the view lives on, and a
    // language change or a show event would still lead here.
    if (m_controller.isDisposed())
        return;
    const AppLocalizations &texts = m_locale.localizations();
    m_header->render(texts.canvasSizesScreenTitle(), texts.close());
    const CanvasStepNavigator *navigator = CanvasStepNavigator::of(this);
    m_header->setBackVisible(!m_ownsController && navigator && navigator->canPop());
    // Must come before the loops below, which give newly made panes and radios their texts.
    if (m_controller.panes() != m_paneSizes)
        rebuildPanes();
    for (CanvasSizePicture *picture : std::as_const(m_pictures))
        picture->render(texts);
    for (CanvasSizeRadio *radio : std::as_const(m_radios))
        radio->render(texts);
    m_sizesLabel->setText(texts.canvasSizesOtherTitle());
    rebuildChips();
    m_drillsLabel->setText(texts.canvasSizesDrills());
    // Segment 0 is square and 1 is round, and for the unit 0 is centimetres and 1 is inches. The
    // callbacks in the constructor count the same way, so the two places have to change together.
    m_shape->render({texts.filterDrillTypeSquare(), texts.filterDrillTypeRound()},
                    m_controller.shape() == DrillShape::Square ? 0 : 1);
    m_unit->render({texts.unitCm(), texts.unitInch()},
                   m_controller.unit() == SizeMeasureUnit::Cm ? 0 : 1);
    m_note->setText(texts.canvasSizesNote());
    if (m_useButton)
        renderCanvasSizeUseButton(*m_useButton, m_controller, texts);
    // Has to follow the rebuilding of panes and chips, because it chains the widgets that exist
    // now.
    orderTabs();
}

void DesktopCanvasSizesView::orderTabs()
{
    // panes and chips are made anew as the sizes change, at the end of the window's chain
    QList<QWidget *> order;
    // A name that is not found is left out, as with the arrow of a header that has no back action.
    for (const QString &name : {u"stepBackButton"_s, u"stepCloseButton"_s}) {
        if (auto *button = m_header->findChild<QWidget *>(name))
            order.append(button);
    }
    for (CanvasSizePicture *picture : std::as_const(m_pictures))
        order.append(picture);
    for (CanvasSizeRadio *radio : std::as_const(m_radios))
        order.append(radio);
    for (const QString &name : {u"zoomOutButton"_s, u"zoomSlider"_s, u"zoomInButton"_s}) {
        if (auto *control = m_zoom->findChild<QWidget *>(name))
            order.append(control);
    }
    // Children are listed in the order they were made, which is also the order ChipFlow lays them
    // out in. Dropped chips have no parent any more and do not turn up.
    for (QWidget *chip : m_chips->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        order.append(chip);
    for (CanvasSizesSegmented *segments : {m_shape, m_unit}) {
        order.append(segments->segment(0));
        order.append(segments->segment(1));
    }
    if (m_useButton)
        order.append(m_useButton);
    // Links neighbours pair by pair: A, B, C become A to B, then B to C.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void DesktopCanvasSizesView::rebuildPanes()
{
    // a pane or radio may be the sender of the change that rebuilds them
    const auto drop = [](QWidget *old) {
        // Losing the parent takes the widget out of its layout at once, while the deletion waits
        // for the event loop, when the sender's signal has returned.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    };
    // the focus stays on the pane or size in the same place, as the user left it
    const QWidget *focus = QApplication::focusWidget();
    // Worked out before the old widgets are dropped, because hiding the focused one moves the
    // focus elsewhere.
    qsizetype focusedPicture = -1;
    qsizetype focusedRadio = -1;
    for (qsizetype i = 0; focus && i < m_pictures.size(); ++i) {
        if (m_pictures[i] == focus || m_pictures[i]->isAncestorOf(focus))
            focusedPicture = i;
        // value() gives null past the end of the list, which cannot match, as `focus` is not null
        // inside this loop.
        if (m_radios.value(i) == focus)
            focusedRadio = i;
    }
    for (QWidget *old : std::as_const(m_pictures))
        drop(old);
    for (QWidget *old : std::as_const(m_radios))
        drop(old);
    m_pictures.clear();
    m_radios.clear();
    // What render() compares with next time; left as it was, the panes would be rebuilt on every
    // change.
    m_paneSizes = m_controller.panes();
    for (const CanvasSize &size : std::as_const(m_paneSizes)) {
        // The callback holds the size by value: `size` refers into m_paneSizes, which the next
        // rebuild replaces.
        auto *picture = new CanvasSizePicture(
            m_controller,
            *m_glide,
            size,
            m_colors.palette.accent,
            [this, size] { openCloseup(size); },
            m_picturesArea);
        picture->setObjectName(u"canvasSizePicture"_s);
        m_picturesRow->addWidget(picture, 1);
        m_pictures.append(picture);
        auto *radio = new CanvasSizeRadio(m_controller, size, m_colors, m_picturesArea);
        radio->setObjectName(u"canvasSizeRadio"_s);
        m_radiosRow->addWidget(radio, 1);
        m_radios.append(radio);
    }
    // If the second of two panes had the focus and just one is left, index 1 is out of range and
    // the last pane takes it.
    if (focusedPicture >= 0 && !m_pictures.isEmpty())
        m_pictures.value(focusedPicture, m_pictures.last())->setFocus(Qt::OtherFocusReason);
    if (focusedRadio >= 0 && !m_radios.isEmpty())
        m_radios.value(focusedRadio, m_radios.last())->setFocus(Qt::OtherFocusReason);
}

// Works out what the chips should show, and makes them all anew if sizes, labels or selection
// differ from the last build. The labels carry the language and the kit mark, so a change in
// either is noticed too.
void DesktopCanvasSizesView::rebuildChips()
{
    const AppLocalizations &texts = m_locale.localizations();
    const QList<CanvasSize> chips = m_controller.chips();
    QStringList labels;
    QList<bool> selected;
    for (const CanvasSize &size : chips) {
        QString label = canvasSizeLabel(texts, size);
        if (m_controller.kitSize() == size)
            label = texts.canvasSizesYourKit() + u" · "_s + label;
        labels.append(label);
        selected.append(m_controller.shown().contains(size));
    }
    // The other-size label goes last, so `labels` is one longer than `chips` and `selected`;
    // labels.last() below counts on that.
    labels.append(texts.canvasSizesOtherSize());
    const QList<QPushButton *> olds =
        m_chips->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
    // the controller also changes as grids get built: chips that stay as they are stay, with
    // the focus on them and under an overlay that one of them opened
    if (!olds.isEmpty() && chips == m_chipSizes && labels == m_chipLabels
        && selected == m_chipSelected)
        return;
    // a chip chosen with the keyboard keeps the focus through its rebuild: the same size's,
    // else the one in its place
    const qsizetype focused = olds.indexOf(QApplication::focusWidget());
    const bool otherFocused = focused >= 0 && olds[focused]->objectName() == u"otherSizeChip"_s;
    // An index into the old chips is also one into m_chipSizes, as they were made in that order.
    // It has to be read here, before the list is overwritten.
    const std::optional<CanvasSize> focusedSize =
        focused >= 0 && focused < m_chipSizes.size() && !otherFocused
            ? std::optional(m_chipSizes[focused])
            : std::nullopt;
    for (QPushButton *old : olds) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater(); // the clicked chip is still in its signal
    }
    m_chipSizes = chips;
    m_chipLabels = labels;
    m_chipSelected = selected;
    QList<QPushButton *> made;
    for (qsizetype i = 0; i < chips.size(); ++i) {
        const CanvasSize size = chips[i];
        QPushButton *chip = canvasSizeChip(labels[i], selected[i], m_chips);
        chip->setObjectName(u"sizeChip"_s);
        connect(chip, &QPushButton::clicked, this, [this, size] {
            m_controller.selectChip(size);
            render();
        });
        // A child added to a parent that is already on screen stays hidden until it is shown, and
        // ChipFlow skips hidden chips.
        chip->show();
        made.append(chip);
    }
    QPushButton *other = canvasSizeChip(labels.last(), false, m_chips);
    other->setObjectName(u"otherSizeChip"_s);
    connect(other, &QPushButton::clicked, this, [this] {
        render();
        fireAndForget(askOtherSize(), u"Asking for another canvas size"_s);
    });
    other->show();
    made.append(other);
    if (focused >= 0) {
        // If the focus was on chip 2 and its size is now at 3, chip 3 gets it; if the size is
        // gone, the new chip 2 does, or the other-size chip when there are not that many.
        const qsizetype same = focusedSize ? chips.indexOf(*focusedSize) : -1;
        QPushButton *next = otherFocused ? other
                            : same >= 0  ? made[same]
                                         : made.value(focused, other);
        next->setFocus(Qt::OtherFocusReason);
    }
    // Tells the panel that the height may differ. If the size stays the same Qt sends no resize
    // event, and the new chips would lie on top of each other in the corner, so one is sent by
    // hand to place them.
    m_chips->updateGeometry();
    QResizeEvent relayout(m_chips->size(), m_chips->size());
    QCoreApplication::sendEvent(m_chips, &relayout);
}

void DesktopCanvasSizesView::openCloseup(const CanvasSize &size)
{
    CanvasStepNavigator *navigator = CanvasStepNavigator::of(this);
    if (!navigator)
        return;
    // The page keeps this callback, so it holds a guarded pointer, which turns null if the
    // navigator is deleted first.
    const QPointer<CanvasStepNavigator> guard(navigator);
    auto *page = new CanvasCloseupPage(
        m_controller,
        size,
        canvasSizeLabel(m_locale.localizations(), size),
        std::nullopt,
        [guard] {
            if (guard)
                guard->pop();
        },
        m_locale,
        m_animationsDisabled);
    navigator->push(u"Canvas Sizes Close-up"_s, page);
}

QCoro::Task<> DesktopCanvasSizesView::askOtherSize()
{
    const QPointer<DesktopCanvasSizesView> alive(this);
    const std::optional<QSizeF> size =
        co_await askOtherCanvasSize(this, m_controller.unit(), m_locale.localizations());
    // The view may be gone after the wait, so `alive` has to be tested before m_controller, a
    // member, is touched. No size in the answer means there is nothing to add.
    if (!alive || !size || m_controller.isDisposed())
        co_return;
    m_controller.addOtherSize(size->width(), size->height());
}

QCoro::Task<> DesktopCanvasSizesView::useSize()
{
    const QPointer<DesktopCanvasSizesView> alive(this);
    // A copy in the coroutine's own frame: the view, and m_use with it, may be deleted while the
    // action still runs.
    UseAction use = m_use;
    const bool used = co_await use();
    if (!alive || !used)
        co_return;
    // After a successful use the step goes back if there is one to go back to, and otherwise
    // closes. An action that gives false leaves the view open.
    CanvasStepNavigator *navigator = CanvasStepNavigator::of(this);
    if (navigator && navigator->canPop())
        navigator->pop();
    else if (m_close)
        m_close();
}

bool DesktopCanvasSizesView::eventFilter(QObject *watched, QEvent *event)
{
    // any press inside the view stops a glide first; the press still reaches its target
    // (a pane's own gesture layer sees it first, so that a tap there only stops the glide)
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()
        && isAncestorOf(static_cast<QWidget *>(watched))) {
        // Climbs from the pressed widget to this view; a gesture layer on the way means the press
        // belongs to a pane, which deals with the glide itself.
        bool onPane = false;
        for (const QObject *o = watched; o && o != this; o = o->parent())
            onPane = onPane || qobject_cast<const CanvasViewGestures *>(o) != nullptr;
        if (!onPane)
            m_glide->stop();
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopCanvasSizesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    render(); // the back arrow depends on the navigator it now stands in
}

void DesktopCanvasSizesView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_map->setLargest(QSizeF(kMapWidth, mapHeightFor(height() - m_header->height())));
    // each pane at most one and a half times as tall as it is wide
    const int paneWidth = (m_picturesArea->width() - 56) / 2;
    // A pane 400 wide may be 600 high. The floor of 80 holds while the area is still narrow: a
    // width of 100 gives panes of 22 and a height of only 33.
    for (CanvasSizePicture *picture : std::as_const(m_pictures))
        picture->setMaximumHeight(std::max(80, paneWidth * 3 / 2));
}

} // namespace dazz
