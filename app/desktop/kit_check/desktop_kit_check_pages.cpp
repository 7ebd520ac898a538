/*
 * Shows the three pages of a kit check as page dialogs and turns the way each one closes into the
 * result of a coroutine. Each method gives the overlay a builder that makes the page, then waits
 * for the dialog's answer. The builders capture copies of the values and the bare service pointers
 * instead of this object, so they depend only on the services staying alive.
 */
#include "desktop/kit_check/desktop_kit_check_host.h"
#include "desktop/kit_check/kit_check_compare_page.h"
#include "desktop/kit_check/kit_check_crop_page.h"
#include "overlays/desktop_overlays.h"
#include "services/projects_flow.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// The pages as page dialogs over the kit list; each pops its dialog with its answer.
class DesktopKitCheckPages final : public KitCheckPages
{
public:
    DesktopKitCheckPages(LocaleService &locale,
                         PhotoImageCache *images,
                         ProjectsFlow *flow,
                         ProjectsRepository *projects)
        : m_locale(locale)
        , m_images(images)
        , m_flow(flow)
        , m_projects(projects)
    {}

    QCoro::Task<std::optional<QString>> crop(QWidget *from, QString picture) override
    {
        LocaleService *locale = &m_locale;
        const OverlayBuilder builder = [locale, picture]() -> QWidget * {
            return new KitCheckCropPage(KitCheckCropRequest{picture, {}, {}, {}}, *locale);
        };
        co_return co_await showDesktopPageDialog<QString>(from, builder, u"Kit Check Crop"_s);
    }

    QCoro::Task<std::optional<bool>> compare(QWidget *from, QString picture, Project kit) override
    {
        LocaleService *locale = &m_locale;
        PhotoImageCache *images = m_images;
        const OverlayBuilder builder = [locale, images, picture, kit]() -> QWidget * {
            // Made without a callback at first, because the callback needs a pointer to the page
            // itself; setDone() supplies it next.
            auto *page = new KitCheckComparePage(picture, kit, *locale, images, {});
            QPointer<KitCheckComparePage> shown(page);
            // An invalid QVariant stands for closing without a choice. It has to differ from
            // QVariant(false), which says that the kits are not the same.
            page->setDone([shown](std::optional<bool> answer) {
                if (shown)
                    popRoute(shown, answer ? QVariant(*answer) : QVariant());
            });
            return page;
        };
        co_return co_await showDesktopPageDialog<bool>(from, builder, u"Kit Check Compare"_s);
    }

    QCoro::Task<> kitsWithoutPhoto(QWidget *from) override
    {
        // Without a repository there is nothing to list, so the task finishes at once and no
        // dialog appears.
        if (!m_projects)
            co_return;
        LocaleService *locale = &m_locale;
        ProjectsRepository *projects = m_projects;
        ProjectsFlow *flow = m_flow;
        const OverlayBuilder builder = [locale, projects, flow]() -> QWidget * {
            auto *page = new KitsWithoutPhotoPage(*projects, *locale, {});
            QPointer<KitsWithoutPhotoPage> shown(page);
            // Opening a kit does not pop this page, so the user can go on to the next kit in the
            // list. Without a flow a click does nothing.
            page->setOpen([shown, flow](const Project &kit) {
                if (shown && flow)
                    flow->openProject(shown, kit);
            });
            return page;
        };
        // The bool only fills the template's result type; the answer is dropped.
        co_await showDesktopPageDialog<bool>(from, builder, u"Kits Without Photo"_s);
    }

private:
    LocaleService &m_locale;
    PhotoImageCache *m_images;
    ProjectsFlow *m_flow;
    ProjectsRepository *m_projects;
};

} // namespace

std::shared_ptr<KitCheckPages> desktopKitCheckPages(LocaleService &locale,
                                                    PhotoImageCache *images,
                                                    ProjectsFlow *flow,
                                                    ProjectsRepository *projects)
{
    return std::make_shared<DesktopKitCheckPages>(locale, images, flow, projects);
}

} // namespace dazz
