#pragma once

#include <functional>
#include <optional>

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "models/project.h"
#include "utils/subscription.h"
#include "widgets/theme_rebuild.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace dazz {

class LocaleService;
class DesktopButtonSpinner;
class PhotoImageCache;
class ProjectsRepository;

// A picture to zoom and pan: from the one that fits the view to four times the one that
// covers it; a wheel zooms around the pointer, a drag pans, a double click fits it again. A
// turning spinner while `loading`, a broken-picture icon when it cannot be shown, a picture
// icon when there is none. UI thread.
class ZoomablePicture final : public QWidget
{
    Q_OBJECT
public:
    enum class Source
    {
        None,
        Loading,
        Picture,
        Broken,
    };

    explicit ZoomablePicture(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    void setSource(Source source);

    Source source() const { return m_source; }

    DesktopButtonSpinner *spinner() const { return m_spinner; }

    double scale() const { return m_scale; }

    double fitScale() const;
    double maxScale() const;

    // Two of them fill a page dialog of the largest size.
    QSize sizeHint() const override { return {488, 300}; }

    void zoomBy(double factor, QPointF at);
    void reset();

protected:
    void paintEvent(QPaintEvent *event) override;
    // + and - zoom around the middle, 0 fits the picture again
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void clampOffset();

    QImage m_picture;
    DesktopButtonSpinner *m_spinner;
    Source m_source = Source::None;
    double m_scale = 1;
    QPointF m_offset; // the picture's top left in the view
    QPointF m_dragFrom;
    bool m_fitted = true;
    bool m_focusRing = false; // focus that came by the keyboard shows
};

// The user's picture above a matched kit's cover, both zoomable, and the question whether
// they are the same kit: `done` gets true, false, or none for Close (a page dismissed around
// it tells nothing). It opens with the focus on the user's picture and follows theme
// switches. UI thread.
class KitCheckComparePage final : public QWidget
{
    Q_OBJECT
public:
    KitCheckComparePage(QString picture,
                        Project kit,
                        LocaleService &locale,
                        PhotoImageCache *images,
                        std::function<void(std::optional<bool>)> done,
                        QWidget *parent = nullptr);
    ~KitCheckComparePage() override;

    ZoomablePicture *yours() const { return m_yours; }

    ZoomablePicture *cover() const { return m_cover; }

    void setDone(std::function<void(std::optional<bool>)> done) { m_done = std::move(done); }

protected:
    void changeEvent(QEvent *event) override;

private:
    void loadCover();
    void finish(std::optional<bool> answer);
    void restyle();

    Project m_kit;
    QPointer<PhotoImageCache> m_images;
    std::function<void(std::optional<bool>)> m_done;
    ZoomablePicture *m_yours;
    ZoomablePicture *m_cover;
    QToolButton *m_close = nullptr;
    QList<QLabel *> m_labels;
    QWidget *m_bar = nullptr;
    ThemeRebuild m_themeRebuild;
};

// The collection's kits, then the wishlist's items, that have no cover photo, following the
// repository; a click on one calls `open`. UI thread; the repository outlives it.
class KitsWithoutPhotoPage final : public QWidget
{
    Q_OBJECT
public:
    KitsWithoutPhotoPage(ProjectsRepository &projects,
                         LocaleService &locale,
                         std::function<void(const Project &)> open,
                         QWidget *parent = nullptr);
    ~KitsWithoutPhotoPage() override;

    static constexpr int kRowIndent = 72;

    // One row a kit, in the order shown.
    QList<QPushButton *> rows() const;

    // As wide as a page sheet: a page dialog takes its content's own size, and the rows
    // alone would make it too narrow for their names and statuses.
    QSize sizeHint() const override;

    void setOpen(std::function<void(const Project &)> open) { m_open = std::move(open); }

protected:
    void changeEvent(QEvent *event) override;
    // the first row takes the focus: Enter or Space opens it, Esc leaves
    void showEvent(QShowEvent *event) override;

private:
    void render();

    ProjectsRepository &m_projects;
    LocaleService &m_locale;
    std::function<void(const Project &)> m_open;
    QLabel *m_title;
    QWidget *m_list;
    ThemeRebuild m_themeRebuild;
    bool m_focused = false;
    Subscription m_subscription;
};

} // namespace dazz
