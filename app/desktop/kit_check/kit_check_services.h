#pragma once

#include <memory>

#include "desktop/kit_check/desktop_kit_check_host.h"

namespace dazz {

class KitPageBase;
class UserScope;
struct DesktopPageContext;

// The kit check of the signed-in user in `scope`: its backend client, kit look-up, analytics
// and clock. The scope's objects outlive what is made from it.
KitCheckServices kitCheckServicesFor(UserScope &scope);

// The editor's cover checker when kit check is on (the flag read once), else null.
std::unique_ptr<KitCoverChecker> kitCoverCheckerFor(UserScope &scope);

// `page` (the projects or the wishlist page) inside its kit check host.
QWidget *withKitCheck(DesktopPageContext &context, KitPageBase *page, bool wishList);
// The same over given services: the host is active while the page shows its list (nothing
// selected, or an item of the other list), and the page shows the button, hint and badges.
DesktopKitCheckHost *
wrapInKitCheck(KitPageBase *page, KitCheckHostServices services, bool wishList);

} // namespace dazz
