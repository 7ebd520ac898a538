#pragma once

#include <memory>

#include <QImage>
#include <QWidget>

class QCamera;
class QImageCapture;
class QLabel;
class QMediaCaptureSession;
class QToolButton;
class QVideoFrame;
class QVideoSink;

namespace dazz {

// The camera's live picture with a shutter and a close button, on a full-screen dialog route.
// The shutter writes the photo to the temporary folder and pops the route with its path; close
// pops it with none. A capture failure is shown on the page, which stays. UI thread.
class MobileCapturePage final : public QWidget
{
    Q_OBJECT
public:
    explicit MobileCapturePage(QWidget *parent = nullptr);
    ~MobileCapturePage() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void shoot();
    void showFrame(const QVideoFrame &frame);

    std::unique_ptr<QMediaCaptureSession> m_session;
    QCamera *m_camera;
    QImageCapture *m_capture;
    QVideoSink *m_sink;
    QImage m_frame;
    QToolButton *m_close;
    QToolButton *m_shutter;
    QLabel *m_message;
    bool m_shooting = false;
};

} // namespace dazz
