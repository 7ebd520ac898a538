/*
 * Keeps the editor's 4:3 picture in step with the controller and hands clicks and drops to the
 * caller's callbacks. The three subscriptions, the text callback and setCrop() all end in
 * render(), which reads the controller afresh, stores the outcome in m_look and turns to the
 * matching page of the stack. It then calls placeButtons(), which sets the geometry of the
 * picture, buttons, mark and error by hand. Painting and mouse handling take their decisions from
 * m_look, so a new look must be set in render() and nowhere else.
 */
#include "desktop/editor/editor_image_slot.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "blocs/project_editor_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "styles/app_theme.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "widgets/desktop_button_spinner.h"
#include "widgets/photo_thumbnail.h"
#include "widgets/picture_input.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Upper bound in megabytes for one decoded picture. At 4 bytes a pixel, 12000 x 9000 takes about
// 412 MB and is read; a picture over the bound comes back null and the plain fill is painted in
// its place.
constexpr int kPictureLimitMb = 512;

// A picture file on this computer, drawn to cover the widget; read once per path.
class LocalPicture final : public QWidget
{
public:
    using QWidget::QWidget;

    // Reads the file on the calling thread. render() calls this on every change, so the early
    // return on an equal path is what keeps the picture from being decoded each time; a failed
    // read is remembered under its path in the same way.
    void setPath(const QString &path)
    {
        if (path == m_path)
            return;
        m_path = path;
        QImageReader reader(path);
        // Turns the picture as its stored orientation says, which has to be set before read().
        reader.setAutoTransform(true);
        reader.setAllocationLimit(kPictureLimitMb);
        m_pixmap = QPixmap::fromImage(reader.read());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Null before the first path and after a file that could not be read.
        if (m_pixmap.isNull()) {
            painter.fillRect(rect(), appliedTheme().colors.surfaceContainerHighest);
            return;
        }
        drawFittedPixmap(painter, QRectF(rect()), m_pixmap, ImageFit::Cover);
    }

private:
    QString m_path;
    QPixmap m_pixmap;
};

} // namespace

EditorImageSlot::EditorImageSlot(const EditorContext &context,
                                 ImageSlotActions actions,
                                 PhotoImageCache *cache,
                                 QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_actions(std::move(actions))
    , m_cache(cache)
    , m_area(new QWidget(this))
    , m_stack(new QStackedLayout)
    , m_busy(new QWidget)
    , m_pictureHolder(new QWidget)
    , m_thumbnail(new PhotoThumbnail(cache, QString(), ImageFit::Cover, m_pictureHolder))
    , m_localPicture(new LocalPicture(m_pictureHolder))
    , m_empty(new QWidget)
    , m_emptyIcon(new QLabel(m_empty))
    , m_emptyTitle(new QLabel(m_empty))
    , m_emptyHint(new QLabel(m_empty))
    , m_buttons(new QWidget(m_pictureHolder))
    , m_crop(new QPushButton(m_buttons))
    , m_change(new QPushButton(m_buttons))
    , m_waiting(new QLabel(m_pictureHolder))
    , m_error(new QLabel(this))
{
    // The initialisers run in the header's member order, so each parent exists before its
    // children. m_buttons and m_waiting come after the two picture widgets in m_pictureHolder, and
    // later siblings lie on top, which keeps them visible over the picture.
    setObjectName(u"imageSlot"_s);
    m_crop->setObjectName(u"cropButton"_s);
    m_change->setObjectName(u"changeButton"_s);
    m_waiting->setObjectName(u"waitingToUpload"_s);
    m_error->setObjectName(u"imageError"_s);
    m_empty->setObjectName(u"emptySlot"_s);
    m_empty->setCursor(Qt::PointingHandCursor);

    auto *spinnerBox = new QVBoxLayout(m_busy);
    spinnerBox->addWidget(new DesktopButtonSpinner(m_busy), 0, Qt::AlignCenter);

    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(16, 12, 16, 12);
    emptyColumn->setSpacing(6);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(m_emptyHint);
    emptyColumn->addStretch(1);
    setFontWeight(m_emptyTitle, 600);
    setTextRole(m_emptyHint, TextRole::BodySmall);
    setTone(m_emptyHint, Tone::Muted);
    m_emptyHint->setWordWrap(true);
    m_emptyHint->setAlignment(Qt::AlignCenter);

    auto *buttonRow = new QHBoxLayout(m_buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(6);
    buttonRow->addWidget(m_crop);
    buttonRow->addWidget(m_change);
    for (QPushButton *button : {m_crop, m_change})
        setButtonVariant(button, ButtonVariant::Primary);
    m_waiting->setAttribute(Qt::WA_StyledBackground);
    m_waiting->setProperty("editorTint", true);
    m_waiting->setContentsMargins(8, 3, 8, 3);

    // The order of the pages must match the order of Look (Busy 0, Picture 1, Empty 2), because
    // render() uses the enum's value as the index. The pages have no parent until setLayout()
    // below gives them to m_area.
    m_stack->addWidget(m_busy);
    m_stack->addWidget(m_pictureHolder);
    m_stack->addWidget(m_empty);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_area->setLayout(m_stack);
    m_area->setAttribute(Qt::WA_TransparentForMouseEvents, false);

    m_error->setWordWrap(true);
    setTone(m_error, Tone::Error);
    setTextRole(m_error, TextRole::BodySmall);
    m_error->hide();

    // The callback is looked up at the click, so one put in later by setCrop() works without a new
    // connection.
    connect(m_crop, &QPushButton::clicked, this, [this] {
        if (m_actions.crop)
            m_actions.crop();
    });
    connect(m_change, &QPushButton::clicked, this, [this] {
        if (m_actions.pick)
            m_actions.pick();
    });
    // A drag that comes or goes only needs a repaint: paintEvent() asks the drop target itself
    // whether files are over it.
    m_drop = new ImageDropTarget(
        this,
        [this](const QStringList &pictures) {
            if (m_actions.drop)
                m_actions.drop(pictures);
        },
        [this](bool) { update(); });

    // onTexts() runs this callback at once as well as on each language change, so this is also the
    // first render(). All widgets that render() touches must be built by now.
    context.onTexts(this, [this](const AppLocalizations &l10n) {
        m_crop->setText(l10n.kitCheckCrop());
        m_change->setText(l10n.change());
        m_emptyTitle->setText(l10n.setImage());
        m_emptyHint->setText(dropOrPasteHint(l10n));
        m_waiting->setText(l10n.photoWaitingToUpload());
        render();
    });
    ProjectEditorController &controller = context.controller;
    // The values passed in are ignored, as render() reads all three sources again; the order in
    // which they change therefore makes no difference. The cover's url has no listener here, so a
    // new one shows at the next render().
    m_follows.push_back(
        controller.imageEditState().listen([this](const ProjectImageEditState &) { render(); }));
    m_follows.push_back(
        controller.pendingCover().listen([this](const std::optional<QString> &) { render(); }));
    m_follows.push_back(controller.coverError().listen(
        [this](const std::optional<CoverUploadError> &) { render(); }));
}

bool EditorImageSlot::isOutlined() const
{
    return m_drop->isDragging();
}

// An empty function hides the Crop button, hence the render() after the change.
void EditorImageSlot::setCrop(std::function<void()> crop)
{
    m_actions.crop = std::move(crop);
    render();
}

// The picture's height plus, while the error shows, a gap of 6 and its wrapped text. Width 328
// gives 246; an error 32 high makes it 284. placeButtons() uses the same figures, so the two must
// change together.
int EditorImageSlot::heightForWidth(int width) const
{
    const int error = m_error->isVisible() ? m_error->heightForWidth(width) + 6 : 0;
    return width * 3 / 4 + error;
}

QSize EditorImageSlot::sizeHint() const
{
    return {328, heightForWidth(328)};
}

void EditorImageSlot::render()
{
    ProjectEditorController &controller = m_context.controller;
    // Once the state stream is closed there is nothing left to follow, and the slot keeps its last
    // look.
    if (controller.imageEditState().isClosed())
        return;
    const ProjectImageEditState state = controller.imageEditState().hasValue()
                                            ? controller.imageEditState().value()
                                            : ProjectImageEditState::ImageNotSet;
    const std::optional<QString> &url = controller.edited().imageUrl();
    const std::optional<QString> pending =
        controller.pendingCover().hasValue() ? controller.pendingCover().value() : std::nullopt;
    // An upload wins over everything else. Picture needs a stored url or a pending file, so
    // ImageSet with neither falls through to Empty. That is also why url can be dereferenced below
    // when nothing is pending.
    if (state == ProjectImageEditState::ImageUploading)
        m_look = Look::Busy;
    else if (state == ProjectImageEditState::ImageSet && (url || pending))
        m_look = Look::Picture;
    else
        m_look = Look::Empty;
    m_stack->setCurrentIndex(int(m_look));
    if (m_look == Look::Picture) {
        // a picture waiting to upload stands in for the stored cover it will replace
        m_thumbnail->setVisible(!pending);
        m_localPicture->setVisible(bool(pending));
        // The header knows m_localPicture only as a QWidget since its class is local to this
        // source; the constructor makes it a LocalPicture, which the cast relies on.
        if (pending)
            static_cast<LocalPicture *>(m_localPicture)->setPath(*pending);
        else
            m_thumbnail->setUrl(*url);
    }
    m_waiting->setVisible(m_look == Look::Picture && pending);
    // Crop works on the stored cover, so it goes away while another picture waits to replace it;
    // Change stays.
    m_crop->setVisible(bool(m_actions.crop) && !pending);
    // Drawn anew each time, to take the muted colour and the screen's pixel ratio of the moment.
    m_emptyIcon->setPixmap(
        iconPixmap(u"add_a_photo"_s, toneColor(Tone::Muted), 32, devicePixelRatioF()));

    const AppLocalizations &l10n = m_context.locale.localizations();
    const std::optional<CoverUploadError> error =
        controller.coverError().hasValue() ? controller.coverError().value() : std::nullopt;
    // Visibility and text must be settled before placeButtons() and updateGeometry(), as both the
    // label's place and heightForWidth() depend on them.
    m_error->setVisible(error.has_value());
    if (error) {
        m_error->setText(*error == CoverUploadError::Unreadable ? l10n.editorPictureUnreadable()
                                                                : l10n.editorPictureRefused());
    }
    placeButtons();
    // The error may have come, gone or changed its line count, so the surrounding layout has to
    // ask for the height again.
    updateGeometry();
}

// At width 328 the picture is 246 high; a button row of 150 x 32 then goes to (168, 204), 10 from
// the right and bottom edges, and an error starts at y 252.
void EditorImageSlot::placeButtons()
{
    const int pictureHeight = width() * 3 / 4;
    m_area->setGeometry(0, 0, width(), pictureHeight);
    // the holder's own size follows the stack's layout only later: place by the area's size
    const QRect picture(0, 0, width(), pictureHeight);
    m_thumbnail->setGeometry(picture);
    m_localPicture->setGeometry(picture);
    m_buttons->adjustSize();
    const QSize buttons = m_buttons->sizeHint();
    m_buttons->setGeometry(picture.width() - buttons.width() - 10,
                           picture.height() - buttons.height() - 10,
                           buttons.width(),
                           buttons.height());
    m_waiting->adjustSize();
    m_waiting->move(10, 10);
    if (m_error->isVisible())
        m_error->setGeometry(0, pictureHeight + 6, width(), m_error->heightForWidth(width()));
}

void EditorImageSlot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void EditorImageSlot::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = appliedTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn in by 1 on each side so the 2 wide outline, which spreads 1 to either side of the box,
    // is not cut at the widget's edge.
    const QRectF box = QRectF(0, 0, width(), width() * 3 / 4).adjusted(1, 1, -1, -1);
    if (m_look == Look::Empty || m_look == Look::Busy) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colors.surfaceContainerLow);
        painter.drawRoundedRect(box, 10, 10);
        // The solid outline below takes the place of the dashes during a drag.
        if (!m_drop->isDragging())
            paintDashedBorder(painter, box, theme.colors.outlineVariant, 1.5);
    }
    if (m_drop->isDragging()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(theme.colors.primary, 2));
        painter.drawRoundedRect(box, 10, 10);
    }
}

// The empty page and its labels leave mouse events unhandled, so a click on them travels up to
// here. The test against the picture's area keeps a click on the error text under it from opening
// the picker.
void EditorImageSlot::mouseReleaseEvent(QMouseEvent *event)
{
    const QRect picture(0, 0, width(), width() * 3 / 4);
    if (event->button() == Qt::LeftButton && m_look == Look::Empty
        && picture.contains(event->position().toPoint()) && m_actions.pick) {
        m_actions.pick();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace dazz
