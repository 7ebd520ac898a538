#pragma once

#include <QPointer>

#include "module_start.h"

class QWidget;

namespace dazz {

class LocaleService;

// The phone layout of the signed-in tree: the mobile tab shell as the navigator's first page
// and the mobile projects flow. Pages not built for the phone yet show their desktop part
// full-screen. `window`, when given, gets the preview's title in the language in effect.
SignedInLayout mobileSignedInLayout(QPointer<QWidget> window = {});

// Titles `window` "<app> – Phone Preview" now and after every language change.
void showPreviewTitle(QWidget &window, LocaleService &locale);

} // namespace dazz
