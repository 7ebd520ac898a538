/*
 * Assembles the kit editor from the signed-in user's services and hands it out as a factory,
 * together with a function that starts the leftovers offer. editorControllerParts() collects what
 * the controller needs and returns the cover checker beside it, because the services hold only a
 * raw pointer to it. The factory builds the controller, then the autofill on top of it, then the
 * editor that owns both, and last ties the checker to that editor. Optional services are tested
 * with isRegistered() before they are fetched.
 */
#include "desktop/editor/desktop_editor_entry.h"

#include "blocs/kit_autofill_controller.h"
#include "desktop/editor/desktop_project_editor.h"
#include "desktop/kit_autofill/kit_autofill_entry.h"
#include "desktop/kit_check/kit_check_services.h"
#include "desktop/leftovers/leftovers_flow.h"
#include "l10n/locale_service.h"
#include "repos/projects_repository.h"
#include "repos/tags_repository_powersync.h"
#include "services/analytics_manager.h"
#include "services/feature_flags.h"
#include "services/photos/editor_photo_service.h"
#include "services/projects_flow.h"
#include "utils/clock.h"
#include "utils/error.h"
#include "utils/service_registry.h"
#include "utils/user_scope.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Covers when the signed-in user has no photo service: the editor still edits everything else.
class NoEditorPhotos final : public EditorPhotoService
{
public:
    QCoro::Task<QString> uploadCover(QString) override
    {
        throw Error(u"no photo service"_s);
        // Not reached, but it makes the function a coroutine: the error is then kept in the task
        // and thrown at the caller's co_await, not at the call itself.
        co_return QString();
    }

    // Uploads fail in this class, so it has no photo to release.
    void releasePhoto(const std::optional<QString> &) override {}

    void queueCover(const QString &, const QString &, const std::optional<QString> &) override
    {
        // Not a coroutine, so this throws straight at the caller.
        throw Error(u"no photo service"_s);
    }
};

// One instance serves all editors: it has no state, and as a static it outlives the controllers
// that keep a reference to it.
NoEditorPhotos &noEditorPhotos()
{
    static NoEditorPhotos photos;
    return photos;
}

// Keeps `checker` as long as `owner` lives.
class CoverCheckerHolder final : public QObject
{
public:
    CoverCheckerHolder(QObject *owner, std::unique_ptr<KitCoverChecker> checker)
        : QObject(owner)
        , m_checker(std::move(checker))
    {}

private:
    std::unique_ptr<KitCoverChecker> m_checker;
};

} // namespace

void keepCoverChecker(QObject *owner, std::unique_ptr<KitCoverChecker> checker)
{
    // A null checker needs no holder. Otherwise the holder is a QObject child of `owner`, which
    // deletes it.
    if (checker)
        new CoverCheckerHolder(owner, std::move(checker));
}

EditorControllerParts editorControllerParts(UserScope &scope)
{
    EditorPhotoService &photos = scope.isRegistered<EditorPhotoService>()
                                     ? scope.get<EditorPhotoService>()
                                     : noEditorPhotos();
    std::unique_ptr<KitCoverChecker> checker = kitCoverCheckerFor(scope);
    // Taken before the move below. Moving the unique_ptr leaves the checker at the same address,
    // so the pointer in the services stays valid; it is null when there is no checker.
    KitCoverChecker *used = checker.get();
    return {ProjectEditorServices{scope.get<ProjectsRepository>(),
                                  photos,
                                  AnalyticsManager::instance(),
                                  systemClock(),
                                  used},
            std::move(checker)};
}

DesktopProjectEditorFactory desktopProjectEditorFactory()
{
    // The lambda captures nothing: the services are looked up anew whenever an editor is opened.
    return [](UserScope &scope, const DesktopEditorRequest &request) -> QWidget * {
        ServiceRegistry &registry = serviceRegistry();
        LocaleService &locale = registry.get<LocaleService>();
        // the cover checker outlives the controller as a child of the editor (children go
        // after the editor's own members)
        EditorControllerParts parts = editorControllerParts(scope);
        auto controller = std::make_unique<ProjectEditorController>(
            parts.services, request.isWishList, request.project, request.cover);
        DesktopEditorServices editor{locale, nullptr, nullptr, false, {}};
        editor.flow = scope.isRegistered<ProjectsFlow>() ? &scope.get<ProjectsFlow>() : nullptr;
        editor.flags = scope.isRegistered<FeatureFlags>() ? &scope.get<FeatureFlags>() : nullptr;
        // Tags need the PowerSync repository. With another implementation registered, the flag is
        // false and the tags and projects pointers stay null.
        editor.tagsAvailable =
            scope.isRegistered<TagsRepository>()
            && dynamic_cast<PowerSyncTagsRepository *>(&scope.get<TagsRepository>()) != nullptr;
        if (editor.tagsAvailable) {
            editor.tags = &scope.get<TagsRepository>();
            editor.projects = &scope.get<ProjectsRepository>();
        }
        // only a new kit is filled from a shop link
        std::unique_ptr<KitAutofillController> autofill =
            request.project ? nullptr : kitAutofillFor(scope, *controller);
        // The autofill refers to the controller object, not to the unique_ptr, so moving the
        // pointer into the editor does not disturb it.
        auto *shown =
            new DesktopProjectEditor(std::move(controller), std::move(autofill), std::move(editor));
        keepCoverChecker(shown, std::move(parts.checker));
        return shown;
    };
}

DesktopLeftoversOffer desktopLeftoversOffer()
{
    return [](QWidget *navigator, UserScope &scope, const Project &kit) {
        startDesktopLeftoversOffer(navigator,
                                   kit,
                                   scope,
                                   serviceRegistry().get<LocaleService>(),
                                   AnalyticsManager::instance());
    };
}

} // namespace dazz
