#pragma once

#include <functional>
#include <memory>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "desktop/kit_check/desktop_kit_check_host.h"
#include "services/kit_check/kit_check_cubit.h"
#include "utils/subscription.h"
#include "widgets/picture_input.h"

namespace dazz {

class KitCheckPanel;
class LocaleService;
class PhotoImageCache;
class ProjectsFlow;
class UserScope;

// What the phone's kit check is built on; the pointers outlive it.
struct MobileKitCheckServices
{
    LocaleService *locale = nullptr;
    ProjectsFlow *flow = nullptr;
    PhotoImageCache *images = nullptr;
    std::function<std::unique_ptr<KitCheckCubit>(QString file, KitCheckSource source)> makeCheck{};
    // The crop, the comparison and the kits without a photo.
    std::shared_ptr<KitCheckPages> pages{};
    // The file dialog; the system's when empty.
    std::function<QCoro::Task<ImagePickResult>(QWidget *from)> pick{};
};

// The kit check of the signed-in user in `scope`, its pages the desktop's dialogs.
MobileKitCheckServices mobileKitCheckServices(UserScope &scope, LocaleService &locale);

// One kit check over the whole phone screen, as the phone has no kit check screen of its own:
// the desktop's panel (progress, failure or result, with its footer) over a check of its own.
// Its close and done buttons close it; opening a kit or adding the picture as a kit closes it
// first and goes through the projects flow from the screen below; a new image starts a new
// check in its place. Shown on a full-screen route ("Kit Check"). UI thread.
class MobileKitCheckPage final : public QWidget
{
    Q_OBJECT
public:
    // `from` is the screen below, where the flow opens what the result leads to.
    MobileKitCheckPage(MobileKitCheckServices services,
                       QPointer<QWidget> from,
                       QString picture,
                       QWidget *parent = nullptr);
    ~MobileKitCheckPage() override;

    KitCheckCubit &cubit() const { return *m_cubit; }

    KitCheckPanel *panel() const { return m_panel; }

    // A new kit check of `file` in place of the shown one.
    void check(QString file);

private:
    // Closes the route the page stands on.
    void leave();
    void add(bool wishList);
    void open(const Project &kit);
    QCoro::Task<> runPick();

    MobileKitCheckServices m_services;
    QPointer<QWidget> m_from;
    std::unique_ptr<KitCheckCubit> m_cubit;
    KitCheckPanel *m_panel = nullptr;
};

// Lets the user pick a picture and shows its kit check over the whole screen (the source
// "search_icon"); nothing when the pick is cancelled or `from` went away meanwhile.
QCoro::Task<> startKitCheck(QPointer<QWidget> from, MobileKitCheckServices services);

// A start for the tabs (MobileFeatureStarts::kitCheck) that runs startKitCheck.
std::function<void(QWidget *from)> kitCheckStart(MobileKitCheckServices services);

} // namespace dazz
