#include "services/person_tags.h"

#include <memory>

#include "repos/tags_repository_powersync.h"
#include "services/feature_flags.h"

namespace dazz {

bool tagsEnabledFor(const FeatureFlags *flags, const TagsRepository *store)
{
    return flags && flags->isOn(kTagsFlag)
           && dynamic_cast<const PowerSyncTagsRepository *>(store) != nullptr;
}

PersonTags::PersonTags(TagsRepository *store, const FeatureFlags *flags)
    : m_store(store)
    , m_flags(flags)
{}

QList<Tag> PersonTags::tags() const
{
    return isEnabled() ? m_store->currentTags() : QList<Tag>();
}

QSet<QString> PersonTags::ids() const
{
    QSet<QString> out;
    for (const Tag &tag : tags())
        out.insert(tag.id);
    return out;
}

QSet<QString> PersonTags::idsNamedLike(const QString &text) const
{
    const QString needle = text.toLower();
    QSet<QString> out;
    for (const Tag &tag : tags()) {
        if (tag.label.toLower().contains(needle))
            out.insert(tag.id);
    }
    return out;
}

QList<TagLabel> PersonTags::tagsInOrder() const
{
    QList<TagLabel> out;
    for (const Tag &tag : tags())
        out.append(TagLabel{tag.id, tag.label});
    return out;
}

Subscription PersonTags::listenTagChanges(std::function<void(const QList<Tag> &)> listener)
{
    if (!m_store)
        return {};
    // the store's stream replays its current list at once; only later lists are changes
    const auto subscribing = std::make_shared<bool>(true);
    Subscription subscription = m_store->tags().listen(
        [subscribing, listener = std::move(listener)](const QList<Tag> &tags) {
            if (!*subscribing)
                listener(tags);
        });
    *subscribing = false;
    return subscription;
}

Subscription PersonTags::listenChanges(std::function<void()> listener)
{
    return listenTagChanges([listener = std::move(listener)](const QList<Tag> &) { listener(); });
}

} // namespace dazz
