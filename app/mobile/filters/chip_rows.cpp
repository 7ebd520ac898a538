/*
 * Shows a list of entries as a wrapping row of chips, in two kinds: one tapped as a whole and one
 * with a cross that removes it. Each setEntries() stores the new list, adds chips until every
 * entry has one, then redraws them by position and hides the surplus. The row deletes no chip when
 * its list shrinks, so m_chips is never shorter than m_entries and an entry's index is valid in
 * both. A click looks up its action by that index in the current list, so a reused chip runs the
 * action of the entry it now shows.
 */
#include "mobile/filters/chip_rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "mobile/filters/filter_page_parts.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/themed_icon.h"
#include "widgets/flow_layout.h"

using namespace Qt::StringLiterals;

namespace dazz {

ChipRow::ChipRow(QWidget *parent)
    : QWidget(parent)
{
    new FlowLayout(6, 6, this);
    layout()->setContentsMargins(0, 0, 0, 0);
}

void ChipRow::setEntries(QList<Entry> entries)
{
    m_entries = std::move(entries);
    while (m_chips.size() < m_entries.size()) {
        auto *chip = new FilterChip(this);
        const auto index = m_chips.size();
        connect(chip, &FilterChip::clicked, this, [this, index] {
            // a copy: the tap redraws this row
            if (index < m_entries.size()) {
                const std::function<void()> tap = m_entries.at(index).tap;
                if (tap)
                    tap();
            }
        });
        layout()->addWidget(chip);
        m_chips.append(chip);
    }
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        FilterChip *chip = m_chips.at(i);
        // Going from five entries to three brings chips 3 and 4 here: they keep their old name and
        // text and wait, hidden, for a longer list.
        if (i >= m_entries.size()) {
            chip->hide();
            continue;
        }
        const Entry &entry = m_entries.at(i);
        chip->setObjectName(u"chip:"_s + entry.key);
        chip->present(entry.title, entry.count, entry.chosen);
        chip->setVisible(true);
    }
}

FilterChip *ChipRow::chip(const QString &key) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        // The search goes through the entries, so a hidden chip is not found by the old key still
        // in its object name. If a key occurs twice, the first entry wins.
        if (m_entries.at(i).key == key)
            return m_chips.at(i);
    }
    return nullptr;
}

RemovableChipRow::RemovableChipRow(QWidget *parent)
    : QWidget(parent)
{
    new FlowLayout(6, 6, this);
    layout()->setContentsMargins(0, 0, 0, 0);
}

void RemovableChipRow::setEntries(QList<Entry> entries)
{
    m_entries = std::move(entries);
    while (m_chips.size() < m_entries.size()) {
        auto *chip = new QWidget(this);
        chip->setObjectName(u"removableChip"_s);
        setSurface(chip, u"filterChip"_s);
        chip->setAttribute(Qt::WA_StyledBackground);
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(10, 2, 4, 2);
        row->setSpacing(4);
        auto *label = new QLabel(chip);
        label->setObjectName(u"chipLabel"_s);
        auto *cross = new QToolButton(chip);
        cross->setObjectName(u"chipRemove"_s);
        cross->setAutoRaise(true);
        setThemedIcon(cross, u"cancel"_s, Tone::Muted, 16);
        row->addWidget(label);
        row->addWidget(cross);
        const auto index = m_chips.size();
        connect(cross, &QToolButton::clicked, this, [this, index] {
            if (index < m_entries.size()) {
                // Copied before the call, since remove() may lead back to setEntries(), which
                // replaces m_entries and would destroy the function while it runs.
                const std::function<void()> remove = m_entries.at(index).remove;
                if (remove)
                    remove();
            }
        });
        layout()->addWidget(chip);
        m_chips.append(chip);
    }
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        QWidget *chip = m_chips.at(i);
        chip->setVisible(i < m_entries.size());
        if (i < m_entries.size()) {
            // Both lookups rely on the object names given when the chip was built; change them
            // together.
            chip->findChild<QLabel *>(u"chipLabel"_s)->setText(m_entries.at(i).label);
            chip->findChild<QToolButton *>(u"chipRemove"_s)
                ->setAccessibleName(m_entries.at(i).label);
        }
    }
}

QStringList RemovableChipRow::labels() const
{
    QStringList out;
    for (const Entry &entry : m_entries)
        out.append(entry.label);
    return out;
}

QWidget *RemovableChipRow::removeButton(int index) const
{
    // Checked against the entries, not the chips, so the cross of a hidden spare chip is not
    // handed out.
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    return m_chips.at(index)->findChild<QToolButton *>(u"chipRemove"_s);
}

} // namespace dazz
