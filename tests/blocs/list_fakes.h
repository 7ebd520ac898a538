/*
 * Keeps kit lists, tags and list settings in plain members, so a test of the lists sets them by
 * hand and needs no database. Publishing a list or setting the tags stores the value first and
 * then feeds a subject, which is how subscribers learn of it. Writing a public member directly
 * changes what the getters return but tells nobody. Two helpers build a small kit and turn a list
 * of kits into names that are easy to compare.
 */
#pragma once

#include <QHash>

#include "blocs/kit_list_source.h"
#include "blocs/list_preferences.h"
#include "models/project.h"
#include "services/person_tags_view.h"
#include "utils/subject.h"

namespace dazz::test {

// A list counts as present once it has been published, so a published empty list differs from one
// that has not arrived yet.
class FakeKitListSource final : public KitListSource
{
public:
    QList<Project> projectItems() const override { return m_projects; }

    bool hasProjectItems() const override { return m_hasProjects; }

    bool hasWishlistItems() const override { return m_hasWishlist; }

    Subscription listenProjectItems(ListListener listener) override
    {
        return m_projectsSubject.listen(std::move(listener));
    }

    QList<Project> wishlistItems() const override { return m_wishlist; }

    Subscription listenWishlistItems(ListListener listener) override
    {
        return m_wishlistSubject.listen(std::move(listener));
    }

    void dispose() override
    {
        // Counted rather than flagged, so a test can tell one disposal from two.
        ++disposeCount;
        m_projectsSubject.close();
        m_wishlistSubject.close();
    }

    void publishProjects(QList<Project> projects)
    {
        // The list is copied here because the last line moves it away. Value and flag are set
        // before the subject is fed, so a listener that asks the getters finds the list it was
        // just handed.
        m_projects = projects;
        m_hasProjects = true;
        m_projectsSubject.add(std::move(projects));
    }

    void publishWishlist(QList<Project> wishlist)
    {
        m_wishlist = wishlist;
        m_hasWishlist = true;
        m_wishlistSubject.add(std::move(wishlist));
    }

    bool hasProjectListeners() const { return m_projectsSubject.hasListeners(); }

    int disposeCount = 0;

private:
    QList<Project> m_projects;
    QList<Project> m_wishlist;
    bool m_hasProjects = false;
    bool m_hasWishlist = false;
    Subject<QList<Project>> m_projectsSubject;
    Subject<QList<Project>> m_wishlistSubject;
};

class FakePersonTags final : public PersonTagsView
{
public:
    QSet<QString> ids() const override
    {
        QSet<QString> out;
        // Switching `enabled` off hides the tags without losing them, so a test can switch them
        // back on.
        if (enabled) {
            for (const auto &tag : tags)
                out.insert(tag.id);
        }
        return out;
    }

    QSet<QString> idsNamedLike(const QString &text) const override
    {
        QSet<QString> out;
        if (!enabled)
            return out;
        for (const auto &tag : tags) {
            // Both sides are lowercased, so "ann" finds "Joanna". An empty text is contained in
            // every label and returns the ids of all tags.
            if (tag.label.toLower().contains(text.toLower()))
                out.insert(tag.id);
        }
        return out;
    }

    QList<TagLabel> tagsInOrder() const override { return enabled ? tags : QList<TagLabel>(); }

    // The tags with the colours of `colors` (grey for the others).
    QList<Tag> coloredTags() const override
    {
        QList<Tag> out = PersonTagsView::coloredTags();
        for (Tag &tag : out)
            tag.color = colors.value(tag.id, TagColor::Gray);
        return out;
    }

    Subscription listenChanges(std::function<void()> listener) override
    {
        // The number sent is ignored; it serves as a bare signal, and the listener has to read the
        // tags again.
        return m_changes.listen([listener = std::move(listener)](const int &) { listener(); });
    }

    void setTags(QList<TagLabel> next)
    {
        tags = std::move(next);
        m_changes.add(0);
    }

    QList<TagLabel> tags;
    QHash<QString, TagColor> colors;
    bool enabled = true;

private:
    Subject<int> m_changes;
};

class FakeListPreferences final : public ListPreferences
{
public:
    std::optional<QString> projectsSortType() const override { return sortType; }

    void setProjectsSortType(const QString &name) override { sortType = name; }

    // An unset choice reads as false here, while the projects tab hands out the empty optional and
    // leaves the default to its caller.
    bool isGridViewEnabledForWishList() const override { return wishlistGrid.value_or(false); }

    void setGridViewEnabledForWishList(bool enabled) override { wishlistGrid = enabled; }

    std::optional<bool> storedGridViewForTabProjects() const override { return projectsGrid; }

    void setGridViewEnabledForTabProjects(bool enabled) override { projectsGrid = enabled; }

    std::optional<QString> sortType;
    std::optional<bool> wishlistGrid;
    std::optional<bool> projectsGrid;
};

inline Project kit(const QString &name,
                   ProjectStatusTypes status = ProjectStatusTypes::Started,
                   Project::Changes changes = {})
{
    // A null name keeps the one already in `changes`, or none; an empty but non-null name is
    // stored as it is.
    if (!name.isNull())
        changes.projectName = name;
    return Project(DrillType::Square, FullOrPartialDrillType::Full, status, changes);
}

inline QStringList namesOf(const QList<Project> &projects)
{
    QStringList out;
    for (const auto &project : projects)
        out.append(project.projectName().value_or(QStringLiteral("<none>")));
    return out;
}

} // namespace dazz::test
