#pragma once

#include <QColor>

#include "styles/app_theme.h"

namespace dazz {

// The colours of the legend scan screens beyond the theme's roles.
struct LegendScanColors
{
    QColor accentText;    // icons and small text buttons
    QColor stepCurrent;   // the current step's circle, the "New" pill
    QColor photoBackdrop; // behind the photo while cropping and reading
    QColor readingVeil;   // over the photo while it is read
    QColor cropHint;      // the hint under the crop editor
    QColor bandShade;     // over a row strip outside its row

    static const LegendScanColors &of(Brightness brightness);
    static const LegendScanColors &current();
};

} // namespace dazz
