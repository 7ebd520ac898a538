#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "models/project.h"

class QLabel;
class QToolButton;
class QVariantAnimation;

namespace dazz {

class AnalyticsManager;
class AppLocalizations;
class DesktopButtonSpinner;
class ImageUploadsService;
class LocaleService;
class OverlayRoute;
class PhotoImageCache;
class ProjectsRepository;

// What the gallery writes through and shows with; everything outlives it.
struct GalleryServices
{
    ProjectsRepository *projects = nullptr;
    ImageUploadsService *uploads = nullptr; // null: nothing released
    PhotoImageCache *images = nullptr;
    const LocaleService *locale = nullptr;
    AnalyticsManager *analytics = nullptr; // null: the app's
};

// A kit's progress photos, one at a time over the whole window, on black: the title and an
// edit menu (Edit Title, Delete) in a bar on top, Left and Right change the photo, the wheel
// zooms, Esc closes. Unzoomed, a sideways drag swipes to the next photo (resisting and
// springing back at either end) and a drag up or down far enough closes the gallery; the
// photos slide on Qt's animation timer. Works on its own copy of the list; its writes change the
// stored list by URL, so photos added elsewhere meanwhile stay. Busy while a write runs (input
// blocked); a failed write shows a message. UI thread.
class GalleryPhotoViewWrapper final : public QWidget
{
    Q_OBJECT
public:
    GalleryPhotoViewWrapper(GalleryServices services,
                            QList<ProgressImageRecord> photos,
                            int index,
                            QString projectId,
                            QWidget *parent = nullptr);

    int currentIndex() const { return m_index; }

    const QList<ProgressImageRecord> &photos() const { return m_photos; }

    bool isBusy() const { return m_busy; }

    double zoom() const { return m_zoom; }

    // How far the current photo is shown off its place: sideways while a swipe runs or the
    // photos slide, up or down while the gallery is dragged away.
    QPointF photoOffset() const { return {m_slide, m_lift}; }

    bool isSliding() const;

    QString shownTitle() const;

    void showPhoto(int index);
    QCoro::Task<> editTitle();
    QCoro::Task<> deleteCurrent();
    QCoro::Task<> openMenu();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setBusy(bool busy);
    void render();
    void close();
    void failed();
    const AppLocalizations &l10n() const;
    AnalyticsManager &analytics() const;
    QRectF imageArea() const;
    void paintPhoto(QPainter &painter, int index, QPointF offset, double zoom, QPointF pan);
    void setIndex(int index);
    // Moves the sideways and the up-or-down offsets back to 0 from where they are.
    void slideHome();

    GalleryServices m_services;
    QList<ProgressImageRecord> m_photos;
    int m_index;
    QString m_projectId;
    bool m_busy = false;
    double m_zoom = 1.0; // over the contained scale
    QPointF m_pan;
    QPointF m_dragFrom;
    QPointF m_pressAt;
    enum class Drag
    {
        None,
        Pending, // pressed, not yet past the slop
        Pan,
        Swipe,
        Lift,
    };
    Drag m_drag = Drag::None;
    double m_slide = 0;  // the current photo's sideways offset; its neighbours follow it
    double m_lift = 0;   // the whole gallery's offset up or down while dragged away
    QPointF m_slideFrom; // the offsets a slide home started from
    QLabel *m_title;
    QToolButton *m_edit;
    QToolButton *m_back;
    QWidget *m_veil;
    DesktopButtonSpinner *m_spinner;
    QVariantAnimation *m_slideAnimation;
};

// Shows the gallery on the window's root overlay layer.
OverlayRoute *openPhotoGallery(QWidget *from,
                               GalleryServices services,
                               QList<ProgressImageRecord> photos,
                               int index,
                               QString projectId);

// The gallery's services out of a photos page's, which name theirs alike.
template <typename PageServices>
GalleryServices galleryServicesOf(const PageServices &page)
{
    return {page.projects, &page.outbox->uploads(), page.images, page.locale, page.analytics};
}

// Shows the gallery at the stored kit's photo `storedIndex`; none when the kit is not stored
// (yet) or has no such photo.
OverlayRoute *openKitPhotoGallery(QWidget *from,
                                  GalleryServices services,
                                  const std::optional<Project> &kit,
                                  int storedIndex);

} // namespace dazz
