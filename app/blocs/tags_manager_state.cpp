/*
 * Applies tag actions to the picker and hands the results to whichever input callbacks are set.
 * Creating and deleting are coroutines that can outlive this object, so they check a life guard
 * after waiting before they touch members. The edit texts belong to the tag whose id is open and
 * reach the picker when that tag is saved or closed, or when this object is destroyed.
 */
#include "blocs/tags_manager_state.h"

namespace dazz {

TagsManagerState::TagsManagerState(TagsManagerInputs inputs)
    : m_inputs(std::move(inputs))
    , m_picker(std::make_unique<TagPickerController>())
{
    m_picker->setTags(m_inputs.tags, m_inputs.selected);
}

TagsManagerState::~TagsManagerState()
{
    saveOpenTag();
}

void TagsManagerState::setInputs(TagsManagerInputs inputs)
{
    // The comparison has to come before the move, which overwrites the old lists. New callbacks or
    // counts with equal lists leave the picker alone.
    const bool listsChanged = inputs.tags != m_inputs.tags || inputs.selected != m_inputs.selected;
    m_inputs = std::move(inputs);
    if (listsChanged)
        m_picker->setTags(m_inputs.tags, m_inputs.selected);
}

std::optional<int> TagsManagerState::kitsWith(const Tag &tag) const
{
    if (!m_inputs.kitCounts)
        return std::nullopt;
    // With known counts, a tag missing from the map is on 0 kits; the empty result above means
    // unknown instead.
    return m_inputs.kitCounts->value(tag.id, 0);
}

void TagsManagerState::toggle(const Tag &tag)
{
    const QList<Tag> selection = m_picker->toggle(tag);
    if (m_inputs.onChanged)
        m_inputs.onChanged(selection);
}

QCoro::Task<bool> TagsManagerState::create(QString label, TagColor color)
{
    if (!m_inputs.onCreate || m_creating)
        co_return false;
    const OwnerGuard alive(m_life);
    m_creating = true;
    std::optional<Tag> created;
    try {
        // A copy, because setInputs may replace the stored callback during the wait while its
        // coroutine still uses what the callback captured.
        const auto onCreate = m_inputs.onCreate;
        created = co_await onCreate(std::move(label), color);
    } catch (...) {
        if (alive)
            m_creating = false;
        throw;
    }
    if (!alive)
        co_return false;
    m_creating = false;
    if (!created)
        co_return false;
    const QList<Tag> selection = m_picker->addCreated(*created);
    if (m_inputs.onChanged)
        m_inputs.onChanged(selection);
    co_return true;
}

void TagsManagerState::openTag(const Tag &tag)
{
    m_nameText = tag.label;
    m_noteText = tag.description.value_or(QString());
    m_openTagId = tag.id;
}

void TagsManagerState::saveOpenTag()
{
    if (!m_openTagId || !m_inputs.onUpdate)
        return;
    if (auto changed = m_picker->change(*m_openTagId, m_nameText, std::nullopt, m_noteText))
        m_inputs.onUpdate(*changed);
}

void TagsManagerState::closeTag()
{
    saveOpenTag();
    m_openTagId.reset();
}

void TagsManagerState::recolour(const Tag &tag, TagColor color)
{
    const auto changed = m_picker->change(tag.id, std::nullopt, color);
    if (changed && m_inputs.onUpdate)
        m_inputs.onUpdate(*changed);
}

void TagsManagerState::reorder(qsizetype from, qsizetype to)
{
    const auto moved = m_picker->move(from, to);
    if (moved && m_inputs.onReorder)
        m_inputs.onReorder(*moved);
}

QCoro::Task<bool> TagsManagerState::deleteTag(Tag tag)
{
    const OwnerGuard alive(m_life);
    const std::optional<int> count = kitsWith(tag);
    // An unknown count also asks, since an empty optional differs from 0: a count of 3 and no
    // count both ask, while 0 skips the question.
    if (count != 0) {
        if (!m_inputs.confirmDelete)
            co_return false;
        const auto confirm = m_inputs.confirmDelete;
        const bool yes = co_await confirm(tag, count);
        if (!yes || !alive)
            co_return false;
    }
    // Dropped before the removal so that a later saveOpenTag does not send an update for the
    // deleted tag.
    if (m_openTagId == tag.id)
        m_openTagId.reset();
    const auto selection = m_picker->remove(tag.id);
    if (m_inputs.onDelete)
        m_inputs.onDelete(tag);
    if (selection && m_inputs.onChanged)
        m_inputs.onChanged(*selection);
    co_return true;
}

void TagsManagerState::close()
{
    if (m_inputs.closeRoute)
        m_inputs.closeRoute();
}

std::uint32_t tagDangerColor(bool darkTheme)
{
    return darkTheme ? 0xFFFF8A80u : 0xFFB3261Eu;
}

} // namespace dazz
