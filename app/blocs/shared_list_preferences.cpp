/*
 * Forwards the kit lists' sort order and view choices to the shared preferences and keeps no value
 * of its own. Reads come straight back, while the setters return nothing: the task of each write
 * goes to fireAndForget with a text naming the write, so a caller learns of neither its completion
 * nor its failure.
 */
#include "blocs/shared_list_preferences.h"

#include "utils/dazz_shared_preferences.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;

namespace dazz {

SharedListPreferences::SharedListPreferences(DazzSharedPreferences &preferences)
    : m_preferences(preferences)
{}

std::optional<QString> SharedListPreferences::projectsSortType() const
{
    return m_preferences.projectsSortType();
}

void SharedListPreferences::setProjectsSortType(const QString &name)
{
    fireAndForget(m_preferences.setProjectsSortType(name), u"store the kit sort order"_s);
}

bool SharedListPreferences::isGridViewEnabledForWishList() const
{
    return m_preferences.isGridViewEnabledForWishList();
}

void SharedListPreferences::setGridViewEnabledForWishList(bool enabled)
{
    fireAndForget(m_preferences.setGridViewEnabledForWishList(enabled),
                  u"store the wishlist view"_s);
}

// The optional keeps a missing answer apart from a stored false, which the plain bool of the
// wishlist getter cannot do.
std::optional<bool> SharedListPreferences::storedGridViewForTabProjects() const
{
    return m_preferences.storedGridViewForTabProjects();
}

void SharedListPreferences::setGridViewEnabledForTabProjects(bool enabled)
{
    fireAndForget(m_preferences.setGridViewEnabledForTabProjects(enabled),
                  u"store the projects view"_s);
}

} // namespace dazz
