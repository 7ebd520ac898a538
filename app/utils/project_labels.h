#pragma once

#include <chrono>
#include <optional>

#include <QString>

namespace dazz {

class AppLocalizations;
class PictureDimensions;
class Project;

// The kit label texts the desktop kit views share. Pure functions; any thread.

// "0:00:45", "1:02:03", "27:00:00": hours unpadded and uncapped.
QString stopwatchLabel(std::chrono::microseconds duration);
// "0m", "59m", "1h 05m", "100h 00m"; seconds are dropped.
QString loggedTimeLabel(std::chrono::microseconds duration);
// "40 × 50 cm", "15.75 × 20 in"; nothing without both width and height.
std::optional<QString> projectDimensionsLabel(const AppLocalizations &l10n,
                                              const std::optional<PictureDimensions> &dimensions);
// "10 of 11 added" while fewer colours are entered than the kit has; else nothing.
std::optional<QString> paletteShortfallLabel(const AppLocalizations &l10n, const Project &project);

} // namespace dazz
