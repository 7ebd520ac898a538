/*
 * Keeps the latest tag list in one replaying stream: publish() puts a list in, the look-ups scan
 * the current one from the front, and dispose() closes it.
 */
#include "repos/tags_repository.h"

#include <algorithm>

namespace dazz {

TagsRepository::TagsRepository() = default;

TagsRepository::~TagsRepository() = default;

std::optional<Tag> TagsRepository::tagById(QStringView id) const
{
    const TagList &tags = currentTags();
    const auto found =
        std::find_if(tags.begin(), tags.end(), [&](const Tag &tag) { return tag.id == id; });
    // The tag is copied out, so the result does not depend on the list that the next publish()
    // replaces.
    return found == tags.end() ? std::nullopt : std::optional<Tag>(*found);
}

std::optional<Tag> TagsRepository::tagByLabel(QStringView label) const
{
    const TagList &tags = currentTags();
    const auto found = std::find_if(
        tags.begin(), tags.end(), [&](const Tag &tag) { return isSameTagLabel(tag.label, label); });
    return found == tags.end() ? std::nullopt : std::optional<Tag>(*found);
}

void TagsRepository::dispose()
{
    m_tags.close();
}

void TagsRepository::publish(TagList tags)
{
    m_tags.add(std::move(tags));
}

} // namespace dazz
