/*
 * Maps a kit status to a colour role, and a role to its ARGB value. Keeping the two steps apart
 * lets screens work with roles while the numbers stay in one place. The theme matters only for the
 * accent, which has one role for light and one for dark.
 */
#include "models/labels/status_colors.h"

namespace dazz {

StatusColorRole getStatusColor(ProjectStatusTypes status)
{
    // There is no default label, so compilers that check enum switches can warn when a new status
    // has no case.
    switch (status) {
    case ProjectStatusTypes::WishList:
        return StatusColorRole::WishList;
    case ProjectStatusTypes::NotReceived:
        return StatusColorRole::NotReceived;
    case ProjectStatusTypes::ReceivedNotStarted:
        return StatusColorRole::ReceivedNotStarted;
    case ProjectStatusTypes::Started:
        return StatusColorRole::Started;
    case ProjectStatusTypes::OnHold:
        return StatusColorRole::OnHold;
    case ProjectStatusTypes::CompletedKept:
        return StatusColorRole::CompletedKept;
    case ProjectStatusTypes::CompletedSold:
        return StatusColorRole::CompletedSold;
    case ProjectStatusTypes::CompletedGifted:
        return StatusColorRole::CompletedGifted;
    case ProjectStatusTypes::Abandoned:
        return StatusColorRole::Abandoned;
    }
    // Reached only by a value outside the cases above, which is then coloured like NotReceived.
    return StatusColorRole::NotReceived;
}

StatusColorRole accentColor(bool darkTheme)
{
    return darkTheme ? StatusColorRole::AccentDark : StatusColorRole::AccentLight;
}

std::uint32_t roleArgb(StatusColorRole role)
{
    // Material palette, shade 500 unless noted.
    switch (role) {
    case StatusColorRole::WishList:
        return 0xFF9C27B0; // purple
    case StatusColorRole::NotReceived:
        return 0xFFFF9800; // orange
    case StatusColorRole::ReceivedNotStarted:
        return 0xFF2196F3; // blue
    case StatusColorRole::Started:
        return 0xFF4CAF50; // green
    case StatusColorRole::OnHold:
        return 0xFFFFA000; // amber 700
    case StatusColorRole::CompletedKept:
        return 0xFF009688; // teal
    case StatusColorRole::CompletedSold:
        return 0xFF3F51B5; // indigo
    // Gifted kits and the light accent share this value; to change just one of them, split the
    // cases.
    case StatusColorRole::CompletedGifted:
    case StatusColorRole::AccentLight:
        return 0xFFEC00BE;
    case StatusColorRole::Abandoned:
        return 0xFF607D8B; // blue grey
    case StatusColorRole::AccentDark:
        return 0xFFFF79C6;
    }
    // A role outside the cases gets opaque black; the top byte FF is full opacity, as in the
    // values above.
    return 0xFF000000;
}

} // namespace dazz
