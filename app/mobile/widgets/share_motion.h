#pragma once

class QVariantAnimation;

namespace dazz {

// Heads `motion`, whose value is a shown share from 0 to 1 now at `current`, for `target`:
// the whole way takes `wholeMs`, part of it its part (a turn half way takes half as long). A
// motion already headed there goes on. False when nothing has to move.
bool headShareMotion(QVariantAnimation &motion, double current, double target, int wholeMs);

} // namespace dazz
