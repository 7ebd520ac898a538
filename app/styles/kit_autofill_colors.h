#pragma once

#include <QColor>

#include "styles/app_theme.h"

namespace dazz {

// The autofill colour set of a theme's brightness: the bar, the link offer, the marks and the
// reading animation.
struct KitAutofillColors
{
    QColor panel;
    QColor border;
    QColor accent;
    QColor onAccent;
    QColor text;
    QColor secondaryText;
    QColor fill;
    QColor outline;
    QColor mark;

    static const KitAutofillColors &of(Brightness brightness);
    // The set of the applied theme. UI thread.
    static const KitAutofillColors &current();
};

} // namespace dazz
