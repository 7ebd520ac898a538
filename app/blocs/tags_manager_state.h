#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include "blocs/tag_picker_controller.h"
#include "models/tag.h"
#include "utils/owner_guard.h"

namespace dazz {

// What a screen part that manages one kit's tags is given. An action left empty means the
// screen does not offer it (creating, reordering, opening a tag).
struct TagsManagerInputs
{
    QList<Tag> selected; // the kit's tags, in the person's order
    QList<Tag> tags;     // the person's tags, in their order
    std::function<void(const QList<Tag> &)> onChanged;
    std::function<QCoro::Task<std::optional<Tag>>(QString label, TagColor color)> onCreate;
    std::function<void(const QList<Tag> &)> onReorder;
    std::function<void(const Tag &)> onUpdate;
    std::function<void(const Tag &)> onDelete;
    std::optional<QHash<QString, int>> kitCounts;
    // Asks whether to delete a tag on `count` kits (none: unknown); answers yes or no.
    std::function<QCoro::Task<bool>(Tag tag, std::optional<int> count)> confirmDelete;
    // Closes the screen part's route when it may be closed.
    std::function<void()> closeRoute;
};

// The logic every tags manager screen shares: each action changes the picker first, so the
// screen shows it at once, then passes the result on through the inputs' actions. Owns the
// picker and the texts of the tag edit fields. Owned by the screen part; after a wait an
// action does nothing once that part is gone. UI thread.
class TagsManagerState final
{
public:
    explicit TagsManagerState(TagsManagerInputs inputs);
    TagsManagerState(const TagsManagerState &) = delete;
    TagsManagerState &operator=(const TagsManagerState &) = delete;
    // Keeps an edit in progress (saveOpenTag).
    ~TagsManagerState();

    TagPickerController &picker() { return *m_picker; }

    // New inputs; the picker takes the lists over when they differ from the previous ones.
    void setInputs(TagsManagerInputs inputs);

    bool canCreate() const { return static_cast<bool>(m_inputs.onCreate); }

    bool canReorderTags() const { return static_cast<bool>(m_inputs.onReorder); }

    bool canOpenTags() const { return m_inputs.onUpdate || m_inputs.onDelete; }

    // None when the counts are not known.
    std::optional<int> kitsWith(const Tag &tag) const;

    const QString &nameText() const { return m_nameText; }

    void setNameText(const QString &text) { m_nameText = text; }

    const QString &noteText() const { return m_noteText; }

    void setNoteText(const QString &text) { m_noteText = text; }

    const std::optional<QString> &openTagId() const { return m_openTagId; }

    bool isCreating() const { return m_creating; }

    void toggle(const Tag &tag);
    // True when a tag was created (or found by its label) and put on the kit. One creation
    // at a time; a failing onCreate passes its failure on.
    QCoro::Task<bool> create(QString label, TagColor color);
    void openTag(const Tag &tag);
    void saveOpenTag();
    void closeTag();
    void recolour(const Tag &tag, TagColor color);
    void reorder(qsizetype from, qsizetype to);
    // Asks first unless the tag is on no kit; true when deleted.
    QCoro::Task<bool> deleteTag(Tag tag);
    void close();

private:
    TagsManagerInputs m_inputs;
    std::unique_ptr<TagPickerController> m_picker;
    QString m_nameText;
    QString m_noteText;
    std::optional<QString> m_openTagId;
    bool m_creating = false;
    LifeToken m_life;
};

// The colour of destructive tag actions (ARGB).
std::uint32_t tagDangerColor(bool darkTheme);

} // namespace dazz
