#pragma once

#include <QString>

namespace dazz {

// The part of the feature flags that list and editor rules read. The flags client
// implements it; false until the flag service has answered.
class FeatureFlagSource
{
public:
    virtual ~FeatureFlagSource() = default;
    virtual bool isOn(const QString &flagKey) const = 0;
};

} // namespace dazz
