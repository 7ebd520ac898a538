#include "desktop/editor/editor_slots.h"

#include "desktop/editor/editor_context.h"
#include "l10n/locale_service.h"
#include "pages/kit_autofill/desktop_kit_autofill_bar.h"
#include "pages/kit_autofill/kit_autofill_marks.h"
#include "utils/clock.h"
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

// Kit check and the tags popover are not part of this build yet: their places stay empty
// until those features provide their views.

QWidget *desktopKitAutofillBar(const EditorContext &context)
{
    if (!context.autofill)
        return nullptr;
    return new DesktopKitAutofillBar(*context.autofill, context.locale, systemClock());
}

QWidget *kitCoverMatchHint(const EditorContext &)
{
    return nullptr;
}

QWidget *kitAutofillLinkOffer(const EditorContext &context, QLineEdit *linkField)
{
    if (!context.autofill)
        return nullptr;
    return new KitAutofillLinkOffer(*context.autofill, context.locale, linkField, true);
}

QWidget *kitAutofillPriceNote(const EditorContext &context)
{
    if (!context.autofill)
        return nullptr;
    return new KitAutofillPriceNote(*context.autofill, context.locale);
}

void kitAutofillMarkLabel(const EditorContext &context, QLabel *label, KitAutofillField field)
{
    markKitAutofillLabel(label, field, context.autofill);
}

void kitAutofillCoverMark(const EditorContext &context, QWidget *cover)
{
    markKitAutofillCover(cover, context.autofill);
}

QWidget *kitTagsField(const EditorContext &)
{
    return nullptr;
}

} // namespace dazz
