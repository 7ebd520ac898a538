#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace dazz {

class CropEditor;
class LocaleService;

// What a crop page is opened with.
struct KitCheckCropRequest
{
    QString file;
    std::optional<QString> hint;        // none: the kit check's own hint
    std::optional<QString> actionLabel; // none: "Check again"
    std::optional<double> aspectRatio;  // width / height for a landscape picture; none: free
};

// A dark page with a picture under a crop frame: "Crop" and Reset on top, the hint, the crop
// editor, and Cancel and the confirming button below. Confirming writes the framed part (its
// longer side at most 2048 px) as "kit_check_<ms>.png" in the temporary folder on a worker
// and gives that file; Cancel gives none. `done` runs exactly once, with none also when the
// page goes away first; without one the page closes its overlay route with the path (a
// QString) or with no result. It opens with the focus on the confirming button; Enter presses
// the focused button. UI thread.
class KitCheckCropPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLongestSide = 2048;

    KitCheckCropPage(KitCheckCropRequest request,
                     const LocaleService &locale,
                     std::function<void(std::optional<QString>)> done = {},
                     QWidget *parent = nullptr);
    ~KitCheckCropPage() override;

    CropEditor *editor() const { return m_editor; }

    QPushButton *confirmButton() const { return m_confirm; }

    bool isBusy() const { return m_busy; }

    QCoro::Task<> confirm();
    void cancel();

Q_SIGNALS:
    // The picture is decoded and under the frame (or could not be read: no frame then).
    void pictureLoaded();

protected:
    void paintEvent(QPaintEvent *event) override;
    // the confirming button takes the focus: Enter accepts the frame, Esc leaves
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> load();
    void finish(std::optional<QString> file);
    void setBusy(bool busy);

    KitCheckCropRequest m_request;
    std::function<void(std::optional<QString>)> m_done;
    bool m_answered = false;
    CropEditor *m_editor;
    QPushButton *m_confirm;
    QPushButton *m_cancel;
    bool m_busy = false;
    bool m_focused = false;
};

} // namespace dazz
