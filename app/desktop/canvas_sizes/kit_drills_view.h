#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QWidget>

#include "desktop/canvas_sizes/desktop_canvas_sizes_dialog.h"
#include "models/project.h"
#include "services/canvas_sizes/canvas_size.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace dazz {

class CanvasSizesController;
class CanvasSizesDialog;
class ProjectsRepository;
struct CanvasSizesSources;
class LocaleService;
class UserScope;

// What the kit-in-drills view uses of the kits, the photos and the crop page, so that tests
// and the kit pages can put their own in.
struct KitDrillsSources
{
    std::function<std::optional<Project>(const QString &id)> kitById;
    std::function<QCoro::Task<>(Project kit)> storeKit;
    // a local file of the cover photo; throws when it cannot be fetched
    std::function<QCoro::Task<QString>(QString url)> kitPhotoFile;
    // a controller for the picture and the kit, or none after `failed`; may throw
    std::function<QCoro::Task<std::unique_ptr<CanvasSizesController>>(
        QString path, Project kit, std::function<void()> failed)>
        controllerFor;
    CanvasCropPageMaker cropPage;
    // uploads the cropped file as the kit's cover photo; false when it was not saved
    std::function<QCoro::Task<bool>(QString cropped)> replacePhoto;
    bool animationsDisabled = false;
};

// The dimensions a picked size is stored with: turned like the kit's stored sides, or like
// the picture when the kit has none.
PictureDimensions pickedKitDimensions(const Project &kit,
                                      const CanvasSize &picked,
                                      int pictureWidth,
                                      int pictureHeight);

// A kit's cover photo as drills at its own size: the close-up with Compare and Crop, or the
// sizes view straight away for a kit without a usable size. Owns its controller; the first
// step of its canvas sizes dialog.
class KitDrillsView final : public QWidget
{
    Q_OBJECT

public:
    KitDrillsView(Project kit,
                  KitDrillsSources sources,
                  CanvasSizesDialog &dialog,
                  const LocaleService &locale,
                  QWidget *parent = nullptr);
    ~KitDrillsView() override;

    CanvasSizesController *controller() const { return m_controller.get(); }

    bool hasFailed() const { return m_failed; }

    bool isComparing() const { return m_comparing; }

    QCoro::Task<> show(std::optional<QString> file = std::nullopt);
    QCoro::Task<bool> usePicked();
    QCoro::Task<> crop();
    void compare();

Q_SIGNALS:
    void notSaved();

private:
    Project currentKit() const;
    void rebuild();

    Project m_kit;
    KitDrillsSources m_sources;
    CanvasSizesDialog &m_dialog;
    const LocaleService &m_locale;
    std::optional<QString> m_file;
    std::unique_ptr<CanvasSizesController> m_controller;
    bool m_failed = false;
    bool m_busy = false;
    bool m_comparing = false;
    int m_generation = 0;
    QWidget *m_content = nullptr;
};

// Shows the kit-in-drills dialog over `from`'s nearest overlay layer, starting large;
// completes when it closes. The kit details' DesktopKitDrillsButton calls it.
QCoro::Task<> showDesktopKitDrills(QWidget *from,
                                   Project kit,
                                   KitDrillsSources sources,
                                   const LocaleService &locale);

// As above after logging the "kit_page" opening.
QCoro::Task<> startDesktopKitDrills(QWidget *from,
                                    Project kit,
                                    KitDrillsSources sources,
                                    const LocaleService &locale,
                                    std::function<void(const QString &source)> opened);

// The kit-in-drills sources over the kits repository and the canvas sizes sources; the photo
// loader (kitPhotoFile) and the photo replacement (replaceKitPhoto) come from the photo
// pipeline.
KitDrillsSources
desktopKitDrillsSources(ProjectsRepository &kits,
                        CanvasSizesSources sizes,
                        std::function<QCoro::Task<QString>(QString url)> kitPhotoFile,
                        std::function<QCoro::Task<bool>(QString cropped)> replacePhoto);

// What the kit details' drills button runs: the kit in drills over the user's kits, the photo
// cache and the cover replacement through the photo outbox's uploads. The scope must hold the
// kits, the canvas sizes sources and the photo outbox.
std::function<void(QWidget *from, const Project &kit)>
desktopKitDrillsOpener(UserScope &scope, const LocaleService &locale);

// The kit details' pill: "Try canvas sizes" when the kit tries sizes, else "See it in drills".
QPushButton *desktopKitDrillsButton(bool triesSizes, const LocaleService &locale, QWidget *parent);

} // namespace dazz
