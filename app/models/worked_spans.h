#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "models/date_time.h"

namespace dazz {

// One logged stretch of work: its bounds, the time worked in it and the local year and month
// it started in. 32 bytes, so a kit's log can be walked as one small block.
struct WorkedSpan
{
    Instant start;
    Instant end;
    Duration worked{0};
    std::int32_t startYear = 0;
    std::int8_t startMonth = 0;

    bool operator==(const WorkedSpan &) const = default;
};

// Given a log's spans in the order they start (ties in log order), gives each one's time
// worked less what the spans before it already cover, so time logged twice counts once.
class SharedTimeCutter
{
public:
    // inline: the statistics cut every session of every kit
    Duration cut(const WorkedSpan &span)
    {
        Duration overlap{0};
        if (m_covered && m_coveredUntil > span.start)
            overlap = std::min(m_coveredUntil, span.end) - span.start;
        if (!m_covered || span.end > m_coveredUntil) {
            m_coveredUntil = span.end;
            m_covered = true;
        }
        // a negative length stays as it is; the statistics' own rules leave it out
        return span.worked <= Duration{0} ? span.worked
                                          : std::max(Duration{0}, span.worked - overlap);
    }

private:
    bool m_covered = false;
    Instant m_coveredUntil{};
};

// The same for spans in any order: each span's `worked` is cut in place. `order` is scratch
// space the caller keeps, so a walk over many logs allocates once.
void takeOffSharedTime(std::span<WorkedSpan> spans, std::vector<std::uint32_t> &order);

} // namespace dazz
