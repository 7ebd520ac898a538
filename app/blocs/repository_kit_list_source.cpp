/*
 * Answers the kit lists' questions by passing each call straight to the projects repository,
 * keeping no copy of the lists. Listeners are attached to the repository's own subjects, and the
 * caller gets the resulting subscription back.
 */
#include "blocs/repository_kit_list_source.h"

#include "repos/projects_repository.h"

namespace dazz {

RepositoryKitListSource::RepositoryKitListSource(ProjectsRepository &repository)
    : m_repository(repository)
{}

QList<Project> RepositoryKitListSource::projectItems() const
{
    return m_repository.projectItems();
}

bool RepositoryKitListSource::hasProjectItems() const
{
    return m_repository.hasProjectItems();
}

bool RepositoryKitListSource::hasWishlistItems() const
{
    return m_repository.hasWishlistItems();
}

Subscription RepositoryKitListSource::listenProjectItems(ListListener listener)
{
    return m_repository.projectItemsSubject().listen(std::move(listener));
}

QList<Project> RepositoryKitListSource::wishlistItems() const
{
    return m_repository.wishlistItems();
}

Subscription RepositoryKitListSource::listenWishlistItems(ListListener listener)
{
    return m_repository.wishlistItemsSubject().listen(std::move(listener));
}

void RepositoryKitListSource::dispose()
{
    // This disposes the repository itself, not just this view of it, so other users of the same
    // repository are affected too.
    m_repository.dispose();
}

} // namespace dazz
