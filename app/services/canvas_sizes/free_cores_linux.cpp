#include <algorithm>
#include <cstdio>

#include <sched.h>

#include "services/canvas_sizes/free_cores.h"

namespace dazz {

// Linux counts the runnable threads, the caller's own among them, in /proc/loadavg.
int freeCores(int cores)
{
    // a process pinned to some cores (taskset, a container's CPU set) has only those
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        cores = std::clamp(CPU_COUNT(&allowed), 1, cores);
    if (std::FILE *file = std::fopen("/proc/loadavg", "r")) {
        double averages[3] = {};
        int running = 0;
        int total = 0;
        const int read = std::fscanf(
            file, "%lf %lf %lf %d/%d", &averages[0], &averages[1], &averages[2], &running, &total);
        std::fclose(file);
        if (read == 5)
            return std::clamp(cores - (running - 1), 1, cores);
    }
    return cores;
}

} // namespace dazz
