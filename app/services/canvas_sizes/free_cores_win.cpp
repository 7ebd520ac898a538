#include <algorithm>
#include <bit>
#include <cstdint>

#include <windows.h>

#include "services/canvas_sizes/free_cores.h"

namespace dazz {

// Windows keeps no count of runnable threads to read at once, so every core this process may
// run on counts as free.
int freeCores(int cores)
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    // a process limited to some cores (start /affinity, a job object) has only those
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0)
        cores = std::clamp(std::popcount(static_cast<std::uint64_t>(process)), 1, cores);
    return std::max(cores, 1);
}

} // namespace dazz
