/*
 * Holds a copy of the tag list and the on/off state, so screens can read both without asking the
 * store. Store lists and flag changes both lead to rebuild(), which computes the two values again
 * and signals only when one differs.
 */
#include "services/person_tags_scope.h"

#include "repos/tags_repository.h"
#include "services/feature_flags.h"
#include "services/person_tags.h"

namespace dazz {

PersonTagsScope::PersonTagsScope(TagsRepository *store, FeatureFlags *flags, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_flags(flags)
{
    m_enabled = tagsEnabledFor(m_flags, m_store);
    if (m_enabled)
        m_tags = m_store->currentTags();
    if (m_store) {
        // the stream replays its current list at once: that one is already in place
        m_subscription = m_store->tags().listen([this](const QList<Tag> &) {
            if (m_following)
                rebuild();
        });
        m_following = true;
    }
    if (m_flags)
        connect(m_flags, &FeatureFlags::changed, this, &PersonTagsScope::rebuild);
}

PersonTagsScope::~PersonTagsScope() = default;

// The last list and the enabled state stay readable afterwards, and changed() is not emitted; only
// store() turns null.
void PersonTagsScope::dispose()
{
    m_subscription.cancel();
    if (m_flags)
        disconnect(m_flags, nullptr, this, nullptr);
    m_store = nullptr;
    m_flags = nullptr;
}

void PersonTagsScope::rebuild()
{
    const bool enabled = tagsEnabledFor(m_flags, m_store);
    QList<Tag> tags = enabled ? m_store->currentTags() : QList<Tag>();
    // QList compares lengths, then each tag in turn
    if (enabled == m_enabled && tags == m_tags)
        return;
    // Both values are in place before the signal, so slots that read them back see the new state.
    m_enabled = enabled;
    m_tags = std::move(tags);
    Q_EMIT changed();
}

} // namespace dazz
