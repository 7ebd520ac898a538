/*
 * Turns a navigation key into a cell index by plain arithmetic, with one range check at the end.
 */
#include "widgets/grid_keys.h"

#include <QObject>

namespace dazz {

std::optional<int> gridCellAfterKey(int key, int current, int count, int columns)
{
    int next = current;
    switch (key) {
    case Qt::Key_Left:
        next -= 1;
        break;
    case Qt::Key_Right:
        next += 1;
        break;
    case Qt::Key_Up:
        next -= columns;
        break;
    case Qt::Key_Down:
        next += columns;
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = count - 1;
        break;
    default:
        return std::nullopt;
    }
    // Down from 7 in 10 cells of 4 columns gives 11, so 7 stays.
    return next >= 0 && next < count ? next : current;
}

} // namespace dazz
