#pragma once

#include <ostream>

#include "services/canvas_sizes/canvas_size.h"
#include "services/canvas_sizes/canvas_view.h"

namespace dazz {

inline constexpr auto kCm = SizeMeasureUnit::Cm;
inline constexpr auto kInch = SizeMeasureUnit::Inch;

// Readable failure messages for the canvas value types.
inline void PrintTo(const CanvasSize &size, std::ostream *out)
{
    *out << size.toString().toStdString();
}

inline void PrintTo(const CanvasView &view, std::ostream *out)
{
    *out << view.toString().toStdString();
}

} // namespace dazz
