#pragma once

namespace dazz {

// The cores this process may run on that no other thread is running on just now, at least 1 and
// at most `cores`. On a machine busy with other work, the drill grid's threads mostly wait for
// each other's parts, so a build there takes only the free cores, as `make -l` does. Any thread.
int freeCores(int cores);

} // namespace dazz
