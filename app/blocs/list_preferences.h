#pragma once

#include <optional>

#include <QString>

namespace dazz {

// The preferences the kit lists keep. Writes are started and not awaited.
class ListPreferences
{
public:
    virtual ~ListPreferences() = default;
    virtual std::optional<QString> projectsSortType() const = 0;
    virtual void setProjectsSortType(const QString &name) = 0;
    virtual bool isGridViewEnabledForWishList() const = 0;
    virtual void setGridViewEnabledForWishList(bool enabled) = 0;
    // The projects page's layout (true: grid) as stored; none when never chosen.
    virtual std::optional<bool> storedGridViewForTabProjects() const = 0;
    virtual void setGridViewEnabledForTabProjects(bool enabled) = 0;
};

} // namespace dazz
