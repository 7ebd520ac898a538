#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "models/tag.h"
#include "utils/subject.h"

namespace dazz {

// The person's tags: the whole list in their order (position, then id) on a stream that
// replays its latest list, look-ups, and the changes. Every change publishes its result before
// it is written; the stored list replaces it afterwards. Labels that came by sync need not be
// unique or valid: look-ups give the first match. One per signed-in user; UI thread only.
// Writes throw dazz::Error subtypes (SqliteError) after the new list was published.
class TagsRepository
{
public:
    using TagList = QList<Tag>;

    TagsRepository();
    TagsRepository(const TagsRepository &) = delete;
    TagsRepository &operator=(const TagsRepository &) = delete;
    virtual ~TagsRepository();

    // Starts with the empty list; closed by dispose().
    BehaviorSubject<TagList> &tags() { return m_tags; }

    const TagList &currentTags() const { return m_tags.value(); }

    std::optional<Tag> tagById(QStringView id) const;
    // The first tag whose label is the same label (isSameTagLabel).
    std::optional<Tag> tagByLabel(QStringView label) const;

    // None when the label is no valid label; the existing tag of the same label, unchanged,
    // when there is one; else the new tag, placed last.
    virtual QCoro::Task<std::optional<Tag>> createTag(QString label, TagColor color) = 0;
    // Changes the label, colour and note of the tag of that id. False, writing nothing, when
    // there is no such tag, the label or note is invalid or another tag has the label.
    virtual QCoro::Task<bool> updateTag(Tag tag) = 0;
    // Kits that carry the id keep it.
    virtual QCoro::Task<> deleteTag(QString id) = 0;
    // Writes only the positions that change, all in one transaction.
    virtual QCoro::Task<> reorderTags(QStringList ids) = 0;

    // Stops publishing; a second call does nothing.
    virtual void dispose();

    bool isDisposed() const { return m_tags.isClosed(); }

protected:
    // Dropped after dispose().
    void publish(TagList tags);

private:
    BehaviorSubject<TagList> m_tags{TagList{}};
};

} // namespace dazz
