#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QSize>
#include <QStringList>

class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace dazz {

class CanvasSizesAnalytics;
class CanvasSizesController;
class CanvasStepHeader;
class CanvasStepNavigator;
class LocaleService;
class OverlayRoute;

// What the crop page is asked for.
struct CanvasCropRequest
{
    QString path;
    QString hint;
    QString confirm;
    std::optional<double> ratio; // none: a free frame
};

// Makes the page on which the user frames a part of the picture; `done` gets the cropped
// file or none (cancelled, or the page went away) exactly once.
using CanvasCropPageMaker = std::function<QWidget *(
    const CanvasCropRequest &request, std::function<void(std::optional<QString> cropped)> done)>;

// What the picture step of the canvas sizes dialog uses, so that tests and other features
// can put their own in.
struct CanvasPictureSources
{
    // one image file from the platform's file dialog, or none; throws when it cannot open
    std::function<QCoro::Task<std::optional<QString>>(QWidget *from)> chooseFile;
    // image files from the clipboard; empty when it holds none
    std::function<QCoro::Task<QStringList>()> pastedFiles;
    CanvasCropPageMaker cropPage;
    // a new controller for the picture, or none after `failed` ran; may throw
    std::function<QCoro::Task<std::unique_ptr<CanvasSizesController>>(QString path,
                                                                      std::function<void()> failed)>
        controllerFor;
    bool animationsDisabled = false;
};

// The frame of the canvas sizes dialogs: its own step navigator in a box that grows between
// small (620 × 500) and large (1120 × 800) over 180 ms; Escape pops the top step or closes.
class CanvasSizesDialog final : public QFrame
{
    Q_OBJECT

public:
    static constexpr QSize kSmall{620, 500};
    static constexpr QSize kLarge{1120, 800};

    explicit CanvasSizesDialog(bool large, QWidget *parent = nullptr);

    CanvasStepNavigator &navigator() const { return *m_navigator; }

    bool isLarge() const { return m_large; }

    void setLarge(bool large);
    void back();
    void close();

    // The route the dialog stands on, set by the function that shows it.
    // The route that shows this dialog; the route hands the focus on to the dialog, whose
    // Esc goes back a step.
    void setRoute(OverlayRoute *route);

    QSize sizeHint() const override;

    // the dialog takes its size limit, not the least height its wrapped texts need, so that
    // the picture step's drop area fills the small dialog
    bool hasHeightForWidth() const override { return false; }

private:
    CanvasStepNavigator *m_navigator;
    QVariantAnimation *m_grow;
    QSize m_limit;
    bool m_large;
    QPointer<OverlayRoute> m_route;
};

// The first step of the sizes dialog: a picture from a file, the clipboard or a drop, then
// the crop page, then the canvas sizes view in its place.
class CanvasPictureStep final : public QWidget
{
    Q_OBJECT

public:
    CanvasPictureStep(CanvasSizesDialog &dialog,
                      CanvasPictureSources sources,
                      const LocaleService &locale,
                      QWidget *parent = nullptr);

    QString errorText() const;

    bool isBusy() const { return m_busy; }

    QCoro::Task<> choose();
    QCoro::Task<> paste();
    QCoro::Task<> use(QString path);
    // Uses the first image among dropped files; false when there is none.
    bool useDropped(const QStringList &paths);
    void render();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    enum class Problem
    {
        None,
        NoAccess,
        NoImage,
        PictureFailed,
    };

    void setProblem(Problem problem);

    CanvasSizesDialog &m_dialog;
    CanvasPictureSources m_sources;
    const LocaleService &m_locale;
    CanvasStepHeader *m_header;
    QLabel *m_text;
    QWidget *m_dropArea;
    QLabel *m_dropHint;
    QPushButton *m_chooseButton;
    QLabel *m_error;
    QWidget *m_spinner;
    QLabel *m_note;
    Problem m_problem = Problem::None;
    bool m_busy = false;
    bool m_dragging = false;
};

// The kit check's crop page for the canvas sizes, in the app's current language.
QWidget *canvasCropPage(const CanvasCropRequest &request,
                        std::function<void(std::optional<QString>)> done);

// Puts the canvas sizes dialog on screen over `from` and gives its route; where it cannot, it
// deletes the dialog and gives null.
using CanvasSizesPresenter = std::function<OverlayRoute *(QWidget *from, QWidget *dialog)>;

// The desktop's way: a page dialog over `from`'s nearest overlay layer.
OverlayRoute *presentDesktopCanvasSizesDialog(QWidget *from, QWidget *dialog);

// Shows the canvas sizes dialog through `present`, starting small on the picture step;
// completes when it closes. The wishlist's canvas sizes button calls it.
QCoro::Task<> showDesktopCanvasSizesDialog(QWidget *from,
                                           CanvasPictureSources sources,
                                           const LocaleService &locale,
                                           CanvasSizesPresenter present);

// As above after logging the "wishlist_button" opening.
QCoro::Task<> startDesktopCanvasSizes(QWidget *from,
                                      CanvasPictureSources sources,
                                      const LocaleService &locale,
                                      std::function<void(const QString &source)> opened,
                                      CanvasSizesPresenter present);

// The wishlist's 32 × 32 canvas sizes button (tooltip "Try canvas sizes" in English); the
// page connects its click to startDesktopCanvasSizes.
QToolButton *desktopCanvasSizesButton(const LocaleService &locale, QWidget *parent);

} // namespace dazz
