#pragma once

#include <functional>

#include "mobile/flow/mobile_projects_flow.h"

class QWidget;

namespace dazz {

// The phone kit editor page the mobile projects flow pushes, over the signed-in user's
// objects.
std::function<QWidget *(UserScope &, const MobileEditorRequest &)> mobileProjectEditorPage();

} // namespace dazz
