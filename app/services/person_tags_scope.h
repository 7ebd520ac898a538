#pragma once

#include <QList>
#include <QObject>

#include "models/tag.h"
#include "utils/subscription.h"

namespace dazz {

class FeatureFlags;
class TagsRepository;

// The person's tags as every screen of the signed-in tree reads them: the store's list while
// tags are on, else the empty list. changed() fires only when what screens show would differ:
// a list of another length or with an unequal tag at some index, or tags switched on or off.
// Store and flags may be null and must outlive it. Signed-in scope; UI thread.
class PersonTagsScope final : public QObject
{
    Q_OBJECT
public:
    PersonTagsScope(TagsRepository *store, FeatureFlags *flags, QObject *parent = nullptr);
    ~PersonTagsScope() override;

    const QList<Tag> &tags() const { return m_tags; }

    // Whether tag controls are shown at all.
    bool tagsEnabled() const { return m_enabled; }

    // Null outside the signed-in tree.
    TagsRepository *store() const { return m_store; }

    // Stops following the store and the flags (the store is going away).
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void rebuild();

    TagsRepository *m_store;
    FeatureFlags *m_flags;
    QList<Tag> m_tags;
    bool m_enabled = false;
    bool m_following = false;
    Subscription m_subscription;
};

} // namespace dazz
