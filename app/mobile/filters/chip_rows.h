#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QWidget>

namespace dazz {

class FilterChip;

// A wrapping row of choice chips. Entries are shown by reusing the chips already made (the
// chip a tap came from survives the redraw that tap causes); extra chips are hidden.
class ChipRow final : public QWidget
{
    Q_OBJECT
public:
    struct Entry
    {
        QString key; // names the chip: "chip:<key>"
        QString title;
        std::optional<int> count;
        bool chosen = false;
        std::function<void()> tap;
    };

    explicit ChipRow(QWidget *parent = nullptr);

    void setEntries(QList<Entry> entries);

    const QList<Entry> &entries() const { return m_entries; }

    FilterChip *chip(const QString &key) const;

private:
    QList<Entry> m_entries;
    QList<FilterChip *> m_chips;
};

// A wrapping row of chips that each end in a small round cross; only the cross removes.
class RemovableChipRow final : public QWidget
{
    Q_OBJECT
public:
    struct Entry
    {
        QString label;
        std::function<void()> remove;
    };

    explicit RemovableChipRow(QWidget *parent = nullptr);

    void setEntries(QList<Entry> entries);

    QStringList labels() const;
    // The cross of the chip at `index`, or null.
    QWidget *removeButton(int index) const;

private:
    QList<Entry> m_entries;
    QList<QWidget *> m_chips;
};

} // namespace dazz
