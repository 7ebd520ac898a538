/*
 * Turns the autofill's results into localized text for display, without touching widgets or
 * keeping state. One function words the notice shown while idle, two give the title and body after
 * a fill, and the last describes a single version of a kit. Parts that are not known are left out
 * or replaced by a more general wording.
 */
#include "desktop/kit_autofill/kit_autofill_texts.h"

#include "l10n/app_localizations.h"
#include "models/currency.h"
#include "models/labels/filter_localizations.h"
#include "models/labels/formatting_helpers.h"

using namespace Qt::StringLiterals;

namespace dazz {

KitAutofillNoticeText kitAutofillNoticeText(const AppLocalizations &l10n,
                                            const KitAutofillIdle &idle)
{
    // An idle state without a notice is worded like NotALink, so callers that want to show nothing
    // have to check for the notice themselves.
    switch (idle.notice.value_or(KitAutofillNotice::NotALink)) {
    case KitAutofillNotice::NotALink:
        return {l10n.kitAutofillNotALink(), std::nullopt};
    case KitAutofillNotice::ShopPage: {
        QString body = l10n.kitAutofillShopPageBody();
        if (idle.shop)
            body += u' ' + l10n.kitAutofillShopFilled(*idle.shop);
        return {l10n.kitAutofillShopPageTitle(), body};
    }
    case KitAutofillNotice::NoKitDetails:
        return {l10n.kitAutofillNoDetailsTitle(), l10n.kitAutofillLinkKept()};
    case KitAutofillNotice::Unread:
        return {l10n.kitAutofillUnreadTitle(), l10n.kitAutofillLinkKept()};
    case KitAutofillNotice::Offline:
        return {l10n.kitAutofillOfflineTitle(), l10n.kitAutofillOfflineBody()};
    case KitAutofillNotice::Limit:
        return {l10n.kitAutofillLimitTitle(), l10n.kitAutofillLimitBody()};
    }
    // Reached only by a value outside the listed cases; the switch has no default, so that
    // compilers can warn when a new notice is not handled.
    return {l10n.kitAutofillNotALink(), std::nullopt};
}

QString kitAutofillFilledTitle(const AppLocalizations &l10n, const KitAutofillFilled &filled)
{
    return filled.shopName ? l10n.kitAutofillFilledFrom(*filled.shopName)
                           : l10n.kitAutofillFilledFromLink();
}

QString kitAutofillFilledBody(const AppLocalizations &l10n, const KitAutofillFilled &filled)
{
    // Several versions are announced by their number, and the count of details is used when the
    // list is empty.
    if (!filled.versions.isEmpty())
        return l10n.kitAutofillVersions(int(filled.versions.size()));
    return l10n.kitAutofillDetails(filled.details);
}

KitAutofillVersionText kitAutofillVersionText(const AppLocalizations &l10n,
                                              const KitAutofillVersion &version,
                                              SizeMeasureUnit unit)
{
    const KitAutofillFields &fields = version.fields;
    std::optional<QString> shape;
    if (fields.shape) {
        // in the user's language, as the form's drill type buttons name it
        shape = FilterLocalizations::drillTypeTitle(
            l10n, *fields.shape == KitAutofillShape::Round ? DrillType::Round : DrillType::Square);
    }
    std::optional<QString> size;
    const bool inches = unit == SizeMeasureUnit::Inch;
    // Only the measure in the user's unit is looked at: with inches chosen and just centimetres
    // known, the size is left out rather than converted.
    if (const auto &measured = inches ? fields.in : fields.cm) {
        size = removeDecimalZeroFormat(measured->width) + u" × "_s
               + removeDecimalZeroFormat(measured->height) + u' '
               + (inches ? l10n.unitInch() : l10n.unitCm());
    }
    std::optional<QString> price;
    // An amount without its currency would be ambiguous, so the price needs both.
    if (fields.currency && fields.amount) {
        const Currency currency = Currency::fromCode(*fields.currency);
        price = currency.symbolBeforeAmount() + currency.formatNumber(*fields.amount);
    }
    // The first part is the heading and takes the best fact known: shape, then size, then the
    // version's own title. A round version of 30 by 40 cm has the shape as heading and the size
    // second; without a shape the size moves up and the second part is empty, so it is not shown
    // twice.
    if (shape)
        return {*shape, size, price};
    if (size)
        return {*size, std::nullopt, price};
    return {version.title, std::nullopt, price};
}

} // namespace dazz
