#pragma once

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

#include "models/tag.h"
#include "utils/subscription.h"

class QLabel;
class QVBoxLayout;

namespace dazz {

class DesktopFilterRow;
class DesktopSectionHeading;
class FlowLayout;
class KitListSource;
class LocaleService;
class PersonTagsScope;
class TagChip;
class Project;
class ProjectsBloc;

// How many kits carry each of the person's tags (a repeated id counts once) and how many
// carry none of them (no tags, or only deleted ones). Every tag of `tags` has an entry.
struct TagKitCounts
{
    QHash<QString, int> perTag;
    int untagged = 0;
    bool operator==(const TagKitCounts &) const = default;
};

TagKitCounts countKitsByTag(const QList<Tag> &tags, const QList<Project> &kits);

// The tag filter after a click on `clicked`: the selected ids that still name a tag, with the
// clicked one added or dropped, in the person's order. Empty clears the tag filter.
QStringList
toggledTagFilter(const QList<Tag> &tags, const QStringList &selected, const QString &clicked);

// The sidebar's "Tags" section of the projects page: one line per tag with its number of kits
// and a "No tags" line; each click toggles its line in the bloc's filter. Shows nothing while
// the person has no tags or tags are off. UI thread.
class TagsFilterList final : public QWidget
{
    Q_OBJECT
public:
    TagsFilterList(ProjectsBloc &bloc,
                   KitListSource &kits,
                   PersonTagsScope &tags,
                   LocaleService &locale,
                   QWidget *parent = nullptr);
    ~TagsFilterList() override;

    QList<DesktopFilterRow *> tagRows() const { return m_rows; }

    DesktopFilterRow *noTagsRow() const { return m_noTags; }

private:
    void render();

    ProjectsBloc &m_bloc;
    KitListSource &m_kits;
    PersonTagsScope &m_tags;
    LocaleService &m_locale;
    DesktopSectionHeading *m_heading;
    QVBoxLayout *m_rowsLayout;
    QList<DesktopFilterRow *> m_rows;
    QStringList m_rowIds;
    DesktopFilterRow *m_noTags;
    Subscription m_state;
    Subscription m_list;
};

// The active tag filter above a kit list: a removable chip per selected tag (or a gray
// "No tags" chip), then the number of kits the list shows. Hidden while no tag filter is set.
// UI thread.
class DesktopTagFilterBar final : public QWidget
{
    Q_OBJECT
public:
    DesktopTagFilterBar(ProjectsBloc &bloc,
                        PersonTagsScope &tags,
                        LocaleService &locale,
                        QWidget *parent = nullptr);
    ~DesktopTagFilterBar() override;

    QStringList chipLabels() const;

    QLabel *countLabel() const { return m_count; }

    QList<TagChip *> chips() const { return m_chips; }

private:
    void render();

    ProjectsBloc &m_bloc;
    PersonTagsScope &m_tags;
    LocaleService &m_locale;
    QWidget *m_items;
    FlowLayout *m_flow;
    QLabel *m_count;
    QList<TagChip *> m_chips;
    Subscription m_state;
};

} // namespace dazz
