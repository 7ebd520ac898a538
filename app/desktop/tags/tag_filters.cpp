/*
 * Counts kits per tag and shows the page's tag filter in two widgets: a list of rows that toggle
 * tags, and a bar of chips that drop them. Neither widget keeps a selection of its own. A click
 * goes to the ProjectsBloc through changeFilters, and when the bloc reports its state, render()
 * reads filtersApplied() back and redraws from it. The list rebuilds its rows when tag ids, order
 * or colours change, whereas the bar makes new chips at each render that shows it.
 */
#include "desktop/tags/tag_filters.h"

#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

#include "blocs/kit_list_source.h"
#include "blocs/projects_bloc.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/project.h"
#include "models/projects_filter_selections.h"
#include "services/person_tags_scope.h"
#include "styles/style_properties.h"
#include "widgets/desktop_filter_row.h"
#include "widgets/desktop_section_heading.h"
#include "widgets/flow_layout.h"
#include "widgets/tag_chips.h"

using namespace Qt::StringLiterals;

namespace dazz {

// Example: tags a and b, and kits carrying [a, a], [b, x] and [x], where x is no longer a tag. The
// sets left after the intersection are {a}, {b} and {}, so the result is a = 1, b = 1, untagged =
// 1. A kit with two known tags raises two counts, so the entries may add up to more than the
// number of kits.
TagKitCounts countKitsByTag(const QList<Tag> &tags, const QList<Project> &kits)
{
    TagKitCounts counts;
    QSet<QString> ids;
    for (const Tag &tag : tags) {
        ids.insert(tag.id);
        counts.perTag.insert(tag.id, 0);
    }
    for (const Project &kit : kits) {
        const QStringList &kitIds = kit.tags();
        QSet<QString> carried(kitIds.begin(), kitIds.end());
        // Unknown ids go before the emptiness test. Otherwise a kit with just deleted tags would
        // not count as untagged, and ++perTag[id] below would add entries for ids outside `tags`.
        carried.intersect(ids);
        if (carried.isEmpty())
            ++counts.untagged;
        for (const QString &id : carried)
            ++counts.perTag[id];
    }
    return counts;
}

// Walks `tags` rather than `selected`, which gives the order and drops stale ids in one pass.
// Example: tags a, b, c with [c, x] selected and a clicked gives [a, c]; clicking c instead gives
// an empty list.
QStringList
toggledTagFilter(const QList<Tag> &tags, const QStringList &selected, const QString &clicked)
{
    const bool wasSelected = selected.contains(clicked);
    QStringList next;
    for (const Tag &tag : tags) {
        const bool on = tag.id == clicked ? !wasSelected : selected.contains(tag.id);
        if (on && !next.contains(tag.id))
            next.append(tag.id);
    }
    return next;
}

TagsFilterList::TagsFilterList(ProjectsBloc &bloc,
                               KitListSource &kits,
                               PersonTagsScope &tags,
                               LocaleService &locale,
                               QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_kits(kits)
    , m_tags(tags)
    , m_locale(locale)
    , m_heading(new DesktopSectionHeading(QMargins(10, 16, 10, 4), this))
    , m_rowsLayout(new QVBoxLayout)
    , m_noTags(new DesktopFilterRow(new TagMark(std::nullopt), this))
{
    setObjectName(u"tagsFilterList"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_heading);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    column->addLayout(m_rowsLayout);
    m_noTags->setObjectName(u"tagFilterNoTags"_s);
    column->addWidget(m_noTags);
    connect(m_noTags, &DesktopFilterRow::clicked, this, [this] {
        // Asks for the opposite of what the row shows now. The row's own mark changes when
        // render() reads the new filter back.
        const bool on = !m_noTags->isSelected();
        m_bloc.changeFilters(
            [on](ProjectsFilterSelections &selections) { selections.showUntaggedKits(on); });
    });
    m_state = m_bloc.listen([this](const ProjectsState &) { render(); });
    m_list = m_kits.listenProjectItems([this](const QList<Project> &) { render(); });
    connect(&m_tags, &PersonTagsScope::changed, this, [this] { render(); });
    connect(&m_locale, &LocaleService::changed, this, [this] { render(); });
    // The first fill does not wait for one of the four sources above to report a change.
    render();
}

TagsFilterList::~TagsFilterList() = default;

void TagsFilterList::render()
{
    const QList<Tag> &tags = m_tags.tags();
    // Without tags the old rows and m_rowIds stay as they are in the hidden widget, so the same
    // tags coming back reuse them.
    setVisible(!tags.isEmpty());
    if (tags.isEmpty())
        return;
    const AppLocalizations &l10n = m_locale.localizations();
    m_heading->setHeading(l10n.tags());
    // One key per row, id and colour, in tag order. A rename leaves the keys equal, so the row
    // stays and gets its new label below; a reorder changes the list and rebuilds the rows.
    QStringList ids;
    for (const Tag &tag : tags)
        ids.append(tag.id + u'\n' + storedName(tag.color));
    if (ids != m_rowIds) {
        // a tag came, went or changed colour: its mark is made with the row
        qDeleteAll(m_rows);
        m_rows.clear();
        for (const Tag &tag : tags) {
            auto *row = new DesktopFilterRow(new TagMark(tag.color), this);
            row->setObjectName(u"tagFilter_"_s + tag.id);
            // The handler outlives this loop, so it holds a copy of the id and reads the tags and
            // the filter again at click time, as both may have changed since the row was made.
            const QString id = tag.id;
            connect(row, &DesktopFilterRow::clicked, this, [this, id] {
                const FilterSelectionsPtr current = m_bloc.filtersApplied();
                const QStringList next = toggledTagFilter(
                    m_tags.tags(), current ? current->tagIds() : QStringList(), id);
                m_bloc.changeFilters([next](ProjectsFilterSelections &selections) {
                    selections.showKitsWithTags(next);
                });
            });
            m_rowsLayout->addWidget(row);
            m_rows.append(row);
        }
        m_rowIds = ids;
    }
    const TagKitCounts counts = countKitsByTag(tags, m_kits.projectItems());
    const FilterSelectionsPtr selections = m_bloc.filtersApplied();
    const QStringList selected = selections ? selections->tagIds() : QStringList();
    // Rows and tags pair up by index because the keys were compared in order above, and a mismatch
    // has just rebuilt m_rows.
    for (qsizetype i = 0; i < tags.size(); ++i) {
        m_rows[i]->setLabel(tags[i].label);
        m_rows[i]->setCount(counts.perTag.value(tags[i].id));
        m_rows[i]->setSelected(selected.contains(tags[i].id));
    }
    m_noTags->setLabel(l10n.tagsFilterNoTags());
    m_noTags->setCount(counts.untagged);
    m_noTags->setSelected(selections && selections->isUntaggedOnly());
}

DesktopTagFilterBar::DesktopTagFilterBar(ProjectsBloc &bloc,
                                         PersonTagsScope &tags,
                                         LocaleService &locale,
                                         QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_tags(tags)
    , m_locale(locale)
    , m_items(new QWidget(this))
    , m_flow(new FlowLayout(6, 4, m_items))
    , m_count(new QLabel(m_items))
{
    setObjectName(u"tagFilterBar"_s);
    m_flow->setContentsMargins(0, 0, 0, 0);
    m_flow->setLineAlignment(Qt::AlignVCenter);
    m_count->setObjectName(u"tagFilterCount"_s);
    setTextRole(m_count, TextRole::LabelSmall);
    setTone(m_count, Tone::Muted);
    m_count->setContentsMargins(2, 0, 0, 0);
    m_flow->addWidget(m_count);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->addWidget(m_items);
    m_state = m_bloc.listen([this](const ProjectsState &) { render(); });
    connect(&m_tags, &PersonTagsScope::changed, this, [this] { render(); });
    connect(&m_locale, &LocaleService::changed, this, [this] { render(); });
    render();
}

DesktopTagFilterBar::~DesktopTagFilterBar() = default;

QStringList DesktopTagFilterBar::chipLabels() const
{
    QStringList labels;
    for (TagChip *chip : m_chips)
        labels.append(chip->label());
    return labels;
}

void DesktopTagFilterBar::render()
{
    const FilterSelectionsPtr selections = m_bloc.filtersApplied();
    const QList<Tag> selected =
        kitTagsInOrder(m_tags.tags(), selections ? selections->tagIds() : QStringList());
    const bool untagged = selections && selections->isUntaggedOnly();
    const bool shown = m_tags.tagsEnabled() && (!selected.isEmpty() || untagged);
    setVisible(shown);
    // a chip's own "×" may be what changed the filter: it goes after its click
    for (QWidget *chip : m_chips) {
        chip->hide();
        chip->deleteLater();
    }
    // Cleared even when the bar is about to stay hidden, so chips() and chipLabels() do not hand
    // out chips that wait for deletion.
    m_chips.clear();
    if (!shown)
        return;
    const AppLocalizations &l10n = m_locale.localizations();
    QStringList ids;
    for (const Tag &tag : selected)
        ids.append(tag.id);
    // The count leaves the flow and is added again after the chips, which keeps it last.
    // removeWidget does not delete the label.
    m_flow->removeWidget(m_count);
    for (const Tag &tag : selected) {
        auto *chip = new TagChip(tag.label, tag.color, m_items);
        // What the filter keeps once this chip is removed: with a, b and c shown, b's chip applies
        // [a, c]. The last chip applies an empty list, which clears the tag filter.
        QStringList without = ids;
        without.removeAll(tag.id);
        chip->setRemoveAction(
            [this, without] {
                m_bloc.changeFilters(
                    [without](ProjectsFilterSelections &s) { s.showKitsWithTags(without); });
            },
            l10n.tagRemove(tag.label));
        m_flow->addWidget(chip);
        m_chips.append(chip);
    }
    if (untagged) {
        auto *chip = new TagChip(l10n.tagsFilterNoTags(), TagColor::Gray, m_items);
        chip->setRemoveAction(
            [this] {
                m_bloc.changeFilters(
                    [](ProjectsFilterSelections &s) { s.showUntaggedKits(false); });
            },
            l10n.tagRemove(l10n.tagsFilterNoTags()));
        m_flow->addWidget(chip);
        m_chips.append(chip);
    }
    m_flow->addWidget(m_count);
    // Adds up the sections, so sections of 3 and 4 kits show 7. It stays 0 while the bloc's state
    // is something other than ProjectsAvailable.
    int count = 0;
    if (const auto *available = std::get_if<ProjectsAvailable>(&m_bloc.state())) {
        for (const auto &section : available->sectionsWithProjects)
            count += int(section->projects.size());
    }
    m_count->setText(l10n.kitsCount(count));
    m_items->updateGeometry();
}

} // namespace dazz
