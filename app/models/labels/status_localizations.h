#pragma once

#include <QString>

#include "models/project_enums.h"

namespace dazz {

class AppLocalizations;

// The title of a kit status in the current language.
namespace LocalizedProjectStatus {

QString localizedTitle(ProjectStatusTypes status, const AppLocalizations &l10n);
// With the installed texts (currentLocalizations()).
QString getLocalizedTitle(ProjectStatusTypes status);

} // namespace LocalizedProjectStatus

} // namespace dazz
