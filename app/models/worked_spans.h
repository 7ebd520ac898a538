#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "models/date_time.h"

namespace dazz {

// One logged stretch of work: its bounds and the time worked in it.
struct WorkedSpan
{
    Instant start;
    Instant end;
    Duration worked{0};
};

// Given a log's spans in the order they start (ties in log order), gives each one's time
// worked less what the spans before it already cover, so time logged twice counts once.
class SharedTimeCutter
{
public:
    Duration cut(const WorkedSpan &span);

private:
    bool m_covered = false;
    Instant m_coveredUntil{};
};

// The same for spans in any order: each span's `worked` is cut in place. `order` is scratch
// space the caller keeps, so a walk over many logs allocates once.
void takeOffSharedTime(std::span<WorkedSpan> spans, std::vector<std::uint32_t> &order);

} // namespace dazz
