#pragma once

#include <cstdint>

#include "models/project_enums.h"

namespace dazz {

// Colour roles of the kit statuses and of the editor accent. Screens ask the theme for a
// role; the theme takes its values from roleArgb().
enum class StatusColorRole
{
    WishList,
    NotReceived,
    ReceivedNotStarted,
    Started,
    OnHold,
    CompletedKept,
    CompletedSold,
    CompletedGifted,
    Abandoned,
    AccentLight,
    AccentDark,
};

// One role per status, the same in light and dark themes.
StatusColorRole getStatusColor(ProjectStatusTypes status);
// The editor accent shared by the kit viewer and the filters page.
StatusColorRole accentColor(bool darkTheme);
// ARGB value of a role.
std::uint32_t roleArgb(StatusColorRole role);

} // namespace dazz
