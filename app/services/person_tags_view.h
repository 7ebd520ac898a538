#pragma once

#include <functional>

#include <QList>
#include <QSet>
#include <QString>

#include "models/filter_options.h"
#include "models/tag.h"
#include "utils/subscription.h"

namespace dazz {

// What the kit lists read of the person's tags. Everything is empty while tags are off.
class PersonTagsView
{
public:
    virtual ~PersonTagsView() = default;

    // Whether tags are available at all (the flag is on and the store is the local one).
    virtual bool isEnabled() const { return false; }

    virtual QSet<QString> ids() const = 0;
    // Ids of the tags whose lower-cased label contains `text` lower-cased.
    virtual QSet<QString> idsNamedLike(const QString &text) const = 0;
    // The tags in the person's order.
    virtual QList<TagLabel> tagsInOrder() const = 0;

    // The same tags with their colours; grey where the view knows none.
    virtual QList<Tag> coloredTags() const
    {
        QList<Tag> out;
        for (const TagLabel &label : tagsInOrder()) {
            Tag tag;
            tag.id = label.id;
            tag.label = label.label;
            out.append(tag);
        }
        return out;
    }

    // Called after each change of the tag list (not for the list current at subscription).
    virtual Subscription listenChanges(std::function<void()> listener) = 0;
};

} // namespace dazz
