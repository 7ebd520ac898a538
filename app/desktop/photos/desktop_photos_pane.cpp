/*
 * Shows a kit's progress photos as tiles and takes in new ones. Each state of the bloc goes
 * through render(), which rebuilds the tile model, the progress line and the empty text from it.
 * The add tile, the paste key and a drop all end in addFiles(), which passes the files to the bloc
 * and leaves the display to the next state. The picking steps are coroutines that may outlast the
 * pane, so they check a QPointer after waiting and before touching it.
 */
#include "desktop/photos/desktop_photos_pane.h"

#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

#include "desktop/photos/photo_dialogs.h"
#include "desktop/photos/photo_gallery.h"
#include "desktop/photos/photo_tiles.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/date_time.h"
#include "models/labels/formatting_helpers.h"
#include "overlays/snack_bar.h"
#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "services/photos/photo_outbox.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "utils/fire_and_forget.h"
#include "utils/user_scope.h"
#include "widgets/photo_image_cache.h"

using namespace Qt::StringLiterals;

namespace dazz {

PhotosPaneServices photosPaneServicesFrom(UserScope &scope, const LocaleService &locale)
{
    // The pointers are borrowed. The three picker functions stay empty here, and the pane's
    // constructor fills them in.
    PhotosPaneServices services;
    services.projects = &scope.get<ProjectsRepository>();
    services.outbox = &scope.get<PhotoOutbox>();
    services.userId = scope.userId();
    services.locale = &locale;
    services.images = PhotoImageCache::instance();
    return services;
}

InspectorPane desktopPhotosInspectorPane(PhotosPaneServices services)
{
    // The services are captured by value, so the pane can be built at any later time and more than
    // once.
    return {InspectorTab::Photos, [services](const Project &project, QWidget *parent) -> QWidget * {
                return new DesktopPhotosPane(services, project, parent);
            }};
}

// Members are initialised in the order the header declares them: the bloc reads m_services, not
// the moved-from parameter, and the tiles view needs the model. Keep that order when adding
// members.
DesktopPhotosPane::DesktopPhotosPane(PhotosPaneServices services,
                                     const Project &project,
                                     QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_bloc(std::make_unique<ProgressPhotosBloc>(
          project, *m_services.projects, *m_services.outbox, m_services.userId))
    , m_progress(new QProgressBar(this))
    , m_model(new PhotoTilesModel(this))
    , m_tiles(new PhotoTilesView(m_model, m_services.images, this))
    , m_empty(new QLabel(this))
{
    setObjectName(u"photosPane"_s);
    setAccessibleName(u"photos pane"_s);
    setFocusPolicy(Qt::StrongFocus);
    // Only empty functions get a default, so a caller can put in its own pickers.
    if (!m_services.pickFile)
        m_services.pickFile = &selectImageFileFromGalleryWithResult;
    if (!m_services.pastedFiles)
        m_services.pastedFiles = &pastedImageFiles;
    if (!m_services.askTitle) {
        const LocaleService *locale = m_services.locale;
        // The texts are looked up when the question is asked, so a change of language in between
        // is followed.
        m_services.askTitle = [locale](QWidget *from, QString proposed) {
            return askImageTitle(from, locale->localizations(), std::move(proposed));
        };
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_progress->setObjectName(u"photosUploadProgress"_s);
    m_progress->setFixedHeight(2);
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 1000);
    // The strip keeps its 2 px when the bar inside is hidden, so the tiles do not jump when an
    // upload starts or ends.
    auto *strip = new QWidget(this);
    strip->setFixedHeight(2);
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(m_progress);
    layout->addWidget(strip);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 16);
    body->setSpacing(12);
    body->addWidget(m_tiles);
    m_empty->setObjectName(u"photosEmpty"_s);
    m_empty->setWordWrap(true);
    setTextRole(m_empty, TextRole::BodySmall);
    setTone(m_empty, Tone::Muted);
    body->addWidget(m_empty);
    layout->addLayout(body);

    new ImagePasteFilter(this, [this] { fireAndForget(paste(), u"paste a progress photo"_s); });
    m_drop = new ImageDropTarget(
        this,
        [this](const QStringList &files) {
            fireAndForget(addFiles(files), u"add dropped progress photos"_s);
        },
        [this](bool dragging) {
            m_dragging = dragging;
            update();
        });
    m_tiles->installEventFilter(this);
    // the pane's focus is its tiles': the keys reach a tile, Ctrl+V bubbles up to the pane
    setFocusProxy(m_tiles);
    connect(m_tiles, &PhotoTilesView::addClicked, this, [this] {
        fireAndForget(addPhoto(), u"choose a progress photo"_s);
    });
    connect(m_tiles, &PhotoTilesView::photoClicked, this, &DesktopPhotosPane::openGallery);
    connect(m_tiles, &PhotoTilesView::removeClicked, this, [this](const QString &entryId) {
        m_bloc->removePendingPhoto(entryId);
    });
    if (m_services.locale) {
        connect(
            m_services.locale, &LocaleService::changed, this, [this] { render(m_bloc->state()); });
    }
    // Listening starts before watchAll(), so that a state sent during that call is not missed. The
    // render after it fills the pane even if nothing has been sent yet.
    m_subscription = m_bloc->listen([this](const ProgressPhotosState &state) { render(state); });
    m_bloc->watchAll();
    render(m_bloc->state());
}

DesktopPhotosPane::~DesktopPhotosPane()
{
    // The subscription ends first, so that closing the bloc cannot call render() on a pane that is
    // being destroyed.
    m_subscription.cancel();
    m_bloc->close();
}

const AppLocalizations &DesktopPhotosPane::l10n() const
{
    return m_services.locale->localizations();
}

void DesktopPhotosPane::render(const ProgressPhotosState &state)
{
    const AppLocalizations &texts = l10n();
    m_progress->setVisible(state.isUploadInProgress);
    // A progress of 0.375 shows as 375 of 1000. The range is set again each time because the
    // branch without a value leaves it at 0 to 0.
    if (state.uploadProgress) {
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(*state.uploadProgress * 1000));
    } else {
        m_progress->setRange(0, 0); // moving without a value
    }
    QList<PhotoTileItem> items;
    PhotoTileItem add;
    add.kind = PhotoTileItem::Kind::Add;
    add.id = u"add"_s;
    // Matches addFiles(), which takes nothing while an upload runs.
    add.enabled = !state.isUploadInProgress;
    items.append(add);
    // Read from the back, so the last entry of the state comes first among the waiting tiles; the
    // stored photos below are read the same way.
    for (qsizetype i = state.pendingPhotos.size() - 1; i >= 0; --i) {
        const PendingProgressPhoto &pending = state.pendingPhotos[i];
        PhotoTileItem item;
        item.kind = PhotoTileItem::Kind::Pending;
        // The entry id is what removeClicked gives back to removePendingPhoto(); stored photos use
        // their address as id instead.
        item.id = pending.entryId;
        item.title = pending.title;
        item.failed = pending.failure.has_value();
        item.caption = item.failed ? texts.photoUploadFailed() : texts.photoWaitingToUpload();
        item.source = pending.file;
        items.append(item);
    }
    for (qsizetype i = state.progressImages.size() - 1; i >= 0; --i) {
        const ProgressImageRecord &record = state.progressImages[i];
        PhotoTileItem item;
        item.kind = PhotoTileItem::Kind::Photo;
        item.id = record.imageUrl();
        item.title = record.title();
        if (record.dateUploaded())
            item.caption = formatLongDate(texts, *record.dateUploaded());
        item.source = record.imageUrl();
        // The position in progressImages, not the tile's row. With the add tile, two waiting and
        // three stored photos, the first stored tile is in row 3 but has index 2.
        item.storedIndex = int(i);
        items.append(item);
    }
    m_tiles->setAddLabel(texts.addPhoto());
    m_tiles->setRemoveLabel(texts.photoRemove());
    m_model->setItems(items);
    m_empty->setText(texts.noPhotosYet());
    // Only stored photos count, so the text can stand next to tiles that are still waiting.
    m_empty->setVisible(state.progressImages.isEmpty());
}

QCoro::Task<> DesktopPhotosPane::addPhoto()
{
    // The pane may be deleted while the picker is open, and `this` must not be used after that.
    QPointer<DesktopPhotosPane> self(this);
    const ImagePickResult picked = co_await m_services.pickFile(this);
    // a pick error shows nothing
    if (!self || !picked.file)
        co_return;
    // named: g++ 12 fails on a braced list inside a co_await expression
    QStringList chosen{*picked.file};
    co_await addFiles(std::move(chosen));
}

QCoro::Task<> DesktopPhotosPane::paste()
{
    QPointer<DesktopPhotosPane> self(this);
    const QStringList files = co_await m_services.pastedFiles();
    if (!self)
        co_return;
    if (files.isEmpty()) {
        showSnackBar(this, l10n().noImageOnClipboard());
        co_return;
    }
    co_await addFiles(files);
}

// The list is taken by value because the coroutine still needs it after the caller's own list may
// be gone. One file is asked a title for, with its date proposed, and no answer means no upload.
// Several files get their dates as titles without a question.
QCoro::Task<> DesktopPhotosPane::addFiles(QStringList files)
{
    // files given while an upload runs are dropped
    if (files.isEmpty() || m_bloc->state().isUploadInProgress)
        co_return;
    const auto dateOf = [this](const QString &file) {
        // The date is that of the file's last change on disk, not the time of adding.
        return formatLongDate(l10n(), LocalDateTime::fromQDateTime(QFileInfo(file).lastModified()));
    };
    if (files.size() == 1) {
        QPointer<DesktopPhotosPane> self(this);
        const QString proposed = dateOf(files.first());
        const std::optional<QString> title = co_await m_services.askTitle(this, proposed);
        if (!self || !title)
            co_return;
        m_bloc->uploadSelectedFile(files.first(), *title);
        co_return;
    }
    // the outbox sends them one after another, in this order
    for (const QString &file : files)
        m_bloc->uploadSelectedFile(file, dateOf(file));
}

void DesktopPhotosPane::openGallery(int storedIndex)
{
    openKitPhotoGallery(
        this, galleryServicesOf(m_services), m_bloc->state().syncedProject, storedIndex);
}

void DesktopPhotosPane::paintEvent(QPaintEvent *)
{
    if (!m_dragging)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath border;
    // The pen is 2 px wide and centred on the path, so the path is moved in by 1 px; otherwise the
    // outer half of the line would be cut off.
    border.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    painter.setPen(QPen(appliedTheme().colors.primary, 2));
    painter.drawPath(border);
}

void DesktopPhotosPane::mousePressEvent(QMouseEvent *event)
{
    // Ctrl+V works after a click anywhere in the pane
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

bool DesktopPhotosPane::eventFilter(QObject *watched, QEvent *event)
{
    // A press on the tiles goes to them and need not reach mousePressEvent(), so it is watched
    // here. The event is not consumed, and the tiles still handle the click.
    if (watched == m_tiles && event->type() == QEvent::MouseButtonPress)
        setFocus(Qt::MouseFocusReason);
    return QWidget::eventFilter(watched, event);
}

void DesktopPhotosPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Takes the focus as soon as the tab shows, so that paste works without a click first.
    setFocus(Qt::OtherFocusReason);
}

} // namespace dazz
