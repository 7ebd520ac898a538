#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QWidget>

#include "mobile/photos/mobile_camera.h"
#include "models/project.h"
#include "utils/subscription.h"
#include "widgets/picture_input.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace dazz {

class AnalyticsManager;
class LocaleService;
class MobileAppBar;
class PhotoImageCache;
class PhotoOutbox;
class PhotoTilesModel;
class PhotoTilesView;
class ProgressPhotosBloc;
class ProjectsRepository;
class UploadVeil;
class UserScope;
struct ProgressPhotosState;

// What the page works with; everything outlives it. Empty pickers take the device's.
struct ProgressPhotosPageServices
{
    ProjectsRepository *projects = nullptr;
    PhotoOutbox *outbox = nullptr;
    QString userId;
    LocaleService *locale = nullptr;
    PhotoImageCache *images = nullptr;     // null: placeholders
    AnalyticsManager *analytics = nullptr; // null: the app's
    CameraSource takePhoto;
    std::function<QCoro::Task<ImagePickResult>(QWidget *from)> pickFile;
    std::function<QCoro::Task<std::optional<QString>>(QWidget *from, QString proposed)> askTitle;
};

// The signed-in user's objects for the page.
ProgressPhotosPageServices progressPhotosPageServicesFrom(UserScope &scope, LocaleService &locale);

// One kit's progress photos on a phone page: the photos oldest first (then those still in the
// outbox), the add button's sheet (camera or albums, then the title dialog, then the upload),
// a veil over everything while an upload runs, and the deleted message once the kit is gone.
// A tile opens the gallery there. Owns the kit's ProgressPhotosBloc. UI thread.
class ProgressPhotosPage final : public QWidget
{
    Q_OBJECT
public:
    ProgressPhotosPage(ProgressPhotosPageServices services,
                       const Project &project,
                       QWidget *parent = nullptr);
    ~ProgressPhotosPage() override;

    ProgressPhotosBloc &bloc() const { return *m_bloc; }

    PhotoTilesModel *model() const { return m_model; }

    PhotoTilesView *tiles() const { return m_tiles; }

    QPushButton *addButton() const { return m_add; }

    // The deleted message, shown in place of everything once the kit is gone.
    QLabel *deletedText() const { return m_deleted; }

    bool isVeiled() const;

    // The add sheet; completes when its choice has run up to the upload's start.
    QCoro::Task<> addPhoto();
    // The sheet's two ways.
    QCoro::Task<> takePhoto();
    QCoro::Task<> chooseFromAlbums();
    void openGallery(int storedIndex);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render(const ProgressPhotosState &state);
    QCoro::Task<> goOn(QString file);
    void placeOverlays();

    ProgressPhotosPageServices m_services;
    std::unique_ptr<ProgressPhotosBloc> m_bloc;
    QStackedWidget *m_stack;
    MobileAppBar *m_bar;
    PhotoTilesModel *m_model;
    PhotoTilesView *m_tiles;
    QLabel *m_empty;
    QLabel *m_deleted;
    QPushButton *m_add;
    UploadVeil *m_veil;
    Subscription m_subscription;
};

} // namespace dazz
