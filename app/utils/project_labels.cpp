/*
 * Builds short texts for kit views from durations and project data. The duration labels return
 * text for any input, while the two project labels return nothing when there is too little data or
 * nothing to report.
 */
#include "utils/project_labels.h"

#include <cmath>

#include "l10n/app_localizations.h"
#include "models/project.h"
#include "utils/formatting_helpers.h"

using namespace Qt::StringLiterals;

namespace dazz {

QString stopwatchLabel(std::chrono::microseconds duration)
{
    using namespace std::chrono;
    // Negative durations count as zero and part seconds are dropped. 3723 seconds give 1 hour, 62
    // % 60 = 2 minutes and 3 seconds: "1:02:03".
    const auto total = duration_cast<seconds>(std::max(duration, microseconds(0))).count();
    return u"%1:%2:%3"_s.arg(total / 3600)
        .arg((total / 60) % 60, 2, 10, QChar(u'0'))
        .arg(total % 60, 2, 10, QChar(u'0'));
}

QString loggedTimeLabel(std::chrono::microseconds duration)
{
    using namespace std::chrono;
    const auto minutes = duration_cast<std::chrono::minutes>(duration).count();
    if (minutes < 60)
        return u"%1m"_s.arg(minutes);
    // 65 minutes give 1 and a padded 5: "1h 05m".
    return u"%1h %2m"_s.arg(minutes / 60).arg(minutes % 60, 2, 10, QChar(u'0'));
}

std::optional<QString> projectDimensionsLabel(const AppLocalizations &l10n,
                                              const std::optional<PictureDimensions> &dimensions)
{
    if (!dimensions || !dimensions->width() || !dimensions->height())
        return std::nullopt;
    // Every unit other than Cm gets the inch text.
    const QString unit =
        dimensions->measureUnit() == SizeMeasureUnit::Cm ? l10n.unitCm() : l10n.unitInch();
    return removeDecimalZeroFormat(dimensions->width()) + u" × "_s
           + removeDecimalZeroFormat(dimensions->height()) + u' ' + unit;
}

std::optional<QString> paletteShortfallLabel(const AppLocalizations &l10n, const Project &project)
{
    // std::round takes halves away from zero, as the count shown elsewhere does
    const double colours = std::round(project.numberOfColors().value_or(0));
    const auto entered = project.bagsRequired().size();
    // An absent count became 0 and ends here, and the negated test also catches NaN. A count of
    // 10.5 rounds to 11, so 10 entered colours give a label and 11 give none.
    if (!(colours > 0) || double(entered) >= colours)
        return std::nullopt;
    // The cap keeps the conversion to int within range.
    return l10n.colorsAddedOfKit(int(entered), int(std::min(colours, 1e9)));
}

} // namespace dazz
