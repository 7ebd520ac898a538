#pragma once

#include <optional>

#include <QString>

#include "blocs/kit_autofill_controller.h"
#include "models/project_enums.h"

namespace dazz {

class AppLocalizations;

struct KitAutofillNoticeText
{
    QString title;
    std::optional<QString> body;
};

struct KitAutofillVersionText
{
    QString title;
    std::optional<QString> second;
    std::optional<QString> price;

    friend bool operator==(const KitAutofillVersionText &,
                           const KitAutofillVersionText &) = default;
};

// The texts of the autofill states, in the current language.
KitAutofillNoticeText kitAutofillNoticeText(const AppLocalizations &l10n,
                                            const KitAutofillIdle &idle);
QString kitAutofillFilledTitle(const AppLocalizations &l10n, const KitAutofillFilled &filled);
QString kitAutofillFilledBody(const AppLocalizations &l10n, const KitAutofillFilled &filled);
// A version's row: the shape word, else the size, else its own title; the size below the
// shape word; the price in the version's currency.
KitAutofillVersionText kitAutofillVersionText(const AppLocalizations &l10n,
                                              const KitAutofillVersion &version,
                                              SizeMeasureUnit unit);

} // namespace dazz
