/*
 * Lets GoogleTest print these values as text; it finds PrintTo by argument-dependent lookup, so
 * each overload must stay in the namespace of its type.
 */
#pragma once

#include <ostream>

#include "models/running_timer_state.h"
#include "models/time_entry_draft.h"

// Readable values in failure messages.
namespace dazz {
inline void PrintTo(const LocalDateTime &at, std::ostream *os)
{
    *os << at.toString().toStdString();
}

inline void PrintTo(const WorkLogRecord &record, std::ostream *os)
{
    *os << record.toString().toStdString();
}

inline void PrintTo(const RunningTimerState &state, std::ostream *os)
{
    *os << toString(state).toStdString();
}

inline void PrintTo(const TimeEntryDraft &draft, std::ostream *os)
{
    *os << draft.toString().toStdString();
}

// Numbers are written without padding, so hour 9 and minute 5 give 9:5.
inline void PrintTo(const ParsedClock &clock, std::ostream *os)
{
    *os << clock.hour << ":" << clock.minute << (clock.ambiguous ? " ambiguous" : "");
}
} // namespace dazz
