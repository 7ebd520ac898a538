/*
 * Builds the one-line texts for a kit's size, colours and logged time. The time labels clamp and
 * cut their input to whole seconds first and then split it with integer arithmetic. The kit labels
 * collect the parts that exist and join them with a dot, so an absent part leaves no stray
 * separator.
 */
#include "models/labels/project_labels.h"

#include <cmath>

#include <QStringList>

#include "l10n/app_localizations.h"
#include "models/labels/filter_localizations.h"
#include "models/labels/formatting_helpers.h"
#include "models/project.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// halves away from zero, as the kit's colour count is shown everywhere
int roundedColors(const Project &kit)
{
    const auto colors = kit.numberOfColors();
    // An unset or non-finite count becomes 0, which the callers take as "no count to show". The
    // finite check also keeps NaN and infinity away from the cast to int.
    if (!colors || !std::isfinite(*colors))
        return 0;
    return static_cast<int>(std::round(*colors));
}

QString twoDigits(long long value)
{
    return QString::number(value).rightJustified(2, u'0');
}

std::chrono::seconds wholeSeconds(std::chrono::microseconds duration)
{
    // Clamping comes before the cast, which drops fractions: 1.9 s gives 1 and -5 s gives 0.
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::max(duration, std::chrono::microseconds::zero()));
}

} // namespace

QString compactNumber(double value)
{
    // Below 9.0e15 a whole double converts to long long exactly and within range, so 2.0 prints as
    // "2" without an exponent.
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 9.0e15)
        return QString::number(static_cast<long long>(value));
    // 15 significant digits hide binary noise: 0.1 + 0.2 prints as "0.3".
    return QString::number(value, 'g', 15);
}

QString stopwatchLabel(std::chrono::microseconds duration)
{
    const long long seconds = wholeSeconds(duration).count();
    const long long hours = seconds / 3600;
    // For 3723 s: hours is 1, minutes is 62 - 60 = 2, and the seconds below are 3723 - 62 * 60 =
    // 3, giving "1:02:03".
    const long long minutes = seconds / 60 - hours * 60;
    return QString::number(hours) + u':' + twoDigits(minutes) + u':'
           + twoDigits(seconds - seconds / 60 * 60);
}

QString loggedTimeLabel(std::chrono::microseconds duration)
{
    const long long seconds = wholeSeconds(duration).count();
    const long long hours = seconds / 3600;
    const long long minutes = seconds / 60 - hours * 60;
    if (hours == 0)
        return QString::number(minutes) + u'm';
    return QString::number(hours) + u"h "_s + twoDigits(minutes) + u'm';
}

std::optional<QString> projectDimensionsLabel(const AppLocalizations &l10n,
                                              const std::optional<PictureDimensions> &dims)
{
    // One side alone says nothing about the size, so a half-entered pair gives no text.
    if (!dims || !dims->width() || !dims->height())
        return std::nullopt;
    const QString unit =
        dims->measureUnit() == SizeMeasureUnit::Cm ? l10n.unitCm() : l10n.unitInch();
    return removeDecimalZeroFormat(dims->width()) + u" × "_s
           + removeDecimalZeroFormat(dims->height()) + u' ' + unit;
}

std::optional<QString> paletteShortfallLabel(const AppLocalizations &l10n, const Project &kit)
{
    const int colors = roundedColors(kit);
    const auto entered = static_cast<int>(kit.bagsRequired().size());
    // A count of 0 means the kit's total is unknown, so nothing can be reported as lacking. With
    // 11 colours, 10 entries give a text and 11 or more give none.
    if (colors > 0 && entered < colors)
        return l10n.colorsAddedOfKit(entered, colors);
    return std::nullopt;
}

QString projectMetaLabel(const AppLocalizations &l10n, const Project &kit)
{
    QStringList parts;
    if (auto dims = projectDimensionsLabel(l10n, kit.dimensions()))
        parts.append(*dims);
    parts.append(FilterLocalizations::drillTypeTitle(l10n, kit.drillType()));
    if (const int colors = roundedColors(kit); colors > 0)
        parts.append(l10n.colorsCountShort(colors));
    return parts.join(u" · "_s);
}

QString projectListRowLabel(const AppLocalizations &l10n, const Project &kit)
{
    QStringList parts;
    if (auto dims = projectDimensionsLabel(l10n, kit.dimensions()))
        parts.append(*dims);
    if (const int colors = roundedColors(kit); colors > 0)
        parts.append(l10n.colorsCountShort(colors));
    return parts.join(u" · "_s);
}

} // namespace dazz
