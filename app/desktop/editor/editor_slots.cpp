#include "desktop/editor/editor_slots.h"

#include <memory>

#include "blocs/kit_tags_controller.h"
#include "blocs/project_editor_controller.h"
#include "desktop/editor/editor_context.h"
#include "desktop/tags/kit_tags.h"
#include "l10n/locale_service.h"
#include "services/analytics_manager.h"
#include "utils/feature_flag_source.h"

namespace dazz {

void EditorContext::onTexts(QObject *receiver,
                            std::function<void(const AppLocalizations &)> apply) const
{
    apply(locale.localizations());
    LocaleService *service = &locale;
    QObject::connect(service, &LocaleService::changed, receiver, [service, apply] {
        apply(service->localizations());
    });
}

bool EditorContext::isOn(QStringView flag) const
{
    return flags && flags->isOn(flag.toString());
}

// Kit autofill and kit check are not part of this build yet: their places stay empty until
// those features provide their views.

QWidget *desktopKitAutofillBar(KitAutofillController *)
{
    return nullptr;
}

QWidget *kitCoverMatchHint(const EditorContext &)
{
    return nullptr;
}

QWidget *kitAutofillLinkOffer(KitAutofillController *, QLineEdit *)
{
    return nullptr;
}

QWidget *kitAutofillPriceNote(KitAutofillController *)
{
    return nullptr;
}

QWidget *kitTagsField(const EditorContext &context)
{
    if (!context.tags || !context.projects)
        return nullptr;
    ProjectEditorController *editor = &context.controller;
    TagsRepository *tags = context.tags;
    ProjectsRepository *projects = context.projects;
    // each opening makes its own controller; a pick only changes the edited kit
    auto *field = new KitTagsButton(
        KitTagsButton::Look::Field, *tags, context.locale, [editor, tags, projects] {
            return KitTagsController::ofEditor(
                *editor, *projects, *tags, AnalyticsManager::instance());
        });
    DesktopKitTagChips *chips = field->chips();
    chips->setTagIds(editor->edited().tags());
    auto subscription = std::make_shared<Subscription>(
        editor->listenEditedTagIds([chips](const QStringList &ids) { chips->setTagIds(ids); }));
    // the subscription ends with the field
    QObject::connect(field, &QObject::destroyed, [subscription] { subscription->cancel(); });
    return field;
}

} // namespace dazz
