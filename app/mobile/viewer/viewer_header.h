#pragma once

#include <functional>

#include <QWidget>

class QLabel;
class QToolButton;

namespace dazz {

class AppLocalizations;
class BlurredFillImage;
class PhotoImageCache;
class Project;

// The viewer's 280-px header: the cover over a blurred copy of itself (or "No image set"),
// a dark gradient, the name at the bottom left, the status chip at the top right and the back
// button at the top left. A click on a cover opens it full-screen. UI thread.
class ViewerHeader final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 280;

    // Without a picture cache every kit shows the no-image area.
    ViewerHeader(PhotoImageCache *pictures, std::function<void()> back, QWidget *parent = nullptr);

    void render(const AppLocalizations &l10n, const Project &kit);

    QLabel *nameLabel() const { return m_name; }

    QLabel *statusChip() const { return m_status; }

    QToolButton *backButton() const { return m_back; }

    // The no-image area, shown when the kit has no cover.
    QWidget *noImage() const { return m_noImage; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    PhotoImageCache *m_pictures;
    std::function<void()> m_onBack;
    BlurredFillImage *m_picture = nullptr;
    QWidget *m_noImage;
    QLabel *m_noImageText;
    QWidget *m_shade;
    QLabel *m_name;
    QLabel *m_status;
    QToolButton *m_back;
    QString m_url;
};

// A white arrow in a translucent black circle, 40 square.
QToolButton *viewerBackButton(const QString &objectName, QWidget *parent);

} // namespace dazz
