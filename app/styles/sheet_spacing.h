#pragma once

namespace dazz {

// The spacing of the in-window sheets, so that their titles, content and buttons stand alike:
// a title, of two lines too, sits as clear of what follows as in the custom colour dialog.
namespace SheetSpacing {

inline constexpr int kSide = 20;         // title, content and buttons from the sheet's sides
inline constexpr int kTitleTop = 14;     // above the title line
inline constexpr int kTitleBelow = 16;   // between the title and the content under it
inline constexpr int kItemGap = 8;       // between the parts of the content
inline constexpr int kPictureBelow = 14; // under a picture that heads the content

} // namespace SheetSpacing

} // namespace dazz
