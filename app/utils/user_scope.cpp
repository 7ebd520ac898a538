/*
 * Ends a user's objects once and makes get() throw from then on.
 */
#include "utils/user_scope.h"

using namespace Qt::StringLiterals;

namespace dazz {

UserScope::UserScope(QString userId)
    : m_userId(std::move(userId))
    , m_store(u"per-user object"_s)
{}

void UserScope::end()
{
    if (m_ended)
        return;
    // Set before the release, so a release action that calls get() meets the exception instead of
    // creating an object during teardown.
    m_ended = true;
    m_store.releaseAll();
}

void UserScope::throwIfEnded() const
{
    if (m_ended)
        throw ServiceRegistryError(u"user scope has ended"_s);
}

} // namespace dazz
