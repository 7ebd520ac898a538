/*
 * Runs a kit check on the phone: it lets the user pick a picture, opens a full-screen page showing
 * the check in the desktop panel, and goes on to a kit's page or a new kit. kitCheckStart wraps
 * startKitCheck, which builds the page once a picture is chosen. The page holds one check and one
 * panel at a time, and a new picture replaces both. To go on, the page leaves first and then calls
 * the flow with the widget the check started from.
 */
#include "mobile/kit_check/mobile_kit_check.h"

#include <QVBoxLayout>

#include "desktop/kit_check/kit_check_panel.h"
#include "desktop/kit_check/kit_check_services.h"
#include "mobile/shell/mobile_overlays.h"
#include "overlays/overlay_route.h"
#include "repos/projects_repository.h"
#include "services/projects_flow.h"
#include "utils/fire_and_forget.h"
#include "utils/user_scope.h"
#include "widgets/photo_image_cache.h"

using namespace Qt::StringLiterals;

namespace dazz {

// The services point into `scope` and `locale` and must not be used after either is gone. Without
// a registered ProjectsFlow, `flow` is null, and opening or adding a kit then only leaves the
// page.
MobileKitCheckServices mobileKitCheckServices(UserScope &scope, LocaleService &locale)
{
    MobileKitCheckServices services;
    services.locale = &locale;
    services.flow = scope.isRegistered<ProjectsFlow>() ? &scope.get<ProjectsFlow>() : nullptr;
    services.images = PhotoImageCache::instance();
    UserScope *owner = &scope;
    services.makeCheck = [owner](QString file, KitCheckSource source) {
        return std::make_unique<KitCheckCubit>(
            std::move(file), kitCheckServicesFor(*owner), source);
    };
    services.pages = desktopKitCheckPages(
        locale, services.images, services.flow, &scope.get<ProjectsRepository>());
    return services;
}

MobileKitCheckPage::MobileKitCheckPage(MobileKitCheckServices services,
                                       QPointer<QWidget> from,
                                       QString picture,
                                       QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_from(std::move(from))
{
    setObjectName(u"mobileKitCheckPage"_s);
    if (!m_services.pick) {
        m_services.pick = [](QWidget *over) { return selectImageFileFromGalleryWithResult(over); };
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Needs the layout set up above, as check() adds the panel to it.
    check(std::move(picture));
}

// The base destructor deletes child widgets only after the members are gone, so the panel is
// deleted by hand while m_cubit still lives.
MobileKitCheckPage::~MobileKitCheckPage()
{
    // the panel reads the check
    delete m_panel;
    if (m_cubit)
        m_cubit->close();
}

void MobileKitCheckPage::check(QString file)
{
    if (m_panel) {
        // a click of the old panel may still be running: it and its check go after it
        std::shared_ptr<KitCheckCubit> gone(m_cubit.release());
        gone->close();
        // The closed check must outlive its panel: this lambda holds the last share of it and lets
        // go when the panel is destroyed.
        connect(m_panel, &QObject::destroyed, m_panel, [gone] {});
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    m_cubit = m_services.makeCheck(std::move(file), KitCheckSource::SearchIcon);
    KitCheckPanelHooks hooks;
    hooks.close = [this] { leave(); };
    hooks.add = [this](bool wishList) { add(wishList); };
    hooks.open = [this](const Project &kit) { open(kit); };
    hooks.newImage = [this] { fireAndForget(runPick(), u"kit check pick"_s); };
    // The check is passed as a getter, so the actions read m_cubit at the time of the call.
    KitCheckPanelActions actions = kitCheckPanelActions(
        this, m_services.pages, [this] { return m_cubit.get(); }, std::move(hooks));
    m_panel = new KitCheckPanel(
        *m_cubit, *m_services.locale, m_services.images, std::move(actions), this);
    // the side panel's width gives way to the phone's
    m_panel->setMinimumWidth(0);
    m_panel->setMaximumWidth(QWIDGETSIZE_MAX);
    layout()->addWidget(m_panel);
}

void MobileKitCheckPage::leave()
{
    popRoute(this);
}

void MobileKitCheckPage::open(const Project &kit)
{
    // The page may be gone after leave(), so what is needed later is copied to locals first; add()
    // does the same.
    const QPointer<QWidget> from = m_from;
    ProjectsFlow *flow = m_services.flow;
    leave();
    if (flow && from)
        flow->openProject(from, kit);
}

void MobileKitCheckPage::add(bool wishList)
{
    // Until the check is done this does nothing and the page stays open.
    const auto *done = std::get_if<KitCheckDone>(&m_cubit->state());
    if (!done)
        return;
    const QString picture = done->picture;
    const QPointer<QWidget> from = m_from;
    ProjectsFlow *flow = m_services.flow;
    leave();
    if (flow && from) {
        fireAndForget(
            flow->createProject(QPointer<QObject>(from.data()), wishList, u"kit_check"_s, picture),
            u"kit check add"_s);
    }
}

QCoro::Task<> MobileKitCheckPage::runPick()
{
    const QPointer<MobileKitCheckPage> self(this);
    const ImagePickResult picked = co_await m_services.pick(this);
    // The page may have closed during the pick, so `self` is tested before members are used. With
    // no file picked the present check stays.
    if (!self || !picked.file)
        co_return;
    check(*picked.file);
}

QCoro::Task<> startKitCheck(QPointer<QWidget> from, MobileKitCheckServices services)
{
    if (!from || !services.makeCheck || !services.locale)
        co_return;
    // Filled in here too because the first pick comes before the page exists; the page then reuses
    // the same function for a new image.
    if (!services.pick) {
        services.pick = [](QWidget *over) { return selectImageFileFromGalleryWithResult(over); };
    }
    const ImagePickResult picked = co_await services.pick(from);
    if (!from || !picked.file)
        co_return;
    auto *page = new MobileKitCheckPage(std::move(services), from, *picked.file);
    openMobileFullScreenDialog(from, page, u"Kit Check"_s);
}

// The lambda keeps its own copy of the services and copies it for each start, so it can be called
// repeatedly.
std::function<void(QWidget *from)> kitCheckStart(MobileKitCheckServices services)
{
    return [services](QWidget *from) {
        fireAndForget(startKitCheck(QPointer<QWidget>(from), services), u"kit check"_s);
    };
}

} // namespace dazz
