#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "blocs/progress_photos_bloc.h"
#include "desktop/kit_pane/kit_pane_model.h"
#include "utils/subscription.h"
#include "widgets/picture_input.h"

class QLabel;
class QProgressBar;

namespace dazz {

class AnalyticsManager;
class ImageDropTarget;
class LocaleService;
class PhotoImageCache;
class PhotoOutbox;
class PhotoTilesModel;
class PhotoTilesView;
class ProjectsRepository;
class UserScope;

// What the photos pane is built from; everything outlives it. The pickers default to the
// system's file dialog, clipboard and title dialog.
struct PhotosPaneServices
{
    ProjectsRepository *projects = nullptr;
    PhotoOutbox *outbox = nullptr;
    QString userId;
    const LocaleService *locale = nullptr;
    PhotoImageCache *images = nullptr;     // null: placeholders
    AnalyticsManager *analytics = nullptr; // null: the app's
    std::function<QCoro::Task<ImagePickResult>(QWidget *from)> pickFile;
    std::function<QCoro::Task<QStringList>()> pastedFiles;
    std::function<QCoro::Task<std::optional<QString>>(QWidget *from, QString proposed)> askTitle;
};

// The signed-in user's objects for the pane.
PhotosPaneServices photosPaneServicesFrom(UserScope &scope, const LocaleService &locale);
// The inspector's photos tab over these services.
InspectorPane desktopPhotosInspectorPane(PhotosPaneServices services);

// One kit's progress photos in the inspector: an add tile, the photos still uploading or
// waiting in the outbox (with Remove), then the stored photos newest first; pictures come by
// the add tile's file dialog, Ctrl+V anywhere in the pane and dropped files. A tile opens the
// gallery. Owns the kit's ProgressPhotosBloc. UI thread.
class DesktopPhotosPane final : public QWidget
{
    Q_OBJECT
public:
    DesktopPhotosPane(PhotosPaneServices services,
                      const Project &project,
                      QWidget *parent = nullptr);
    ~DesktopPhotosPane() override;

    ProgressPhotosBloc &bloc() { return *m_bloc; }

    PhotoTilesModel *model() const { return m_model; }

    PhotoTilesView *tiles() const { return m_tiles; }

    bool isDragging() const { return m_dragging; }

    // The actions of the add tile, the paste key and a drop.
    QCoro::Task<> addPhoto();
    QCoro::Task<> paste();
    QCoro::Task<> addFiles(QStringList files);
    // Opens the gallery on the stored photo at that position.
    void openGallery(int storedIndex);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render(const ProgressPhotosState &state);
    const AppLocalizations &l10n() const;

    PhotosPaneServices m_services;
    std::unique_ptr<ProgressPhotosBloc> m_bloc;
    QProgressBar *m_progress;
    PhotoTilesModel *m_model;
    PhotoTilesView *m_tiles;
    QLabel *m_empty;
    ImageDropTarget *m_drop;
    bool m_dragging = false;
    Subscription m_subscription;
};

} // namespace dazz
