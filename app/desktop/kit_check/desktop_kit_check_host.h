#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "blocs/desktop_selection_cubit.h"
#include "services/kit_check/kit_check_cubit.h"
#include "utils/subscription.h"
#include "widgets/picture_input.h"

class QBoxLayout;
class QHBoxLayout;
class QPushButton;

namespace dazz {

class FeatureFlagSource;
class FeatureFlags;
class ImageDropTarget;
class ImagePasteFilter;
class KitCheckPanel;
struct KitCheckPanelActions;
class LocaleService;
class PhotoImageCache;
class ProjectsFlow;
class ProjectsRepository;

// What the host hands to the page it wraps.
struct DesktopKitCheck
{
    bool enabled = false;
    QSet<QString> matchedKitIds; // strong and possible kits while a result is shown
    bool panelOpen = false;

    friend bool operator==(const DesktopKitCheck &, const DesktopKitCheck &) = default;
};

// The pages a result opens over the page: the crop, the comparison with a kit and the kits
// without a photo. Each yields its answer, or none when it is closed without one.
class KitCheckPages
{
public:
    virtual ~KitCheckPages() = default;
    virtual QCoro::Task<std::optional<QString>> crop(QWidget *from, QString picture) = 0;
    virtual QCoro::Task<std::optional<bool>>
    compare(QWidget *from, QString picture, Project kit) = 0;
    virtual QCoro::Task<> kitsWithoutPhoto(QWidget *from) = 0;
};

// What a screen that shows a kit check panel does its own way.
struct KitCheckPanelHooks
{
    std::function<void()> close;
    std::function<void(bool wishList)> add; // the done state's picture as a new kit
    std::function<void(const Project &)> open;
    std::function<void()> newImage;
};

// The panel's actions for the check that `current` gives now, shown on `owner`: retry, the
// crop and the comparison on `pages` (their answers go to the check that asked, only while
// `owner` still shows it), the same-kit answers, and the hooks, each action logged first.
KitCheckPanelActions kitCheckPanelActions(QWidget *owner,
                                          std::shared_ptr<KitCheckPages> pages,
                                          std::function<KitCheckCubit *()> current,
                                          KitCheckPanelHooks hooks);

// The pages as desktop page dialogs ("Kit Check Crop", "Kit Check Compare", "Kits Without
// Photo"). The pointers outlive the pages.
std::shared_ptr<KitCheckPages> desktopKitCheckPages(LocaleService &locale,
                                                    PhotoImageCache *images,
                                                    ProjectsFlow *flow,
                                                    ProjectsRepository *projects);

// What a host is built on; the pointers outlive it.
struct KitCheckHostServices
{
    LocaleService &locale;
    DesktopSelectionCubit &selection;
    ProjectsFlow *flow = nullptr;
    const FeatureFlagSource *flags = nullptr; // null: kit check is off
    FeatureFlags *flagsChanged = nullptr;     // told when the flags change; may be null
    PhotoImageCache *images = nullptr;
    std::function<std::unique_ptr<KitCheckCubit>(QString file, KitCheckSource source)> makeCheck{};
    std::shared_ptr<KitCheckPages> pages{};
    // The file dialog and the clipboard; the system's when empty.
    std::function<QCoro::Task<ImagePickResult>(QWidget *from)> pick{};
    std::function<QCoro::Task<QStringList>()> paste{};
};

// Where a page holds the panel when the window has no room for it beside the whole page:
// under the page's top bar, beside the rest, so that the panel covers none of the page.
struct KitCheckPanelRoom
{
    // The row of the page that takes the divider and the panel at its end.
    std::function<QBoxLayout *()> row;
    // The page's least width without them.
    std::function<int()> leastWidth;
};

// Wraps a kit list page in kit check: while kit check is on and `isActiveFor` the selection,
// Ctrl+V outside text fields and dropped pictures start a check, and a 360 px side panel right
// of the page (in the page's room under its top bar where the window is too narrow for both)
// shows it and marks the matched kits on the page (`show` is told of every change). An
// inactive host keeps a running check and shows it again when it turns active. A check
// started by the user gives the panel the focus; closing the panel gives it back to what had
// it before. UI thread.
class DesktopKitCheckHost final : public QWidget
{
    Q_OBJECT
public:
    using ActiveRule = std::function<bool(const std::optional<DesktopSelection> &)>;
    using PageView = std::function<void(const DesktopKitCheck &, DesktopKitCheckHost &)>;

    DesktopKitCheckHost(KitCheckHostServices services,
                        ActiveRule isActiveFor,
                        QWidget *page,
                        PageView show,
                        QWidget *parent = nullptr);
    ~DesktopKitCheckHost() override;

    const DesktopKitCheck &kitCheck() const { return m_shown; }

    bool isActive() const;

    KitCheckCubit *cubit() const { return m_cubit.get(); }

    KitCheckPanel *panel() const { return m_panel; }

    // The toolbar button and the panel's new-image controls.
    void pickImage();
    void check(QString file, KitCheckSource source);
    void closePanel();
    // Without a room the panel always stands beside the page.
    void setPanelRoom(KitCheckPanelRoom room);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class DropBorder;

    bool enabled() const;
    void retireCheck();
    void refresh();
    void placePanel();
    void pasteImage();
    QCoro::Task<> runPick();
    QCoro::Task<> runPaste();
    void add(bool wishList);

    KitCheckHostServices m_services;
    ActiveRule m_isActiveFor;
    KitCheckPanelRoom m_room;
    PageView m_show;
    QWidget *m_page;
    QWidget *m_divider;
    QHBoxLayout *m_row;
    std::unique_ptr<KitCheckCubit> m_cubit;
    KitCheckPanel *m_panel = nullptr;
    ImagePasteFilter *m_pasteFilter = nullptr;
    ImageDropTarget *m_dropTarget = nullptr;
    DropBorder *m_dropBorder;
    DesktopKitCheck m_shown;
    // what had the focus before the panel took it, to have it back when the panel closes
    QPointer<QWidget> m_focusBefore;
    Subscription m_selectionSubscription;
    Subscription m_checkSubscription;
};

// The toolbar's camera button (32 × 32, on the accent tint).
QPushButton *desktopKitCheckButton(LocaleService &locale, QWidget *parent);
// The line under the toolbar that says how to check a kit.
QWidget *desktopKitCheckHintLine(LocaleService &locale, QWidget *parent);

} // namespace dazz
