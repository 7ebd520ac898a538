#pragma once

#include <QList>

#include "mobile/flow/mobile_projects_flow.h"
#include "mobile/shell/mobile_tab_shell.h"

namespace dazz {

class LocaleService;

// The phone layout's tab pages: "projects" and "wishlist".
QList<MobileTabPage> mobileTabPages();

// The filters page the flow pushes.
std::function<QWidget *(UserScope &, FilterSelectionsPtr, const QList<Project> &)>
mobileFiltersPage(LocaleService &locale);

} // namespace dazz
