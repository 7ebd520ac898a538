#include "desktop/editor/editor_slots.h"

#include "desktop/editor/editor_context.h"
#include "l10n/locale_service.h"
#include "pages/kit_check/kit_cover_match_hint.h"
#include "utils/feature_flag_source.h"
#include "widgets/photo_image_cache.h"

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

// Kit autofill and the tags popover are not part of this build yet: their places stay empty
// until those features provide their views.

QWidget *desktopKitAutofillBar(KitAutofillController *)
{
    return nullptr;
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
