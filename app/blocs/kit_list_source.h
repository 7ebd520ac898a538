#pragma once

#include <functional>

#include <QList>

#include "models/project.h"
#include "utils/subscription.h"

namespace dazz {

// What the kit lists read of the kits repository: the current lists and their streams
// (which do not replay), and the release of the repository when the lists close.
class KitListSource
{
public:
    using ListListener = std::function<void(const QList<Project> &)>;

    virtual ~KitListSource() = default;
    virtual QList<Project> projectItems() const = 0;
    // Whether the store has published the list yet; until then projectItems() means nothing.
    virtual bool hasProjectItems() const = 0;
    virtual Subscription listenProjectItems(ListListener listener) = 0;
    virtual QList<Project> wishlistItems() const = 0;
    virtual bool hasWishlistItems() const = 0;
    virtual Subscription listenWishlistItems(ListListener listener) = 0;
    // Stops the store's watching and closes the streams.
    virtual void dispose() = 0;
};

} // namespace dazz
