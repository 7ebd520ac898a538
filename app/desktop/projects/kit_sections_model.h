#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "blocs/projects_state.h"
#include "models/project.h"
#include "models/tag.h"

namespace dazz {

class AppLocalizations;

// What a kit row, card or list line shows, worked out once per state.
struct KitRowValues
{
    QString documentId;
    QString name;
    QString meta;     // dimensions · drill type · colours
    QString listLine; // dimensions · colours (the narrow list)
    QString statusTitle;
    ProjectStatusTypes status = ProjectStatusTypes::NotReceived;
    std::optional<QString> imageUrl;
    // The logged total as shown; empty when the kit has no time.
    QString loggedTime;
    QStringList tagIds;
    bool isWishList = false;
    Project kit{DrillType::Square, FullOrPartialDrillType::Full, ProjectStatusTypes::NotReceived};
    bool operator==(const KitRowValues &) const = default;
};

// Shared between states: an unchanged kit keeps its values object, so a new state costs
// a pointer compare per kit.
using KitRowPtr = std::shared_ptr<const KitRowValues>;

struct KitSectionValues
{
    std::optional<ProjectStatusTypes> status;
    QString name;  // the section name as given (status title or fixed title)
    quint64 uid{}; // stable while the section stays, so child indexes survive moves
    std::vector<KitRowPtr> rows;
};

// The kit sections of one list as a two-level model: sections at the top, their kits as
// children. A new state is diffed by document id so views keep selection and scroll: the
// same ids in the same order give dataChanged for the changed rows only; otherwise rows
// are removed and inserted per section; a reordering within a section resets the model.
// UI thread.
class KitSectionsModel final : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role
    {
        DocumentIdRole = Qt::UserRole + 1,
        IsSectionRole,
        CountRole,
    };

    explicit KitSectionsModel(QObject *parent = nullptr);

    // The sections of the list; `l10n` makes the shown texts.
    void setSections(const QList<SectionPtr> &sections, const AppLocalizations &l10n);
    // One untitled section holding `kits` (the wishlist).
    void setKits(const QList<Project> &kits, const AppLocalizations &l10n);

    const std::vector<KitSectionValues> &sections() const { return m_sections; }

    // The kit's values, or null for a section index.
    const KitRowValues *kitAt(const QModelIndex &index) const;
    const KitSectionValues *sectionAt(const QModelIndex &index) const;
    // The index of the kit with that document id, or an invalid one.
    QModelIndex indexOfDocument(const QString &documentId) const;
    int kitCount() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    static KitRowValues rowValues(const Project &kit, const AppLocalizations &l10n);

    // The person's tags, in their order; every kit row changes when they do.
    void setPersonTags(const QList<Tag> &tags);
    // The kit's tags that still exist, in the person's order.
    QList<Tag> tagsOf(const KitRowValues &kit) const;

Q_SIGNALS:
    // Around each applied state: views keep their first visible kit across it.
    void stateAboutToApply();
    void stateApplied();

private:
    // The kit's values from an earlier state when the kit is unchanged (most kits are, from
    // one state to the next: working out 5,000 kits' texts again costs a frame), else null.
    KitRowPtr cachedRowValues(const Project &kit, const AppLocalizations &l10n) const;
    // Each section's rows for its `kits`: cached values, the others worked out.
    void fillRows(std::vector<KitSectionValues> &sections,
                  const std::vector<const QList<Project> *> &kits,
                  const AppLocalizations &l10n) const;
    void keepForNextState(const AppLocalizations &l10n);
    void apply(std::vector<KitSectionValues> next);
    void applyRows(int sectionRow, std::vector<KitRowPtr> next);
    int sectionRowOf(quint64 uid) const;

    std::vector<KitSectionValues> m_sections;
    quint64 m_nextUid = 1;
    QHash<QString, KitRowPtr> m_previous;
    QString m_previousLanguage; // the cached texts' language
    QList<Tag> m_personTags;
};

} // namespace dazz
