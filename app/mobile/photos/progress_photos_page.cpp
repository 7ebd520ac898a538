/*
 * Shows a kit's progress photos and lets the user add more. State flows one way: the bloc reports
 * a state, and render() rebuilds the tiles, the empty text, the deleted message and the upload
 * veil from it. Adding a photo is a chain of coroutines, from the choice of source through the
 * picture and its title to the bloc's upload, whose progress comes back as new states. The page
 * can be destroyed while a step waits, so each step holds a QPointer to it and checks that before
 * touching members again.
 */
#include "mobile/photos/progress_photos_page.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "blocs/progress_photos_bloc.h"
#include "desktop/photos/photo_dialogs.h"
#include "desktop/photos/photo_gallery.h"
#include "desktop/photos/photo_tiles.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "mobile/shell/mobile_bars.h"
#include "mobile/shell/mobile_overlays.h"
#include "overlays/overlay_route.h"
#include "overlays/snack_bar.h"
#include "repos/projects_repository.h"
#include "services/photos/photo_outbox.h"
#include "styles/icons.h"
#include "styles/photo_viewer_colors.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "styles/themed_icon.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "utils/user_scope.h"
#include "widgets/photo_image_cache.h"

using namespace Qt::StringLiterals;

namespace dazz {

constexpr int kAddButton = 56;

// Grey at 30 % over the whole page while an upload runs, taking every click, with a ring
// that shows the upload's share (turning while it is unknown).
class UploadVeil final : public QWidget
{
public:
    // The turn runs from 0 to 360 degrees in 1.2 seconds and repeats without end; each new value
    // asks for a repaint. It is not started here, as the veil begins hidden.
    explicit UploadVeil(QWidget *parent)
        : QWidget(parent)
        , m_turn(new QVariantAnimation(this))
    {
        setObjectName(u"uploadVeil"_s);
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(360.0);
        m_turn->setDuration(1200);
        m_turn->setLoopCount(-1);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
        hide();
    }

    // The animation runs only while the veil is visible and the share unknown. Starting one that
    // already runs does nothing, so repeated states without a share do not make the ring jump.
    void setProgress(std::optional<double> progress)
    {
        m_progress = progress;
        if (isVisible() && !progress)
            m_turn->start();
        else
            m_turn->stop();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(kViewerBusyVeil));
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF ring(width() / 2.0 - 24, height() / 2.0 - 24, 48, 48);
        painter.setPen(QPen(appliedTheme().progressTrack, 4));
        painter.drawEllipse(ring);
        painter.setPen(QPen(appliedTheme().colors.primary, 4, Qt::SolidLine, Qt::RoundCap));
        if (m_progress) {
            // QPainter counts angles in sixteenths of a degree, anticlockwise from three o'clock.
            // So 90 * 16 is the top and a negative span runs clockwise: a share of 0.25 gives
            // -1440, the quarter from twelve to three o'clock. Clamping keeps a share outside 0 to
            // 1 from drawing past the circle.
            painter.drawArc(ring, 90 * 16, -int(std::clamp(*m_progress, 0.0, 1.0) * 360 * 16));
        } else {
            const double at = m_turn->currentValue().toDouble();
            // With the share unknown, a quarter arc goes round clockwise: at 120 degrees it starts
            // at -1920, that is 120 degrees clockwise from three o'clock.
            painter.drawArc(ring, int(-at * 16), 90 * 16);
        }
    }

    // setProgress does not start the turn while the veil is hidden, for example when its page is
    // not on screen yet, so the stored share is applied again once it shows.
    void showEvent(QShowEvent *) override { setProgress(m_progress); }

    // The endless animation would otherwise go on ticking behind a hidden veil.
    void hideEvent(QHideEvent *) override { m_turn->stop(); }

private:
    QVariantAnimation *m_turn;
    std::optional<double> m_progress;
};

namespace {

// Travels through the sheet's route as an int, so addPhoto compares against the same values.
enum class AddWay
{
    Camera = 0,
    Albums = 1,
};

QToolButton *
sheetEntry(const QString &objectName, const QString &iconName, const QString &text, QWidget *parent)
{
    auto *entry = new QToolButton(parent);
    entry->setObjectName(objectName);
    entry->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setThemedIcon(entry, iconName, Tone::OnSurface, 24);
    entry->setIconSize(QSize(24, 24));
    // The two leading spaces widen the gap between icon and text.
    entry->setText(u"  "_s + text);
    entry->setAutoRaise(true);
    entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    entry->setMinimumHeight(56);
    entry->setCursor(Qt::PointingHandCursor);
    setTextRole(entry, TextRole::BodyLarge);
    return entry;
}

// Each entry pops the sheet's route with its AddWay. Dismissing the sheet gives no value, which
// addPhoto takes as a cancel.
QWidget *addSheet(const AppLocalizations &l10n)
{
    auto *sheet = new QWidget;
    sheet->setObjectName(u"addPhotoSheet"_s);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(8, 4, 8, 16);
    column->setSpacing(0);
    QToolButton *camera =
        sheetEntry(u"takePhotoEntry"_s, u"photo_camera"_s, l10n.takePhoto(), sheet);
    QToolButton *albums =
        sheetEntry(u"chooseFromAlbumsEntry"_s, u"photo"_s, l10n.chooseFromAlbums(), sheet);
    column->addWidget(camera);
    column->addWidget(albums);
    QObject::connect(
        camera, &QToolButton::clicked, sheet, [sheet] { popRoute(sheet, int(AddWay::Camera)); });
    QObject::connect(
        albums, &QToolButton::clicked, sheet, [sheet] { popRoute(sheet, int(AddWay::Albums)); });
    return sheet;
}

} // namespace

// Sets no takePhoto, pickFile or askTitle; the page's constructor fills in whichever are empty.
// The projects and the outbox are bare pointers into the scope, so the page must not outlive it.
ProgressPhotosPageServices progressPhotosPageServicesFrom(UserScope &scope, LocaleService &locale)
{
    ProgressPhotosPageServices services;
    services.projects = &scope.get<ProjectsRepository>();
    services.outbox = &scope.get<PhotoOutbox>();
    services.userId = scope.userId();
    services.locale = &locale;
    services.images = PhotoImageCache::instance();
    return services;
}

// The bloc is built from m_services, not from the moved-from parameter, so m_services has to be
// initialised before m_bloc.
ProgressPhotosPage::ProgressPhotosPage(ProgressPhotosPageServices services,
                                       const Project &project,
                                       QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_bloc(std::make_unique<ProgressPhotosBloc>(
          project, *m_services.projects, *m_services.outbox, m_services.userId))
    , m_stack(new QStackedWidget(this))
    , m_bar(new MobileAppBar(false, this))
    , m_model(new PhotoTilesModel(this))
    , m_tiles(new PhotoTilesView(m_model, m_services.images))
    , m_empty(new QLabel)
    , m_deleted(new QLabel)
    , m_add(new QPushButton(this))
    , m_veil(new UploadVeil(this))
{
    setObjectName(u"progressPhotosPage"_s);
    // Sources passed in by the caller win; the empty ones get the device's camera, the image file
    // picker and the title dialog.
    if (!m_services.takePhoto)
        m_services.takePhoto = &takeImageFromCamera;
    if (!m_services.pickFile)
        m_services.pickFile = &selectImageFileFromGalleryWithResult;
    if (!m_services.askTitle) {
        // Captures the locale service rather than the page, so the function does not depend on the
        // page.
        LocaleService *locale = m_services.locale;
        m_services.askTitle = [locale](QWidget *from, QString proposed) {
            return askImageTitle(from, locale->localizations(), std::move(proposed));
        };
    }
    m_bar->addBackButton();

    auto *body = new QWidget;
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"photosScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *grid = new QWidget;
    auto *gridColumn = new QVBoxLayout(grid);
    // The bottom margin is 56 + 24 = 80 pixels. The floating button covers the strip from 16 to 72
    // pixels above the bottom edge, so the last row can be scrolled clear of it.
    gridColumn->setContentsMargins(8, 8, 8, kAddButton + 24);
    gridColumn->addWidget(m_tiles);
    m_empty->setObjectName(u"photosEmpty"_s);
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    setTextRole(m_empty, TextRole::BodyMedium);
    setTone(m_empty, Tone::Muted);
    gridColumn->addWidget(m_empty);
    gridColumn->addStretch(1);
    scroll->setWidget(grid);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(scroll);

    auto *gone = new QWidget;
    m_deleted->setObjectName(u"projectDeletedText"_s);
    m_deleted->setAlignment(Qt::AlignCenter);
    m_deleted->setWordWrap(true);
    m_deleted->setFont(sizedFont(m_deleted->font(), 18));
    auto *goneColumn = new QVBoxLayout(gone);
    goneColumn->addWidget(m_deleted, 1);
    // The order matters: render() picks index 0 for the photos and index 1 for the deleted
    // message.
    m_stack->addWidget(body);
    m_stack->addWidget(gone);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(m_bar);
    page->addWidget(m_stack, 1);

    // The button is in no layout; placeOverlays() positions it over the scrolling body.
    m_add->setObjectName(u"addPhotoButton"_s);
    m_add->setFixedSize(kAddButton, kAddButton);
    m_add->setCursor(Qt::PointingHandCursor);
    setSurface(m_add, u"fab"_s);
    m_add->setIcon(QIcon(
        iconPixmap(u"add_a_photo"_s, appliedTheme().colors.onPrimary, 24, devicePixelRatioF())));
    m_add->setIconSize(QSize(24, 24));
    connect(m_add, &QPushButton::clicked, this, [this] {
        // The click handler cannot wait for a coroutine, so the task runs on by itself under this
        // label.
        fireAndForget(addPhoto(), u"add a progress photo"_s);
    });
    connect(m_tiles, &PhotoTilesView::photoClicked, this, &ProgressPhotosPage::openGallery);
    connect(m_tiles, &PhotoTilesView::removeClicked, this, [this](const QString &entryId) {
        m_bloc->removePendingPhoto(entryId);
    });
    // Texts are set in render(), so a language change just renders the present state again.
    connect(m_services.locale, &LocaleService::changed, this, [this] { render(m_bloc->state()); });
    // Listening starts before watchAll(), so no state that it brings is missed. The explicit
    // render then fills the page even if nothing has been reported yet.
    m_subscription = m_bloc->listen([this](const ProgressPhotosState &state) { render(state); });
    m_bloc->watchAll();
    render(m_bloc->state());
}

ProgressPhotosPage::~ProgressPhotosPage()
{
    // Cancelled first, so that a state reported while the bloc closes cannot reach a page that is
    // being destroyed.
    m_subscription.cancel();
    m_bloc->close();
}

bool ProgressPhotosPage::isVeiled() const
{
    // True only while the veil is really on screen; it is false when the page itself is not shown,
    // even during an upload.
    return m_veil->isVisible();
}

// Rebuilds everything from the state and keeps nothing from the last call, so it can run at any
// time and any number of times.
void ProgressPhotosPage::render(const ProgressPhotosState &state)
{
    const AppLocalizations &l10n = m_services.locale->localizations();
    m_add->setToolTip(l10n.addPhoto());
    m_add->setAccessibleName(l10n.addPhoto());
    // The add button and the veil lie outside the stack, so switching to the message does not hide
    // them; it has to be done by hand here.
    if (!state.syncedProject) {
        // the kit was deleted: the message alone
        m_bar->setTitle(QString());
        m_deleted->setText(l10n.projectDeleted());
        m_stack->setCurrentIndex(1);
        m_add->hide();
        m_veil->hide();
        return;
    }
    m_bar->setTitle(state.syncedProject->projectName().value_or(QString()));
    m_stack->setCurrentIndex(0);
    m_add->show();
    QList<PhotoTileItem> items;
    for (qsizetype i = 0; i < state.progressImages.size(); ++i) {
        const ProgressImageRecord &record = state.progressImages[i];
        PhotoTileItem item;
        item.kind = PhotoTileItem::Kind::Photo;
        item.id = record.imageUrl();
        item.title = record.title();
        item.source = record.imageUrl();
        // Stored photos come first and carry their position in progressImages, which is the index
        // the gallery opens at.
        item.storedIndex = int(i);
        items.append(item);
    }
    for (const PendingProgressPhoto &pending : state.pendingPhotos) {
        PhotoTileItem item;
        item.kind = PhotoTileItem::Kind::Pending;
        // The outbox entry's id comes back through removeClicked and tells the bloc which waiting
        // photo to drop.
        item.id = pending.entryId;
        item.title = pending.title;
        item.failed = pending.failure.has_value();
        item.caption = item.failed ? l10n.photoUploadFailed() : l10n.photoWaitingToUpload();
        // Not uploaded yet, so the tile is drawn from the local file instead of a URL.
        item.source = pending.file;
        items.append(item);
    }
    m_tiles->setRemoveLabel(l10n.photoRemove());
    m_model->setItems(items);
    m_empty->setText(l10n.noPhotosYet());
    // Waiting and failed photos count too: with no stored photo and one waiting, the text stays
    // hidden.
    m_empty->setVisible(items.isEmpty());
    // Shown before its progress is set, because setProgress starts the turning ring only on a
    // visible veil.
    m_veil->setVisible(state.isUploadInProgress);
    m_veil->setProgress(state.uploadProgress);
    placeOverlays();
}

QCoro::Task<> ProgressPhotosPage::addPhoto()
{
    QPointer<ProgressPhotosPage> self(this);
    const std::optional<int> way = co_await showMobileBottomSheet<int>(
        this, addSheet(m_services.locale->localizations()), u"Add Progress Photo"_s);
    // The page is gone or the sheet was dismissed; neither goes further.
    if (!self || !way)
        co_return;
    if (*way == int(AddWay::Camera))
        co_await takePhoto();
    else
        co_await chooseFromAlbums();
}

QCoro::Task<> ProgressPhotosPage::takePhoto()
{
    QPointer<ProgressPhotosPage> self(this);
    QCoro::Task<ImagePickResult> taking =
        pictureFromCamera(this, m_services.takePhoto, m_services.locale);
    const ImagePickResult taken = co_await std::move(taking);
    if (!self)
        co_return;
    // This error is already a full text in the user's language, so it is shown as it is. With
    // neither error nor file the user cancelled, and nothing happens.
    if (taken.error)
        showSnackBar(this, *taken.error);
    else if (taken.file)
        co_await goOn(*taken.file);
}

QCoro::Task<> ProgressPhotosPage::chooseFromAlbums()
{
    QPointer<ProgressPhotosPage> self(this);
    const ImagePickResult picked = co_await m_services.pickFile(this);
    logger().trace(u"Image selected: "_s + picked.file.value_or(u"null"_s));
    if (!self)
        co_return;
    if (picked.error) {
        // The picker's error is a bare detail, unlike the camera's, and is put into the localized
        // sentence here.
        showSnackBar(this, m_services.locale->localizations().errorDetails(*picked.error));
        co_return;
    }
    if (picked.file)
        co_await goOn(*picked.file);
}

// Takes the path by value, so the coroutine keeps its own copy while the title dialog is open.
QCoro::Task<> ProgressPhotosPage::goOn(QString file)
{
    logger().trace(u"Showing the Title dialog"_s);
    QPointer<ProgressPhotosPage> self(this);
    // The proposed title is the day the file was last modified, with the month's name in the app's
    // language rather than the system's.
    const QLocale locale(m_services.locale->languageCode());
    const QString proposed =
        locale.toString(QFileInfo(file).lastModified().date(), u"MMMM dd, yyyy"_s);
    // No title means the dialog was cancelled, and the picture is not uploaded.
    const std::optional<QString> title = co_await m_services.askTitle(this, proposed);
    if (!self || !title)
        co_return;
    // started, not awaited: the outbox uploads it and the veil shows how far it is
    m_bloc->uploadSelectedFile(file, *title);
}

void ProgressPhotosPage::openGallery(int storedIndex)
{
    openKitPhotoGallery(
        this, galleryServicesOf(m_services), m_bloc->state().syncedProject, storedIndex);
}

void ProgressPhotosPage::placeOverlays()
{
    // On a 400 by 800 page the button's corner is at 328, 728, which leaves 16 pixels to the right
    // and below.
    m_add->move(width() - 16 - kAddButton, height() - 16 - kAddButton);
    m_add->raise();
    m_veil->setGeometry(rect());
    // Raised after the button, so the veil covers it and no second photo can be added by a click
    // during an upload.
    m_veil->raise();
}

void ProgressPhotosPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Neither overlay is in a layout, so each resize has to place them again.
    placeOverlays();
}

} // namespace dazz
