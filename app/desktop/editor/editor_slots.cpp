#include "desktop/editor/editor_slots.h"

#include "desktop/editor/editor_context.h"
#include "l10n/locale_service.h"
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

// Kit autofill, kit check and the tags popover are not part of this build yet: their places
// stay empty until those features provide their views.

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

QWidget *kitTagsField(const EditorContext &)
{
    return nullptr;
}

} // namespace dazz
