/*
 * Answers the kit lists' questions about tags by reading the store's current list anew on each
 * call. The list readers go through tags(), which is empty unless tagsEnabledFor holds, so they
 * need no checks of their own. The two listen methods hand out subscriptions, and the wider one
 * joins the store's lists with the flag changes.
 */
#include "services/person_tags.h"

#include <memory>

#include "repos/tags_repository_powersync.h"
#include "services/feature_flags.h"

namespace dazz {

// The cast gives null for a null store and for any other kind of store, so a true result also
// proves that the store can be dereferenced.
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
    // The flag is shared with the stored callback, which outlives this call; it is cleared once
    // listen() has returned and the replay is over.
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
    auto shared = std::make_shared<std::function<void()>>(std::move(listener));
    Subscription tagChanges = listenTagChanges([shared](const QList<Tag> &) { (*shared)(); });
    if (!m_flags)
        return tagChanges;
    // a flag answer can switch the whole list on or off: screens built before it follow it
    const QMetaObject::Connection flags =
        QObject::connect(m_flags, &FeatureFlags::changed, [shared] { (*shared)(); });
    // The flag connection has no receiver object to end it, so cancelling must cut it along with
    // the tag subscription.
    return Subscription([tags = std::make_shared<Subscription>(std::move(tagChanges)), flags] {
        tags->cancel();
        QObject::disconnect(flags);
    });
}

} // namespace dazz
