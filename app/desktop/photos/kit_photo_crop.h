#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include "models/project.h"
#include "services/photos/kit_photo.h"

class QLabel;
class QPushButton;
class QStackedLayout;

namespace dazz {

class DesktopButtonSpinner;
class ImageUploadsService;
class KitCheckCropPage;
class LocaleService;
class ProjectsRepository;

// Loads the kit's cover through `loader` (a spinner meanwhile; on failure the failure text
// and Retry), then shows the kit check's crop page at the kit's proportions. `done` gets the
// cropped file, or none when the user leaves (back, Esc, Cancel). UI thread.
class KitPhotoCropPage final : public QWidget
{
    Q_OBJECT
public:
    KitPhotoCropPage(QString url,
                     std::optional<PictureDimensions> dimensions,
                     KitPhotoLoader loader,
                     const LocaleService &locale,
                     std::function<void(std::optional<QString>)> done,
                     QWidget *parent = nullptr);
    ~KitPhotoCropPage() override;

    QSize sizeHint() const override { return {900, 720}; }

    enum class Step
    {
        Loading,
        Failed,
        Cropping,
    };

    Step step() const { return m_step; }

    QPushButton *retryButton() const { return m_retry; }

    KitCheckCropPage *cropPage() const { return m_crop; }

    void retry();

Q_SIGNALS:
    void stepChanged(Step step);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> load();
    void setStep(Step step);
    void finish(std::optional<QString> file);

    QString m_url;
    std::optional<PictureDimensions> m_dimensions;
    KitPhotoLoader m_loader;
    const LocaleService &m_locale;
    std::function<void(std::optional<QString>)> m_done;
    Step m_step = Step::Loading;
    QStackedLayout *m_stack;
    QWidget *m_waiting;
    QLabel *m_failure;
    QPushButton *m_retry;
    DesktopButtonSpinner *m_spinner;
    KitCheckCropPage *m_crop = nullptr;
};

// The crop in a dialog on the nearest navigator ("Kit Photo Crop"): 32 px from the window's
// edges, at most 900 × 720; a click outside does nothing, Esc closes it with none.
QCoro::Task<std::optional<QString>>
showDesktopKitPhotoCrop(QWidget *from,
                        QString url,
                        std::optional<PictureDimensions> dimensions,
                        const LocaleService &locale);

} // namespace dazz
