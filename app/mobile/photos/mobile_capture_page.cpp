/*
 * Shows the camera's live picture and saves one photo. A capture session joins the camera to an
 * image capture and a video sink; each frame from the sink becomes an image that paintEvent draws,
 * so the page paints the preview itself. The shutter starts a save to a file, and the signal that
 * the file is saved pops the route with its path. Errors from the camera or the capture arrive as
 * signals too and leave the page open for another try.
 */
#include "mobile/photos/mobile_capture_page.h"

#include <QCamera>
#include <QCameraDevice>
#include <QDateTime>
#include <QDir>
#include <QImageCapture>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QToolButton>
#include <QVideoFrame>
#include <QVideoSink>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/overlay_route.h"
#include "styles/icons.h"
#include "styles/kit_pane_style.h"
#include "styles/style_properties.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kShutter = 72;

// The icon takes half the button's side, so the 72 pixel shutter carries a 36 pixel icon. It is
// rendered for the parent's pixel ratio to stay sharp.
QToolButton *
roundButton(const QString &objectName, const QString &iconName, int size, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(QIcon(
        iconPixmap(iconName, InspectorStyle::heroText(), size / 2, button->devicePixelRatioF())));
    button->setIconSize(QSize(size / 2, size / 2));
    button->setFixedSize(size, size);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(InspectorStyle::heroCloseStyleSheet());
    return button;
}

} // namespace

// The camera, capture and sink are children of the page, while the session that refers to them is
// held by a unique_ptr member. Members go before the QWidget base deletes its children, so the
// session is gone first.
MobileCapturePage::MobileCapturePage(QWidget *parent)
    : QWidget(parent)
    , m_session(std::make_unique<QMediaCaptureSession>())
    , m_camera(new QCamera(QMediaDevices::defaultVideoInput(), this))
    , m_capture(new QImageCapture(this))
    , m_sink(new QVideoSink(this))
    , m_close(roundButton(u"cameraClose"_s, u"close"_s, 44, this))
    , m_shutter(roundButton(u"cameraShutter"_s, u"photo_camera"_s, kShutter, this))
    , m_message(new QLabel(this))
{
    setObjectName(u"capturePage"_s);
    // Lets the page take keyboard focus, which keyPressEvent needs to see Escape.
    setFocusPolicy(Qt::StrongFocus);
    m_message->setObjectName(u"cameraMessage"_s);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setStyleSheet(InspectorStyle::heroLabelStyleSheet(InspectorStyle::heroText()));
    m_message->hide();
    const AppLocalizations &l10n = currentLocalizations();
    m_close->setToolTip(l10n.close());
    m_close->setAccessibleName(l10n.close());
    m_shutter->setToolTip(l10n.takePhoto());
    m_shutter->setAccessibleName(l10n.takePhoto());

    m_session->setCamera(m_camera);
    m_session->setImageCapture(m_capture);
    m_session->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &MobileCapturePage::showFrame);
    connect(m_close, &QToolButton::clicked, this, [this] { popRoute(this); });
    connect(m_shutter, &QToolButton::clicked, this, &MobileCapturePage::shoot);
    // Leaves only once the file is written, so the path handed to the opener names a finished
    // photo.
    connect(m_capture, &QImageCapture::imageSaved, this, [this](int, const QString &file) {
        m_shooting = false;
        popRoute(this, file);
    });
    // Shared by capture and camera errors. It clears m_shooting and enables the shutter again,
    // since otherwise one failed shot would block the next.
    const auto failed = [this](const QString &error) {
        m_shooting = false;
        logger().error(u"camera capture failed: "_s + error);
        m_message->setText(currentLocalizations().errorDetails(error));
        m_message->show();
        m_shutter->setEnabled(true);
    };
    connect(m_capture,
            &QImageCapture::errorOccurred,
            this,
            [failed](int, QImageCapture::Error, const QString &error) { failed(error); });
    connect(m_camera,
            &QCamera::errorOccurred,
            this,
            [failed](QCamera::Error, const QString &error) { failed(error); });
    m_camera->start();
}

MobileCapturePage::~MobileCapturePage()
{
    // Stops the camera while the session and the sink still exist.
    m_camera->stop();
}

void MobileCapturePage::shoot()
{
    // A second click during a save, or one before the camera is ready, does nothing. Without this
    // a second save could start and the route be popped twice.
    if (m_shooting || !m_capture->isReadyForCapture())
        return;
    m_shooting = true;
    m_shutter->setEnabled(false);
    // The milliseconds since the epoch keep the names of successive photos apart in the temporary
    // folder.
    const QString file =
        QDir::temp().filePath(u"camera_%1.jpg"_s.arg(QDateTime::currentMSecsSinceEpoch()));
    m_capture->captureToFile(file);
}

void MobileCapturePage::showFrame(const QVideoFrame &frame)
{
    // Only the latest frame is kept; update() merges repaints, so frames that come faster than the
    // page paints are skipped.
    m_frame = frame.toImage();
    update();
}

void MobileCapturePage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // Before the first frame the page is plain black.
    if (m_frame.isNull())
        return;
    // Fits the whole frame and centres it, leaving black bars. A 1920 by 1080 frame on a 400 by
    // 800 page becomes 400 by 225, drawn from y = 287.
    const QSize shown = m_frame.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                       shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_frame);
}

void MobileCapturePage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        popRoute(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void MobileCapturePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_close->move(16, 16);
    // On a 400 by 800 page the shutter stands at x = 164, y = 696, which leaves 32 pixels below
    // it.
    m_shutter->move((width() - kShutter) / 2, height() - 32 - kShutter);
    m_message->setGeometry(24, height() / 2 - 40, width() - 48, 80);
}

} // namespace dazz
