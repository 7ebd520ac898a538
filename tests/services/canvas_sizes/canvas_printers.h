#pragma once

#include <ostream>

#include "services/canvas_sizes/canvas_size.h"

namespace dazz {

// Readable failure messages for the canvas value types.
inline void PrintTo(const CanvasSize &size, std::ostream *out)
{
    *out << size.toString().toStdString();
}

} // namespace dazz
