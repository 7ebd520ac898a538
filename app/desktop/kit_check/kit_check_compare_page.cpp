/*
 * Lets the user compare a picture with a kit's cover, and lists the kits that have no image. The
 * comparison stacks two zoomable views; the cover arrives through the image cache, which is asked
 * again each time it reports a picture ready, and the first answer goes out through a callback
 * that works once. A view keeps a scale and an offset, and its zooming, dragging and resizing all
 * end in the same limits. The list is rebuilt in full whenever the projects, the language or the
 * palette change, and it carries the keyboard focus over to the new rows.
 */
#include "desktop/kit_check/kit_check_compare_page.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "desktop/kit_check/kit_check_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "repos/projects_repository.h"
#include "services/kit_check/kit_texts.h"
#include "styles/icons.h"
#include "styles/kit_check_palette.h"
#include "styles/style_properties.h"
#include "widgets/desktop_button_spinner.h"
#include "widgets/elided_label.h"
#include "widgets/photo_image_cache.h"
#include "widgets/theme_rebuild.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// Picture areas are dark in both themes, so that a photo's own colours stand out.
const QColor &pictureBackdrop()
{
    static const QColor backdrop = QColor::fromRgba(0xFF2A2A30);
    return backdrop;
}

// The full cover is decoded at most this large on its longer side.
constexpr QSize kCoverDecode{2048, 2048};

} // namespace

ZoomablePicture::ZoomablePicture(QWidget *parent)
    : QWidget(parent)
    , m_spinner(new DesktopButtonSpinner(this, 32))
{
    setObjectName(u"zoomablePicture"_s);
    setMinimumHeight(80);
    // Both a click and Tab give the focus, which the zoom keys need.
    setFocusPolicy(Qt::StrongFocus);
    QColor glyphColor(Qt::white);
    glyphColor.setAlphaF(0.54);
    m_spinner->setColor(glyphColor);
    m_spinner->hide();
}

// A null image, which is what QImage gives for a file it cannot read, shows the broken glyph. Any
// zoom of the previous picture is dropped.
void ZoomablePicture::setPicture(const QImage &picture)
{
    m_picture = picture;
    m_source = picture.isNull() ? Source::Broken : Source::Picture;
    m_spinner->hide();
    reset();
}

void ZoomablePicture::setSource(Source source)
{
    m_source = source;
    m_spinner->setVisible(source == Source::Loading);
    QWidget::update();
}

// The smaller ratio makes the whole picture visible: 400 × 300 in a view of 800 × 300 gives ratios
// 2 and 1, so the scale is 1. Small pictures are enlarged to fit. Without a picture or a size the
// result is 1, which avoids dividing by zero.
double ZoomablePicture::fitScale() const
{
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return 1;
    return std::min(double(width()) / m_picture.width(), double(height()) / m_picture.height());
}

double ZoomablePicture::maxScale() const
{
    if (m_picture.isNull())
        return 1;
    // The larger ratio is the scale at which the picture covers the view. For 400 × 300 in 800 ×
    // 300 that is 2, so zooming ends at 8. In a view that has a size this limit is above
    // fitScale(), as the clamp in zoomBy() requires.
    const double cover =
        std::max(double(width()) / m_picture.width(), double(height()) / m_picture.height());
    return 4 * cover;
}

void ZoomablePicture::reset()
{
    m_fitted = true;
    m_scale = fitScale();
    // The offset is the picture's top left corner in widget coordinates. A 400 px wide picture at
    // scale 1 in an 800 px view starts at x = 200.
    m_offset = QPointF((width() - m_picture.width() * m_scale) / 2,
                       (height() - m_picture.height() * m_scale) / 2);
    QWidget::update();
}

void ZoomablePicture::zoomBy(double factor, QPointF at)
{
    if (m_picture.isNull())
        return;
    const double next = std::clamp(m_scale * factor, fitScale(), maxScale());
    // the picture point under `at` stays under it
    const QPointF picturePoint = (at - m_offset) / m_scale;
    // Example: 400 × 300 in an 800 × 300 view, scale 1, offset (200, 0), zoomed by 1.25 at (500,
    // 150). The picture point is (300, 150), so the offset becomes (125, -37.5). clampOffset()
    // keeps the y value but centres x at 150, because 500 px still fit into the view.
    m_scale = next;
    m_offset = at - picturePoint * m_scale;
    // From now on a resize keeps this scale instead of fitting the picture again, until reset() is
    // called.
    m_fitted = false;
    clampOffset();
    QWidget::update();
}

void ZoomablePicture::clampOffset()
{
    const double w = m_picture.width() * m_scale;
    const double h = m_picture.height() * m_scale;
    const auto clampAxis = [](double offset, double shown, double view) {
        // An axis that fits into the view is centred and cannot be dragged. A longer one may move
        // only until its edge meets the view's edge: 375 px shown in 300 allow offsets from -75 to
        // 0, so no gap opens.
        if (shown <= view)
            return (view - shown) / 2;
        return std::clamp(offset, view - shown, 0.0);
    };
    m_offset = QPointF(clampAxis(m_offset.x(), w, width()), clampAxis(m_offset.y(), h, height()));
}

void ZoomablePicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 12, 12);
    painter.setClipPath(clip);
    painter.fillRect(rect(), pictureBackdrop());
    QColor glyphColor(Qt::white);
    glyphColor.setAlphaF(0.54);
    if (m_source == Source::Picture) {
        painter.drawImage(QRectF(m_offset, QSizeF(m_picture.size()) * m_scale), m_picture);
    } else if (m_source != Source::Loading) { // a spinner turns over the backdrop while loading
        const QString name = m_source == Source::Broken ? u"broken_image"_s : u"picture"_s;
        const QPixmap glyph = iconPixmap(name, glyphColor, 40, devicePixelRatioF());
        // The glyph is 40 px wide, so moving it back by 20 centres it.
        painter.drawPixmap(QPointF(width() / 2.0 - 20, height() / 2.0 - 20), glyph);
    }
    if (m_focusRing && hasFocus()) {
        // The ring follows the outer edge, so the picture's clip is lifted first. Its path lies 1
        // px inside, and the radius of 11 instead of 12 keeps its corners parallel to the rounded
        // backdrop.
        painter.setClipping(false);
        painter.setPen(QPen(glyphColor, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 11, 11);
    }
}

void ZoomablePicture::keyPressEvent(QKeyEvent *event)
{
    const QPointF middle(width() / 2.0, height() / 2.0);
    switch (event->key()) {
    case Qt::Key_Plus:
    // On many keyboards plus shares its key with the equals sign, so zooming in works without
    // Shift.
    case Qt::Key_Equal:
        zoomBy(1.25, middle);
        break;
    case Qt::Key_Minus:
        // The exact inverse of the step in: 1.25 × 0.8 = 1, so one step each way returns to the
        // same scale unless a limit was hit.
        zoomBy(1 / 1.25, middle);
        break;
    case Qt::Key_0:
        reset();
        break;
    default:
        QWidget::keyPressEvent(event); // Esc and the rest go to the page around
    }
}

void ZoomablePicture::focusInEvent(QFocusEvent *event)
{
    // Only keyboard navigation shows the ring; a click or focus set by code does not.
    m_focusRing =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QWidget::update();
    QWidget::focusInEvent(event);
}

void ZoomablePicture::focusOutEvent(QFocusEvent *event)
{
    m_focusRing = false;
    QWidget::update();
    QWidget::focusOutEvent(event);
}

void ZoomablePicture::resizeEvent(QResizeEvent *)
{
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    // A picture that was not zoomed follows the new size. A zoomed one keeps its scale and is only
    // moved back inside the limits.
    if (m_fitted)
        reset();
    else
        clampOffset();
}

void ZoomablePicture::wheelEvent(QWheelEvent *event)
{
    // An exponential step makes scrolling even: one notch of 120 gives about 1.2, the same notch
    // back undoes it, and many small steps multiply to the same total as one large one.
    zoomBy(std::pow(1.0015, event->angleDelta().y()), event->position());
    // Accepted so that the widgets around do not scroll as well.
    event->accept();
}

void ZoomablePicture::mousePressEvent(QMouseEvent *event)
{
    m_dragFrom = event->position();
}

void ZoomablePicture::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_offset += event->position() - m_dragFrom;
    // Moved along with every event, so only the latest step is added. Movement past a limit is not
    // saved up: when the pointer turns back, the picture follows at once.
    m_dragFrom = event->position();
    clampOffset();
    QWidget::update();
}

void ZoomablePicture::mouseDoubleClickEvent(QMouseEvent *)
{
    reset();
}

KitCheckComparePage::KitCheckComparePage(QString picture,
                                         Project kit,
                                         LocaleService &locale,
                                         PhotoImageCache *images,
                                         std::function<void(std::optional<bool>)> done,
                                         QWidget *parent)
    : QWidget(parent)
    , m_kit(std::move(kit))
    , m_images(images)
    , m_done(std::move(done))
    , m_yours(new ZoomablePicture(this))
    , m_cover(new ZoomablePicture(this))
{
    const KitCheckPalette &palette = KitCheckPalette::current();
    const AppLocalizations &l10n = locale.localizations();
    setObjectName(u"kitCheckComparePage"_s);
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(8, 8, 16, 8);
    m_close = new QToolButton(this);
    m_close->setObjectName(u"compareClose"_s);
    m_close->setToolTip(l10n.close());
    m_close->setAccessibleName(l10n.close());
    m_close->setAutoRaise(true);
    // a click leaves the focus where it is; Tab still reaches the button
    m_close->setFocusPolicy(Qt::TabFocus);
    // Close gives no answer, which differs from the false of the "not the same" button.
    connect(m_close, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    top->addWidget(m_close);
    QLabel *pageTitle =
        kitcheck::label(l10n.kitCheckCompare(), 18, QFont::Bold, palette.text, this);
    // Collected so that restyle() can recolour the headings later without building the page again.
    m_labels.append(pageTitle);
    top->addWidget(pageTitle, 1);
    column->addLayout(top);

    const QString name = m_kit.projectName().value_or(QString());
    const QString status = kitStatusTitle(l10n, m_kit);
    // A kit without a name is headed by its status alone, with no separator in front.
    const QString coverTitle = name.isEmpty() ? status : name + u" · "_s + status;
    auto *panes = new QVBoxLayout;
    panes->setContentsMargins(16, 4, 16, 12);
    panes->setSpacing(6);
    const auto addPane =
        [&](const QString &title, ZoomablePicture *view, const QString &objectName) {
            QLabel *heading = kitcheck::label(title, 14, QFont::Bold, palette.text, this);
            heading->setWordWrap(false);
            heading->setObjectName(objectName);
            // Cut once at a fixed width, so that a long kit name cannot widen the page.
            heading->setText(heading->fontMetrics().elidedText(title, Qt::ElideRight, 480));
            m_labels.append(heading);
            panes->addWidget(heading);
            panes->addWidget(view, 1);
        };
    addPane(l10n.kitCheckCompareYours(), m_yours, u"compareYoursTitle"_s);
    panes->addSpacing(6);
    addPane(coverTitle, m_cover, u"compareCoverTitle"_s);
    column->addLayout(panes, 1);

    auto *notSame = new WrappingPillButton(l10n.kitCheckNotSame(), false);
    notSame->setObjectName(u"compareNotSame"_s);
    auto *same = new WrappingPillButton(l10n.kitCheckSame(), true);
    same->setObjectName(u"compareSame"_s);
    connect(notSame, &QPushButton::clicked, this, [this] { finish(false); });
    connect(same, &QPushButton::clicked, this, [this] { finish(true); });
    m_bar = kitcheck::answerBar(u"compareBar"_s, notSame, same, this);
    column->addWidget(m_bar);
    m_yours->setObjectName(u"compareYours"_s);
    m_cover->setObjectName(u"compareCover"_s);
    // the pictures are made first, but read after Close
    setTabOrder(m_close, m_yours);
    setTabOrder(m_yours, m_cover);
    setTabOrder(m_cover, notSame);
    setTabOrder(notSame, same);
    restyle();
    // the page opens on the user's picture: keys zoom it, Esc closes, no focus frame shows
    setFocusProxy(m_yours);

    QImage yours(picture);
    m_yours->setPicture(yours);
    loadCover();
    if (m_images) {
        // The signal's argument is ignored: loadCover() asks the cache for its own cover whichever
        // picture became ready, and returns early once the cover is shown.
        connect(m_images, &ImageSource::ready, this, [this](const QString &) { loadCover(); });
    }
}

KitCheckComparePage::~KitCheckComparePage() = default;

void KitCheckComparePage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    rebuildOnPaletteChange(this, event, m_themeRebuild, [this] { restyle(); });
}

// Only recolours the existing widgets. Building them anew on a palette change would lose the zoom
// of both pictures.
void KitCheckComparePage::restyle()
{
    const KitCheckPalette &palette = KitCheckPalette::current();
    setStyleSheet(u"#kitCheckComparePage { background: %1; }"_s.arg(cssColor(palette.background)));
    m_close->setIcon(QIcon(iconPixmap(u"close"_s, palette.text, 22, devicePixelRatioF())));
    for (QLabel *label : std::as_const(m_labels))
        kitcheck::setLabelColor(label, palette.text);
    kitcheck::styleAnswerBar(m_bar);
    update(); // the pill buttons paint from the palette
}

void KitCheckComparePage::loadCover()
{
    const QString url = m_kit.imageUrl().value_or(QString());
    // A kit without an image address and a page without a cache end the same way: a still
    // placeholder, with no spinner waiting for something that cannot arrive.
    if (url.isEmpty() || !m_images) {
        m_cover->setSource(ZoomablePicture::Source::None);
        return;
    }
    // Setting the same cover again would reset the zoom each time the cache reports some other
    // picture.
    if (m_cover->source() == ZoomablePicture::Source::Picture)
        return;
    if (const auto shown = m_images->photo(url, kCoverDecode, 1, ImageFit::Contain)) {
        m_cover->setPicture(shown->toImage());
        return;
    }
    // Asked with the same arguments as the request above, so that the state belongs to the same
    // decode. It separates a failed load from one that is still running.
    const auto state = m_images->photoState(url, kCoverDecode, 1, ImageFit::Contain);
    m_cover->setSource(state == PhotoImageCache::LoadState::Failed
                           ? ZoomablePicture::Source::Broken
                           : ZoomablePicture::Source::Loading);
}

// The callback is taken out of m_done before it is called. A second click, or Close after an
// answer, then finds it empty, and the callback may destroy the page without destroying the
// function that is running.
void KitCheckComparePage::finish(std::optional<bool> answer)
{
    if (m_done)
        std::exchange(m_done, {})(answer);
}

KitsWithoutPhotoPage::KitsWithoutPhotoPage(ProjectsRepository &projects,
                                           LocaleService &locale,
                                           std::function<void(const Project &)> open,
                                           QWidget *parent)
    : QWidget(parent)
    , m_projects(projects)
    , m_locale(locale)
    , m_open(std::move(open))
    , m_title(kitcheck::label({}, 18, QFont::Bold, KitCheckPalette::current().text, this))
    , m_list(new QWidget)
{
    setObjectName(u"kitsWithoutPhotoPage"_s);
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title->setContentsMargins(20, 16, 20, 12);
    column->addWidget(m_title);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: "
                          "transparent; }"_s);
    // the first row takes the focus when the page opens, and Tab scrolls each row into view
    scroll->setFocusPolicy(Qt::NoFocus);
    m_list->setObjectName(u"kitsWithoutPhoto"_s);
    auto *rows = new QVBoxLayout(m_list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // This stretch stays the layout's last item for good: new rows go in before it at count() - 1,
    // and render() clears the list until only the stretch is left. It keeps a short list at the
    // top.
    rows->addStretch();
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);
    m_subscription = m_projects.combinedProjectsStream().listen(
        [this](const ProjectsRepository::ProjectList &) { render(); });
    connect(&m_locale, &LocaleService::changed, this, &KitsWithoutPhotoPage::render);
    // Fills the list now, without waiting for the stream or a language change.
    render();
}

KitsWithoutPhotoPage::~KitsWithoutPhotoPage() = default;

void KitsWithoutPhotoPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    rebuildOnPaletteChange(this, event, m_themeRebuild, [this] { render(); });
}

QSize KitsWithoutPhotoPage::sizeHint() const
{
    return {kPageSheetWidth, QWidget::sizeHint().height()};
}

void KitsWithoutPhotoPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show moves the focus; when the page is shown again later, it stays where the
    // user left it. The flag is set even if the list is empty at that time.
    if (m_focused)
        return;
    m_focused = true;
    const QList<QPushButton *> shown = rows();
    if (!shown.isEmpty())
        shown.first()->setFocus(Qt::OtherFocusReason);
}

QList<QPushButton *> KitsWithoutPhotoPage::rows() const
{
    // from the layout: rows of an earlier build may still wait to be deleted
    QList<QPushButton *> shown;
    const QLayout *layout = m_list->layout();
    for (int i = 0; i < layout->count(); ++i) {
        // The stretch has no widget and the separator lines are plain widgets, so the cast gives
        // null for both and only buttons remain.
        auto *row = qobject_cast<QPushButton *>(layout->itemAt(i)->widget());
        if (row && row->objectName() == u"kitWithoutPhotoRow"_s)
            shown.append(row);
    }
    return shown;
}

// Rebuilds the whole list in a fixed order: pick the kits, note the focused row, take the old rows
// out of the layout, insert the new ones, pass the focus on and only then hide and delete the old
// ones.
void KitsWithoutPhotoPage::render()
{
    const KitCheckPalette &palette = KitCheckPalette::current();
    const AppLocalizations &l10n = m_locale.localizations();
    setStyleSheet(u"#kitsWithoutPhotoPage { background: %1; }"_s.arg(cssColor(palette.background)));
    m_title->setText(l10n.kitCheckNoPhotoTitle());
    m_title->setStyleSheet(u"color: %1; background: transparent;"_s.arg(cssColor(palette.text)));
    QList<Project> shown;
    // Projects come before the wish list. A missing address and an empty one both count as having
    // no photo.
    for (const auto *list : {&m_projects.projectItems(), &m_projects.wishlistItems()}) {
        for (const Project &kit : *list) {
            if (kit.imageUrl().value_or(QString()).isEmpty())
                shown.append(kit);
        }
    }
    // a focused row hands the focus to the row in its place, before it goes: a row that hides
    // with the focus would leave the page without one
    QWidget *focus = window()->focusWidget();
    // Stays -1 when the focus is outside the page or on something other than a row; the rebuild
    // then leaves the focus alone.
    const qsizetype focusedRow =
        focus && isAncestorOf(focus) ? rows().indexOf(qobject_cast<QPushButton *>(focus)) : -1;
    // This local name hides the rows() method, which is why the call further down goes through
    // `this`.
    auto *rows = static_cast<QVBoxLayout *>(m_list->layout());
    QList<QWidget *> old;
    // The last item is the stretch, so the loop stops at one. Deleting an item frees the layout's
    // entry, not its widget, which is kept in `old` until the focus has moved.
    while (rows->count() > 1) {
        QLayoutItem *item = rows->takeAt(0);
        if (QWidget *widget = item->widget())
            old.append(widget);
        delete item;
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const Project &kit = shown[i];
        // Lines stand only between rows: three kits get two lines.
        if (i > 0) {
            // the line starts where the texts do, under the cover
            auto *line = new QWidget(m_list);
            line->setObjectName(u"kitWithoutPhotoLine"_s);
            line->setFixedHeight(1);
            line->setAttribute(Qt::WA_StyledBackground);
            // The left border has the rows' own background colour and so hides the start of the
            // line; the visible part begins after the indent.
            line->setStyleSheet(u"#kitWithoutPhotoLine { background: %1; border-left: %2px solid "
                                "%3; }"_s.arg(cssColor(palette.border))
                                    .arg(kRowIndent)
                                    .arg(cssColor(palette.surface)));
            rows->insertWidget(rows->count() - 1, line);
            line->show();
        }
        auto *row = new QPushButton(m_list);
        row->setObjectName(u"kitWithoutPhotoRow"_s);
        row->setCursor(Qt::PointingHandCursor);
        row->setAutoDefault(true); // Enter opens the kit, as Space does
        row->setAccessibleName(kit.projectName().value_or(QString()));
        // the ring's room is kept when it is not shown, so the focus moves no text
        row->setStyleSheet(
            u"#kitWithoutPhotoRow { background: %1; border: 2px solid transparent; } "
            "#kitWithoutPhotoRow:hover { background: %2; } "
            "#kitWithoutPhotoRow:focus { border-color: %3; }"_s.arg(
                cssColor(palette.surface), cssColor(palette.subtleFill), cssColor(palette.accent)));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 12, 10);
        line->setSpacing(16);
        auto *cover = new KitCover(nullptr, kit, 6, false, row);
        cover->setFixedSize(40, 40);
        cover->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(cover);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new ElidedLabel(row);
        name->setObjectName(u"kitWithoutPhotoName"_s);
        name->setText(kit.projectName().value_or(QString()));
        name->setStyleSheet(u"color: %1; background: transparent;"_s.arg(cssColor(palette.text)));
        QFont nameFont = name->font();
        nameFont.setPixelSize(15);
        nameFont.setWeight(QFont::Medium);
        name->setFont(nameFont);
        texts->addWidget(name);
        QLabel *status = kitcheck::label(
            kitStatusTitle(l10n, kit), 13, QFont::Normal, palette.secondaryText, row);
        status->setObjectName(u"kitWithoutPhotoStatus"_s);
        status->setWordWrap(false);
        texts->addWidget(status);
        line->addLayout(texts, 1);
        line->addWidget(kitcheck::iconLabel(u"chevron_right"_s, palette.secondaryText, 20, row));
        // The labels cover most of the button, so clicks and hovering must pass through them to
        // reach it.
        for (QLabel *label : row->findChildren<QLabel *>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A push button computes its size from its own text and icon, not from a layout set on it.
        // Without this minimum the row would be too low for its contents.
        row->setMinimumHeight(line->sizeHint().height());
        // The kit is captured by value, because `shown` ends with this call while the row lives
        // on.
        connect(row, &QPushButton::clicked, this, [this, kit] {
            if (m_open)
                m_open(kit);
        });
        rows->insertWidget(rows->count() - 1, row);
        row->show(); // a list shown already shows a new row only when told
    }
    const QList<QPushButton *> built = this->rows();
    // The focus goes by position, not by kit. If the fifth of five rows had it and four are left,
    // min(4, 3) picks the new last row.
    if (focusedRow >= 0 && !built.isEmpty())
        built[std::min(focusedRow, built.size() - 1)]->setFocus(Qt::OtherFocusReason);
    // the click that opened a kit may still be running in its row
    for (QWidget *widget : std::as_const(old)) {
        // Hidden at once, because the old rows are out of the layout but would still be painted
        // over the new ones until they are deleted.
        widget->hide();
        widget->deleteLater();
    }
}

} // namespace dazz
