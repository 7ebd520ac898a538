#pragma once

#include <chrono>
#include <optional>

#include <QString>

namespace dazz {

class AppLocalizations;
class PictureDimensions;
class Project;

// The one-line texts the desktop kit rows, cards and inspector show of a kit. Pure.

// 2.0 → "2", 1.5 → "1.5", 2.25 → "2.25".
QString compactNumber(double value);
// "0:00:45", "1:02:03", "100:00:05": hours unpadded and uncapped. Negative counts as 0.
QString stopwatchLabel(std::chrono::microseconds duration);
// "0m", "59m", "1h 00m", "100h 00m": seconds dropped. Negative counts as 0.
QString loggedTimeLabel(std::chrono::microseconds duration);
// "40 × 50 cm", "15.75 × 20 in"; none unless both width and height are set.
std::optional<QString> projectDimensionsLabel(const AppLocalizations &l10n,
                                              const std::optional<PictureDimensions> &dims);
// "10 of 11 added" while fewer colours are entered than the kit has; none otherwise.
std::optional<QString> paletteShortfallLabel(const AppLocalizations &l10n, const Project &kit);
// "40 × 50 cm · Square · 35 colors"; parts that are missing are left out.
QString projectMetaLabel(const AppLocalizations &l10n, const Project &kit);
// The narrow list's second line: dimensions and colours, without the drill type.
QString projectListRowLabel(const AppLocalizations &l10n, const Project &kit);

} // namespace dazz
