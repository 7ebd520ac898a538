#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include "utils/clock.h"

namespace dazz {

// One account seen on this device, as the preferences remember it.
struct KnownAccount
{
    QString uid;
    QString type;
    Instant firstSeen;
    Instant lastSeen;
    QString source;

    bool operator==(const KnownAccount &) const = default;

    // Dates as UTC ISO-8601 text with milliseconds, microseconds when not zero.
    nlohmann::ordered_json toJson() const;
    // Nothing unless uid is non-empty text, type and source are texts and both dates read.
    static std::optional<KnownAccount> fromJson(const nlohmann::ordered_json &json);
};

} // namespace dazz
