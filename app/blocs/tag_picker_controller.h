#pragma once

#include <optional>
#include <random>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "models/tag.h"

namespace dazz {

// The state of one tag in a picker for one kit (onSome only with several kits).
enum class TagPickState
{
    OnAll,
    OnSome,
    OnNone,
};

// The working state of one open tag picker: its own copy of the person's tags, the kit's
// selection, the typed query, the label and colour a new tag would get, and local edits that
// show at once before the store confirms them. Never talks to the store. Emits changed()
// synchronously after each change. Labels need not be unique (sync): look-ups take the first.
// UI thread.
class TagPickerController final : public QObject
{
    Q_OBJECT
public:
    // `seed` only picks the suggested colour among the least used.
    explicit TagPickerController(QObject *parent = nullptr);
    TagPickerController(std::uint32_t seed, QObject *parent);

    // Takes over the lists; the selection keeps only tags among `tags`, in its own order.
    void setTags(const QList<Tag> &tags, const QList<Tag> &selected);

    const QList<Tag> &availableTags() const { return m_available; }

    QList<Tag> selectedTags() const;
    std::optional<Tag> tagById(const QString &id) const;

    const QString &query() const { return m_query; }

    void setQuery(const QString &query);
    bool isFiltering() const;

    // Only while the whole list is shown.
    bool canReorder() const { return !isFiltering(); }

    QList<Tag> matchingTags() const;
    // The query as a new label; none when invalid or when a tag has that label.
    std::optional<QString> labelToCreate() const;
    // The chosen colour, else one of the least-used colours (the same one while it stays
    // among them).
    TagColor colorToCreate();
    void setColorToCreate(TagColor color);

    TagPickState stateOf(const Tag &tag) const;
    // Each returns the selection afterwards.
    QList<Tag> toggle(const Tag &tag);
    QList<Tag> addCreated(const Tag &tag);
    // The selection when the id was selected, else none.
    std::optional<QList<Tag>> remove(const QString &id);
    // `to` is the index in the list after the move; none (and no notice) when nothing moves.
    std::optional<QList<Tag>> move(qsizetype from, qsizetype to);
    // The changed tag, or none when nothing changes. A label that is invalid or another
    // tag's, and a note over 500 UTF-16 units, keep the old value; an empty note clears it.
    std::optional<Tag> change(const QString &id,
                              std::optional<QString> label = std::nullopt,
                              std::optional<TagColor> color = std::nullopt,
                              std::optional<QString> note = std::nullopt);
    bool isLabelTaken(const QString &label, const QString &editedId) const;

Q_SIGNALS:
    void changed();

private:
    QString needle() const;
    bool anotherHasLabel(const QString &label, const QString &id) const;

    QList<Tag> m_available;
    QStringList m_selectedIds;
    QString m_query;
    std::optional<TagColor> m_chosenColor;
    std::optional<TagColor> m_offeredColor;
    std::minstd_rand m_random;
};

} // namespace dazz
