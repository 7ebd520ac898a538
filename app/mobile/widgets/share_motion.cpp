/*
 * Starts or redirects an animation so that its speed stays the same however much of the way is
 * left.
 */
#include "mobile/widgets/share_motion.h"

#include <algorithm>
#include <cmath>

#include <QVariantAnimation>

namespace dazz {

bool headShareMotion(QVariantAnimation &motion, double current, double target, int wholeMs)
{
    if (motion.state() == QAbstractAnimation::Running && motion.endValue().toDouble() == target)
        return true;
    motion.stop();
    if (current == target)
        return false;
    motion.setStartValue(current);
    motion.setEndValue(target);
    // From 0.25 to 1 with wholeMs 200 gives 150 ms; a tiny rest still gets 1 ms.
    motion.setDuration(std::max(1, int(std::lround(wholeMs * std::abs(target - current)))));
    motion.start();
    return true;
}

} // namespace dazz
