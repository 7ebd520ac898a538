/*
 * Keeps an open picker's tags in m_available, in display order, and the selection as ids in
 * m_selectedIds. Selected tags are looked up by id when handed out, so an edited tag needs no
 * second update there. The typed query drives both the filtered list and the label offered for a
 * new tag. Methods that change something finish their updates before emitting changed(), so a slot
 * that reads back sees the new state.
 */
#include "blocs/tag_picker_controller.h"

#include <algorithm>
#include <array>

#include <QRandomGenerator>

namespace dazz {

TagPickerController::TagPickerController(QObject *parent)
    : TagPickerController(QRandomGenerator::global()->generate(), parent)
{}

// A fixed seed makes the suggested colours repeatable for the same sequence of calls.
TagPickerController::TagPickerController(std::uint32_t seed, QObject *parent)
    : QObject(parent)
    , m_random(seed)
{}

void TagPickerController::setTags(const QList<Tag> &tags, const QList<Tag> &selected)
{
    // Has to come before the selection, because tagById searches this list. The query and the new
    // tag's colour are left alone, so fresh lists do not disturb what is being typed.
    m_available = tags;
    m_selectedIds.clear();
    for (const Tag &tag : selected) {
        if (tagById(tag.id))
            m_selectedIds.append(tag.id);
    }
    Q_EMIT changed();
}

QList<Tag> TagPickerController::selectedTags() const
{
    QList<Tag> out;
    for (const QString &id : m_selectedIds) {
        if (auto tag = tagById(id))
            out.append(std::move(*tag));
    }
    return out;
}

std::optional<Tag> TagPickerController::tagById(const QString &id) const
{
    const auto found = std::find_if(
        m_available.begin(), m_available.end(), [&](const Tag &tag) { return tag.id == id; });
    return found == m_available.end() ? std::nullopt : std::optional<Tag>(*found);
}

QString TagPickerController::needle() const
{
    return collapsedTagText(m_query).toLower();
}

void TagPickerController::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT changed();
}

// Tests the collapsed text and not m_query itself, so a query that collapses to nothing still
// shows the whole list and allows reordering.
bool TagPickerController::isFiltering() const
{
    return !needle().isEmpty();
}

QList<Tag> TagPickerController::matchingTags() const
{
    const QString part = needle();
    if (part.isEmpty())
        return m_available;
    QList<Tag> out;
    for (const Tag &tag : m_available) {
        if (tag.label.toLower().contains(part))
            out.append(tag);
    }
    return out;
}

std::optional<QString> TagPickerController::labelToCreate() const
{
    auto label = normalizedTagLabel(m_query);
    // No tag is being edited here, so there is no id to leave out of the comparison.
    if (!label || anotherHasLabel(*label, QString()))
        return std::nullopt;
    return label;
}

// Not const, because a suggestion is remembered in m_offeredColor. If four colours were used 2, 0,
// 1 and 0 times, the second and fourth would be candidates and one is drawn at random.
TagColor TagPickerController::colorToCreate()
{
    if (m_chosenColor)
        return *m_chosenColor;
    std::array<int, kTagColorCount> counts{};
    // The checked at() throws for a colour value beyond the array instead of writing past its end.
    for (const Tag &tag : m_available)
        ++counts.at(static_cast<std::size_t>(tag.color));
    const int least = *std::min_element(counts.begin(), counts.end());
    QList<TagColor> leastUsed;
    for (const TagColor color : allTagColors()) {
        if (counts.at(static_cast<std::size_t>(color)) == least)
            leastUsed.append(color);
    }
    // Without this, repeated calls could each draw a different colour. Once a tag makes the
    // offered colour more used than others, a new one is drawn.
    if (m_offeredColor && leastUsed.contains(*m_offeredColor))
        return *m_offeredColor;
    // Both bounds are inclusive, hence the minus one.
    std::uniform_int_distribution<qsizetype> pick(0, leastUsed.size() - 1);
    m_offeredColor = leastUsed.at(pick(m_random));
    return *m_offeredColor;
}

void TagPickerController::setColorToCreate(TagColor color)
{
    // Picking the colour already suggested is not recorded as a choice, so it can still change
    // with the counts.
    if (color == colorToCreate())
        return;
    m_chosenColor = color;
    Q_EMIT changed();
}

TagPickState TagPickerController::stateOf(const Tag &tag) const
{
    return m_selectedIds.contains(tag.id) ? TagPickState::OnAll : TagPickState::OnNone;
}

QList<Tag> TagPickerController::toggle(const Tag &tag)
{
    if (tagById(tag.id)) {
        // removeOne tells whether the id was there, so one call both tests and deselects. A newly
        // selected tag goes to the end.
        if (!m_selectedIds.removeOne(tag.id))
            m_selectedIds.append(tag.id);
        Q_EMIT changed();
    }
    return selectedTags();
}

QList<Tag> TagPickerController::addCreated(const Tag &tag)
{
    // The tag may already have arrived through setTags; these checks keep it from being listed or
    // selected twice.
    if (!tagById(tag.id))
        m_available.append(tag);
    m_query.clear();
    m_chosenColor.reset();
    if (!m_selectedIds.contains(tag.id))
        m_selectedIds.append(tag.id);
    Q_EMIT changed();
    return selectedTags();
}

std::optional<QList<Tag>> TagPickerController::remove(const QString &id)
{
    const bool wasSelected = m_selectedIds.removeOne(id);
    m_available.removeIf([&](const Tag &tag) { return tag.id == id; });
    Q_EMIT changed();
    return wasSelected ? std::optional<QList<Tag>>(selectedTags()) : std::nullopt;
}

std::optional<QList<Tag>> TagPickerController::move(qsizetype from, qsizetype to)
{
    const qsizetype count = m_available.size();
    // Both indexes count in the full list, not in the matches. Moving 0 to 2 in A, B, C gives B,
    // C, A; a target of 3 is refused.
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        return std::nullopt;
    m_available.move(from, to);
    Q_EMIT changed();
    return m_available;
}

std::optional<Tag> TagPickerController::change(const QString &id,
                                               std::optional<QString> label,
                                               std::optional<TagColor> color,
                                               std::optional<QString> note)
{
    // Searches the list directly, since tagById returns a copy and the edit is written back
    // through this iterator.
    const auto old = std::find_if(
        m_available.begin(), m_available.end(), [&](const Tag &tag) { return tag.id == id; });
    if (old == m_available.end())
        return std::nullopt;
    // Each field is judged on its own in this copy: a refused label does not stop a new colour
    // from being applied.
    Tag edited = *old;
    if (label) {
        const auto normalized = normalizedTagLabel(*label);
        // Passing the id leaves this tag out, so a new spelling of its own label is no clash.
        if (normalized && !anotherHasLabel(*normalized, id))
            edited.label = *normalized;
    }
    if (color)
        edited.color = *color;
    if (note) {
        const NoteCheck checked = checkedTagNote(note);
        if (checked.valid)
            edited.description = checked.note;
    }
    if (edited == *old)
        return std::nullopt;
    *old = edited;
    // A slot may alter m_available and invalidate the iterator, so the local copy is returned.
    Q_EMIT changed();
    return edited;
}

// An invalid label gives false, so false alone does not mean that the label can be used.
bool TagPickerController::isLabelTaken(const QString &label, const QString &editedId) const
{
    const auto normalized = normalizedTagLabel(label);
    return normalized && anotherHasLabel(*normalized, editedId);
}

bool TagPickerController::anotherHasLabel(const QString &label, const QString &id) const
{
    return std::any_of(m_available.begin(), m_available.end(), [&](const Tag &tag) {
        return tag.id != id && isSameTagLabel(tag.label, label);
    });
}

} // namespace dazz
