/*
 * Decodes a picture, lets the user frame a part of it and hands that part on as the path of a new
 * file. load() and confirm() are coroutines: each copies what its worker needs, waits off the UI
 * thread and then checks a QPointer, because the page may be gone when the work returns.
 * Confirming, cancelling and destruction all end in finish(), where m_answered lets the first
 * answer through and drops later ones.
 */
#include "desktop/kit_check/kit_check_crop_page.h"

#include <QDir>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/overlay_route.h"
#include "services/photos/picture_crop.h"
#include "styles/photo_viewer_colors.h"
#include "styles/style_properties.h"
#include "utils/background_task.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "widgets/crop_editor.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// The most memory the decoder may take for one picture: at 4 bytes a pixel, 512 MB holds about 134
// million pixels, and a larger picture fails to read.
constexpr int kAllocationLimitMb = 512;

QImage readPicture(const QString &path)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file, so that the frame lies over an upright picture.
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    QImage image = reader.read();
    if (image.isNull())
        throw Error(u"the picture cannot be read: "_s + reader.errorString());
    return image;
}

} // namespace

// m_editor is built from m_request.aspectRatio, so m_request must stay declared before it: members
// are initialized in the order of their declaration.
KitCheckCropPage::KitCheckCropPage(KitCheckCropRequest request,
                                   const LocaleService &locale,
                                   std::function<void(std::optional<QString>)> done,
                                   QWidget *parent)
    : QWidget(parent)
    , m_request(std::move(request))
    , m_done(std::move(done))
    , m_editor(new CropEditor(CropEditorSettings{.aspectRatio = m_request.aspectRatio}, this))
    , m_confirm(new QPushButton(this))
    , m_cancel(new QPushButton(this))
{
    setObjectName(u"kitCheckCropPage"_s);
    const AppLocalizations &l10n = locale.localizations();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSpacing(8);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 8, 0);
    auto *title = new QLabel(l10n.kitCheckCrop(), this);
    title->setObjectName(u"cropTitle"_s);
    setTextRole(title, TextRole::TitleMedium);
    useViewerText(title);
    auto *reset = new QPushButton(l10n.reset(), this);
    reset->setObjectName(u"cropReset"_s);
    setButtonVariant(reset, ButtonVariant::Text);
    bar->addWidget(title, 1);
    bar->addWidget(reset);
    layout->addLayout(bar);

    auto *hint = new QLabel(m_request.hint.value_or(l10n.kitCheckCropHint()), this);
    hint->setObjectName(u"cropHint"_s);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    useViewerText(hint, kCropHint);
    hint->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(hint);
    layout->addWidget(m_editor, 1);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    m_cancel->setObjectName(u"cropCancel"_s);
    m_cancel->setText(l10n.cancel());
    setButtonVariant(m_cancel, ButtonVariant::Outlined);
    m_confirm->setObjectName(u"cropConfirmButton"_s);
    m_confirm->setText(m_request.actionLabel.value_or(l10n.desktopAccessCheckAgain()));
    setButtonVariant(m_confirm, ButtonVariant::Primary);
    row->addWidget(m_cancel, 1);
    row->addWidget(m_confirm, 1);
    layout->addLayout(row);
    // Enter presses them, as Space does; Tab reads the page from the top
    for (QPushButton *button : {reset, m_cancel, m_confirm})
        button->setAutoDefault(true);
    setTabOrder(reset, m_editor);
    setTabOrder(m_editor, m_cancel);
    setTabOrder(m_cancel, m_confirm);

    connect(reset, &QPushButton::clicked, m_editor, &CropEditor::reset);
    connect(m_cancel, &QPushButton::clicked, this, &KitCheckCropPage::cancel);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        fireAndForget(confirm(), u"kit check crop"_s);
    });
    fireAndForget(load(), u"kit check crop picture"_s);
}

void KitCheckCropPage::paintEvent(QPaintEvent *)
{
    // dark in both themes
    QPainter(this).fillRect(rect(), QColor::fromRgba(kCropBackground));
}

void KitCheckCropPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_focused)
        return;
    // Later shows leave the focus where the user put it.
    m_focused = true;
    m_confirm->setFocus(Qt::OtherFocusReason);
}

KitCheckCropPage::~KitCheckCropPage()
{
    // a route that closes takes its page with it: only a caller's `done` still hears of it
    m_answered = m_answered || !m_done;
    // A `done` still waiting gets none here; without one m_answered is already true, so the
    // destructor pops no route.
    finish(std::nullopt);
}

QCoro::Task<> KitCheckCropPage::load()
{
    QPointer<KitCheckCropPage> self(this);
    QImage image;
    try {
        // The path is copied, so the worker reads nothing from the page.
        auto work = [path = m_request.file] { return readPicture(path); };
        image = co_await runInBackground<QImage>(std::move(work));
    } catch (const Error &e) {
        // no picture: the confirming button does nothing
        logger().warning(u"crop picture not readable: "_s + e.toString());
    }
    if (!self)
        co_return;
    if (!image.isNull())
        m_editor->setImage(std::move(image));
    // Sent after a failed read too, so a listener has to ask the editor whether it has an image.
    Q_EMIT pictureLoaded();
}

void KitCheckCropPage::setBusy(bool busy)
{
    // Cancel stays enabled: it can answer while the file is being written, and finish() then
    // ignores the path that arrives later.
    m_busy = busy;
    m_confirm->setEnabled(!busy);
}

QCoro::Task<> KitCheckCropPage::confirm()
{
    const std::optional<QRectF> rect = m_editor->cropRect();
    if (m_busy || !m_editor->hasImage() || !rect || rect->width() <= 0 || rect->height() <= 0)
        co_return;
    setBusy(true);
    QPointer<KitCheckCropPage> self(this);
    try {
        // Image, frame and turns are taken before the wait, so edits made meanwhile do not reach
        // the file.
        auto work = [image = m_editor->image(), cut = *rect, turns = m_editor->quarterTurns()] {
            return writeCroppedPng(image, cut, turns, kLongestSide, QDir::tempPath());
        };
        const QString path = co_await runInBackground<QString>(std::move(work));
        if (self)
            finish(path);
    } catch (const std::exception &e) {
        logger().error(u"Cropping the kit check picture failed: "_s + describeException(e));
        // Only a failure frees the button again, for another try; after a success the page has
        // given its answer.
        if (self)
            setBusy(false);
    }
}

void KitCheckCropPage::cancel()
{
    finish(std::nullopt);
}

void KitCheckCropPage::finish(std::optional<QString> file)
{
    if (m_answered)
        return;
    // Set before the answer goes out: closing the page may destroy it, and its destructor calls
    // finish() again.
    m_answered = true;
    if (m_done) {
        // Moved to a local, so the function outlives the page if the call deletes it; no member is
        // touched afterwards.
        auto done = std::move(m_done);
        m_done = nullptr;
        done(std::move(file));
        return;
    }
    if (file)
        popRoute(this, *file);
    else
        popRoute(this);
}

} // namespace dazz
