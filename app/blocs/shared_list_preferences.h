/*
 * Declares the ListPreferences implementation whose only state is a reference to the shared
 * preferences, so reads and writes meet in that one object.
 */
#pragma once

#include "blocs/list_preferences.h"

namespace dazz {

class DazzSharedPreferences;

// The kit lists' preferences kept in the app's shared preferences.
class SharedListPreferences final : public ListPreferences
{
public:
    explicit SharedListPreferences(DazzSharedPreferences &preferences);

    std::optional<QString> projectsSortType() const override;
    void setProjectsSortType(const QString &name) override;
    bool isGridViewEnabledForWishList() const override;
    void setGridViewEnabledForWishList(bool enabled) override;
    std::optional<bool> storedGridViewForTabProjects() const override;
    void setGridViewEnabledForTabProjects(bool enabled) override;

private:
    // Not owned: the preferences must outlive this object.
    DazzSharedPreferences &m_preferences;
};

} // namespace dazz
