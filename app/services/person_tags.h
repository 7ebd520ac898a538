#pragma once

#include <functional>

#include <QList>
#include <QSet>
#include <QString>

#include "models/tag.h"
#include "services/person_tags_view.h"

namespace dazz {

class FeatureFlags;
class TagsRepository;

// Whether tags are offered: the flag "dazzloom-tags" is on and the tags live in the local
// database. False without flags or store.
bool tagsEnabledFor(const FeatureFlags *flags, const TagsRepository *store);

// The person's tags as the kit lists read them (search by tag name, tag filters). Holds no
// state: every read goes to the store's current list, empty while tags are off. Store and
// flags may be null (outside the signed-in scope) and must outlive this object. UI thread.
class PersonTags final : public PersonTagsView
{
public:
    PersonTags(TagsRepository *store, const FeatureFlags *flags);

    bool isEnabled() const override { return tagsEnabledFor(m_flags, m_store); }

    QList<Tag> tags() const;
    QSet<QString> ids() const override;
    // No trimming: an empty text names every tag.
    QSet<QString> idsNamedLike(const QString &text) const override;
    QList<TagLabel> tagsInOrder() const override;

    QList<Tag> coloredTags() const override { return tags(); }

    // Every list the store publishes after this call, whatever the flag; nothing without a
    // store.
    Subscription listenTagChanges(std::function<void(const QList<Tag> &)> listener);
    // Those lists, and every new answer of the flags (tags may have been switched on or off).
    Subscription listenChanges(std::function<void()> listener) override;

private:
    TagsRepository *m_store;
    const FeatureFlags *m_flags;
};

} // namespace dazz
