/*
 * Adapts the projects repository to the KitListSource interface, for kits and wishlist alike, so
 * the lists need not know the repository's type.
 */
#pragma once

#include "blocs/kit_list_source.h"

namespace dazz {

class ProjectsRepository;

// The kit lists' view of the signed-in user's kits repository.
class RepositoryKitListSource final : public KitListSource
{
public:
    explicit RepositoryKitListSource(ProjectsRepository &repository);

    QList<Project> projectItems() const override;
    bool hasProjectItems() const override;
    Subscription listenProjectItems(ListListener listener) override;
    QList<Project> wishlistItems() const override;
    bool hasWishlistItems() const override;
    Subscription listenWishlistItems(ListListener listener) override;
    void dispose() override;

private:
    // Borrowed, not owned: the repository must outlive this object.
    ProjectsRepository &m_repository;
};

} // namespace dazz
