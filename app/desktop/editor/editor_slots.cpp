/*
 * Builds the widgets that other features put into the kit editor, and gives EditorContext its
 * helpers for texts and flags. Each factory takes what it needs from the context and hands a new
 * widget to the caller to place. Where the context lacks the feature's controller or repositories
 * the result is null, which the caller must check; only the cover match hint is made in every
 * case.
 */
#include "desktop/editor/editor_slots.h"

#include <memory>

#include "blocs/kit_autofill_controller.h"
#include "blocs/kit_tags_controller.h"
#include "blocs/project_editor_controller.h"
#include "desktop/editor/editor_context.h"
#include "desktop/kit_autofill/desktop_kit_autofill_bar.h"
#include "desktop/kit_autofill/kit_autofill_marks.h"
#include "desktop/kit_check/kit_cover_match_hint.h"
#include "desktop/tags/kit_tags.h"
#include "l10n/locale_service.h"
#include "services/analytics_manager.h"
#include "utils/clock.h"
#include "utils/feature_flag_source.h"
#include "widgets/photo_image_cache.h"

namespace dazz {

// Applies the current texts at once, then again on each language change until the receiver is
// destroyed. The connection holds the service's address and a copy of the callback but not this
// context, which may be gone by then.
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
    // Without a flag source every flag counts as off.
    return flags && flags->isOn(flag.toString());
}

QWidget *desktopKitAutofillBar(const EditorContext &context)
{
    if (!context.autofill)
        return nullptr;
    return new DesktopKitAutofillBar(*context.autofill, context.locale, context.autofill->clock());
}

QWidget *kitCoverMatchHint(const EditorContext &context)
{
    // always placed: it takes no room until the editor's cover check finds a match
    PhotoImageCache *images = PhotoImageCache::instance();
    return new KitCoverMatchHint(context.controller,
                                 context.locale,
                                 images,
                                 context.flow,
                                 fullWindowKitCompare(context.locale, images));
}

QWidget *kitAutofillLinkOffer(const EditorContext &context, QLineEdit *linkField)
{
    if (!context.autofill)
        return nullptr;
    auto *offer = new KitAutofillLinkOffer(*context.autofill, context.locale, linkField, true);
    // its place stays kept while it is hidden: the price fields below must not move away
    // under the pointer as the link is typed
    QSizePolicy policy = offer->sizePolicy();
    // sizePolicy() returns a copy, so the change has no effect until it is set back on the widget.
    policy.setRetainSizeWhenHidden(true);
    offer->setSizePolicy(policy);
    return offer;
}

QWidget *kitAutofillPriceNote(const EditorContext &context)
{
    if (!context.autofill)
        return nullptr;
    return new KitAutofillPriceNote(*context.autofill, context.locale);
}

void kitAutofillMarkLabel(const EditorContext &context, QLabel *label, KitAutofillField field)
{
    // The autofill pointer goes on unchecked and is null when the editor has no autofill.
    markKitAutofillLabel(label, field, context.autofill);
}

void kitAutofillCoverMark(const EditorContext &context, QWidget *cover)
{
    markKitAutofillCover(cover, context.autofill);
}

QWidget *kitTagsField(const EditorContext &context)
{
    if (!context.tags || !context.projects)
        return nullptr;
    // Plain pointers are taken out of the context because the button runs the callback below long
    // after this call, when the context passed in may no longer exist.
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
    // The chips get the present tags here and the later ones from the listener below.
    chips->setTagIds(editor->edited().tags());
    // Shared so that the lambda on destroyed can own it after this function returns. Without the
    // cancel there, a tag change would still call into the chips of a deleted field.
    auto subscription = std::make_shared<Subscription>(
        editor->listenEditedTagIds([chips](const QStringList &ids) { chips->setTagIds(ids); }));
    // the subscription ends with the field
    QObject::connect(field, &QObject::destroyed, [subscription] { subscription->cancel(); });
    return field;
}

} // namespace dazz
