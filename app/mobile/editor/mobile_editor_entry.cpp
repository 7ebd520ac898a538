/*
 * Returns a factory that turns a user scope and a request into a ready kit editor page. The
 * controller and the autofill are passed as factories, which the page calls in its constructor,
 * and a flow or flags service the scope lacks is passed as null.
 */
#include "mobile/editor/mobile_editor_entry.h"

#include "blocs/kit_autofill_controller.h"
#include "desktop/editor/desktop_editor_entry.h"
#include "desktop/kit_autofill/kit_autofill_entry.h"
#include "l10n/locale_service.h"
#include "mobile/editor/project_editor_page.h"
#include "repos/projects_repository.h"
#include "repos/tags_repository_powersync.h"
#include "services/feature_flags.h"
#include "services/projects_flow.h"
#include "utils/service_registry.h"
#include "utils/user_scope.h"

namespace dazz {

std::function<QWidget *(UserScope &, const MobileEditorRequest &)> mobileProjectEditorPage()
{
    return [](UserScope &scope, const MobileEditorRequest &request) -> QWidget * {
        LocaleService &locale = serviceRegistry().get<LocaleService>();
        // Shared by the controller factory and the last step below: the page's constructor runs
        // the factory first, and only then is the checker moved out of the parts.
        auto parts = std::make_shared<EditorControllerParts>(editorControllerParts(scope));
        const EditorControllerFactory controller = [parts, request] {
            return std::make_unique<ProjectEditorController>(
                parts->services, request.isWishList, request.project, request.cover);
        };
        // only a new kit is filled from a shop link
        EditorAutofillFactory autofill;
        if (!request.project) {
            UserScope *owner = &scope;
            autofill = [owner](ProjectEditorController &editor) {
                return kitAutofillFor(*owner, editor);
            };
        }
        // Flow and flags may be null: the page then reports its result to nobody and treats every
        // flag as off.
        ProjectEditorPageServices services{
            locale,
            scope.isRegistered<ProjectsFlow>() ? &scope.get<ProjectsFlow>() : nullptr,
            scope.isRegistered<FeatureFlags>() ? &scope.get<FeatureFlags>() : nullptr,
            nullptr,
            nullptr,
            {}};
        // tags are edited on the local database's tags only
        if (scope.isRegistered<TagsRepository>()
            && dynamic_cast<PowerSyncTagsRepository *>(&scope.get<TagsRepository>())) {
            // Both pointers are set together, since the page shows its tags row only when neither
            // is null.
            services.tags = &scope.get<TagsRepository>();
            services.projects = &scope.get<ProjectsRepository>();
        }
        auto *page =
            new ProjectEditorPage(controller, autofill, request.firstKit, std::move(services));
        // the checker outlives the page's controller as the page's child
        keepCoverChecker(page, std::move(parts->checker));
        return page;
    };
}

} // namespace dazz
