#pragma once

#include <QString>

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"

namespace dazz::test {

// The English texts, looked up once per test program.
inline const AppLocalizations &english()
{
    static const auto texts = lookupAppLocalizations(QStringLiteral("en"));
    return *texts;
}

} // namespace dazz::test
