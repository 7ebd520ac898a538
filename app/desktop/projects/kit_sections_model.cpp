/*
 * A two-level item model of sections and their kits that turns a complete new list state into
 * small insert, remove and change signals. Setting a state builds display rows for the kits,
 * reusing rows of unchanged kits from a cache, then compares the result with the current sections
 * and rows by key and by id. If the survivors keep their relative order, views see just the
 * differences; otherwise a section or the whole model is rebuilt. Afterwards the rows go into the
 * cache for the next state. Child indexes carry the uid of their section, so they still find it
 * after sections before it come or go.
 */
#include "desktop/projects/kit_sections_model.h"

#include <algorithm>

#include <QSet>
#include <QtConcurrent>

#include "l10n/app_localizations.h"
#include "models/labels/project_labels.h"
#include "models/labels/status_localizations.h"
#include "models/project_sort_type.h"

namespace dazz {

namespace {

// A sorted list's one section keeps the order's fixed title in the list state; the heading
// reads it in the language in force.
QString shownSectionName(const SectionWithProjects &section, const AppLocalizations &l10n)
{
    // Compares the stored fixed title with that of the sort types to find the type, then takes its
    // translated title. Sections with a status, without a title or with an unknown title fall
    // through to the general name.
    if (!section.status && section.title) {
        for (const ProjectSortType type : ProjectSortTypeExtension::values()) {
            if (ProjectSortTypeExtension::sectionTitle(type) == *section.title)
                return ProjectSortTypeExtension::localizedTitle(type, l10n);
        }
    }
    return getSectionName(section);
}

// Identity of a section between two states. A status gives its number with a '#', such as 3#, so
// the section stays the same one when its name changes with the language, and a section merely
// named 3 does not collide with it.
QString sectionKey(const KitSectionValues &section)
{
    if (section.status)
        return QString::number(int(*section.status)) + u'#';
    return section.name;
}

QStringList keysOf(const std::vector<KitSectionValues> &sections)
{
    QStringList keys;
    for (const auto &section : sections)
        keys.append(sectionKey(section));
    return keys;
}

QStringList idsOf(const std::vector<KitRowPtr> &rows)
{
    QStringList ids;
    ids.reserve(qsizetype(rows.size()));
    for (const auto &row : rows)
        ids.append(row->documentId);
    return ids;
}

bool sameIds(const std::vector<KitRowPtr> &a, const std::vector<KitRowPtr> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Comparing pointers first is the quick way out: a row reused from the cache is the same
        // object in both lists.
        if (a[i] != b[i] && a[i]->documentId != b[i]->documentId)
            return false;
    }
    return true;
}

// Unchanged kits share one row object, so the field by field comparison is mostly needed for rows
// that were rebuilt.
bool sameValues(const KitRowPtr &a, const KitRowPtr &b)
{
    return a == b || *a == *b;
}

// The entries of `list` that are in `keep`, in order.
QStringList keptOf(const QStringList &list, const QSet<QString> &keep)
{
    QStringList out;
    for (const auto &entry : list) {
        if (keep.contains(entry))
            out.append(entry);
    }
    return out;
}

// Matching by id needs ids that are present and distinct. One duplicate or empty entry makes this
// false and sends the caller to its full rebuild.
bool isUnique(const QStringList &ids)
{
    const QSet<QString> set(ids.begin(), ids.end());
    return set.size() == ids.size() && !set.contains(QString());
}

// Calls `each(first, last)` for every run of consecutive rows in the ascending `rows`.
template <typename F>
void forRuns(const QList<int> &rows, F each)
{
    // Rows 2, 3, 4, 7 give the calls (2, 4) and (7, 7), so a view receives two signals instead of
    // four.
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        each(rows[i], rows[j]);
        i = j + 1;
    }
}

} // namespace

KitSectionsModel::KitSectionsModel(QObject *parent)
    : QAbstractItemModel(parent)
{}

// Turns a kit into the finished texts that painting needs. fillRows may run this on pool threads,
// several kits at a time, so it must not touch the model or other shared mutable state.
KitRowValues KitSectionsModel::rowValues(const Project &kit, const AppLocalizations &l10n)
{
    KitRowValues row;
    row.documentId = kit.documentID().value_or(QString());
    row.name = kit.projectName().value_or(QString());
    row.meta = projectMetaLabel(l10n, kit);
    row.listLine = projectListRowLabel(l10n, kit);
    row.statusTitle = LocalizedProjectStatus::localizedTitle(kit.status(), l10n);
    row.status = kit.status();
    row.imageUrl = kit.imageUrl();
    // Zero logged time leaves the text empty, which the painters take as the sign to draw no time
    // at all.
    const auto logged = kit.totalDurationSpentOnProject();
    if (logged.count() > 0)
        row.loggedTime = loggedTimeLabel(logged);
    row.tagIds = kit.tags();
    row.isWishList = kit.isWishList();
    // The kit is kept with its row so that cachedRowValues can later tell whether the kit has
    // changed.
    row.kit = kit;
    return row;
}

// Rows hold tag ids, and tagsOf resolves them against this list when asked. New tags therefore
// change no row, but the kits must be announced as changed to be repainted. Empty sections are
// skipped because they have no last row to name.
void KitSectionsModel::setPersonTags(const QList<Tag> &tags)
{
    if (tags == m_personTags)
        return;
    m_personTags = tags;
    for (int row = 0; row < int(m_sections.size()); ++row) {
        const QModelIndex section = index(row, 0);
        const int kits = rowCount(section);
        if (kits > 0)
            Q_EMIT dataChanged(index(0, 0, section), index(kits - 1, 0, section));
    }
}

QList<Tag> KitSectionsModel::tagsOf(const KitRowValues &kit) const
{
    return kitTagsInOrder(m_personTags, kit.tagIds);
}

// A row is reusable when it was built in the same language and its kit is equal in value;
// otherwise the result is null and the caller builds a new one. Kits without an id share one cache
// slot, where the comparison of the kits prevents a mix-up.
KitRowPtr KitSectionsModel::cachedRowValues(const Project &kit, const AppLocalizations &l10n) const
{
    if (l10n.localeName() == m_previousLanguage) {
        const auto found = m_previous.constFind(kit.documentID().value_or(QString()));
        if (found != m_previous.constEnd() && (*found)->kit == kit)
            return *found;
    }
    return nullptr;
}

// `kits` runs parallel to `sections`: entry i holds the kits of section i. The lists behind the
// pointers must outlive the call.
void KitSectionsModel::fillRows(std::vector<KitSectionValues> &sections,
                                const std::vector<const QList<Project> *> &kits,
                                const AppLocalizations &l10n) const
{
    struct Missing
    {
        const Project *kit;
        KitRowPtr *row;
    };

    std::vector<Missing> missing;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const QList<Project> &sectionKits = *kits[i];
        std::vector<KitRowPtr> &rows = sections[i].rows;
        // Sized once before addresses of its elements are taken; growing the vector later would
        // leave the pointers in `missing` dangling.
        rows.resize(std::size_t(sectionKits.size()));
        for (qsizetype k = 0; k < sectionKits.size(); ++k) {
            rows[std::size_t(k)] = cachedRowValues(sectionKits[k], l10n);
            if (!rows[std::size_t(k)])
                missing.push_back({&sectionKits[k], &rows[std::size_t(k)]});
        }
    }
    // Each entry writes to its own slot and reads shared data without changing it, so the threads
    // need no lock.
    const auto work = [&l10n](const Missing &m) {
        *m.row = std::make_shared<const KitRowValues>(rowValues(*m.kit, l10n));
    };
    // a first list of thousands of kits would hold the window for a frame or more
    constexpr std::size_t kRowsForThreads = 1000;
    // blockingMap returns after the last row is done, so the references to local data stay valid
    // and the caller goes on with complete rows.
    if (missing.size() >= kRowsForThreads)
        QtConcurrent::blockingMap(missing, work);
    else
        std::for_each(missing.begin(), missing.end(), work);
}

// Runs after apply because it collects the rows from m_sections. A change of language empties the
// cache first, as the old rows carry texts in the other language.
void KitSectionsModel::keepForNextState(const AppLocalizations &l10n)
{
    // Rows of kits the last states left out stay: a search that widens again shows them
    // unchanged. A kit's row replaces its older one, so this holds about one row per kit.
    if (l10n.localeName() != m_previousLanguage)
        m_previous.clear();
    m_previousLanguage = l10n.localeName();
    for (const auto &section : m_sections) {
        for (const auto &row : section.rows)
            m_previous.insert(row->documentId, row);
    }
}

void KitSectionsModel::setSections(const QList<SectionPtr> &sections, const AppLocalizations &l10n)
{
    std::vector<KitSectionValues> next;
    std::vector<const QList<Project> *> kits;
    next.reserve(std::size_t(sections.size()));
    kits.reserve(std::size_t(sections.size()));
    for (const auto &section : sections) {
        KitSectionValues values;
        values.status = section->status;
        values.name = shownSectionName(*section, l10n);
        next.push_back(std::move(values));
        // Points into the caller's section, which `sections` keeps alive until this method
        // returns.
        kits.push_back(&section->projects);
    }
    // The order matters: fillRows reads the cache with the language of the last state, apply moves
    // the rows into the model, and keepForNextState then stores them under the new language.
    fillRows(next, kits, l10n);
    apply(std::move(next));
    keepForNextState(l10n);
}

void KitSectionsModel::setKits(const QList<Project> &kits, const AppLocalizations &l10n)
{
    std::vector<KitSectionValues> next;
    // No kits means no section either, so the model is then empty instead of showing a section
    // without rows.
    if (!kits.isEmpty()) {
        next.emplace_back();
        fillRows(next, {&kits}, l10n);
    }
    apply(std::move(next));
    keepForNextState(l10n);
}

void KitSectionsModel::apply(std::vector<KitSectionValues> next)
{
    // Sent while the model still holds the old state. Both ways out of this method end with
    // stateApplied, so a listener can rely on the pair.
    Q_EMIT stateAboutToApply();
    const QStringList oldKeys = keysOf(m_sections);
    const QStringList newKeys = keysOf(next);
    const QSet<QString> oldSet(oldKeys.begin(), oldKeys.end());
    const QSet<QString> newSet(newKeys.begin(), newKeys.end());
    // Small steps work when the sections found in both states keep their order. From A, B, C to A,
    // C, D both sides keep A, C: B is removed and D inserted. From A, B to B, A the kept lists
    // differ, and the model is reset.
    const bool incremental = isUnique(oldKeys) && isUnique(newKeys)
                             && keptOf(oldKeys, newSet) == keptOf(newKeys, oldSet);
    if (!incremental) {
        beginResetModel();
        m_sections = std::move(next);
        // New uids after a reset, so an index from before it does not resolve to one of the new
        // sections. A uid must not be 0, since that value marks a section's own index.
        for (auto &section : m_sections)
            section.uid = m_nextUid++;
        endResetModel();
        Q_EMIT stateApplied();
        return;
    }
    // From the last row to the first, so a removal does not shift the rows still to be checked.
    for (int row = int(m_sections.size()) - 1; row >= 0; --row) {
        if (newSet.contains(sectionKey(m_sections[std::size_t(row)])))
            continue;
        beginRemoveRows({}, row, row);
        m_sections.erase(m_sections.begin() + row);
        endRemoveRows();
    }
    // Marks the entries of `next` that are moved from in the loop below; the update loop after it
    // must not read them again.
    std::vector<bool> inserted(next.size(), false);
    for (int row = 0; row < int(next.size()); ++row) {
        // After the removals the current sections are a subsequence of the new ones, so a key that
        // differs at this row means a new section belongs here.
        if (row < int(m_sections.size())
            && sectionKey(m_sections[std::size_t(row)]) == newKeys[row])
            continue;
        beginInsertRows({}, row, row);
        auto section = std::move(next[std::size_t(row)]);
        section.uid = m_nextUid++;
        m_sections.insert(m_sections.begin() + row, std::move(section));
        endInsertRows();
        inserted[std::size_t(row)] = true;
    }
    // Both lists now have the same sections at the same rows; what remains is to bring the
    // surviving ones up to date.
    for (int row = 0; row < int(next.size()); ++row) {
        if (inserted[std::size_t(row)])
            continue;
        auto &wanted = next[std::size_t(row)];
        auto &section = m_sections[std::size_t(row)];
        // Worked out before applyRows takes the new rows away. The size counts too, because the
        // header shows the number of kits.
        const bool headerChanged =
            section.name != wanted.name || section.rows.size() != wanted.rows.size();
        section.name = wanted.name;
        applyRows(row, std::move(wanted.rows));
        if (headerChanged) {
            // Announced after the rows are in place, so a view that reads the count at once gets
            // the new one.
            const auto at = index(row, 0);
            Q_EMIT dataChanged(at, at);
        }
    }
    Q_EMIT stateApplied();
}

// Brings one section's rows to the new state in the mildest way that fits: value changes alone,
// removals and insertions, or a refill of the whole section. The section keeps its own index and
// uid in all three.
void KitSectionsModel::applyRows(int sectionRow, std::vector<KitRowPtr> next)
{
    auto &rows = m_sections[std::size_t(sectionRow)].rows;
    const auto parentIndex = index(sectionRow, 0);
    // Same kits in the same order, the usual case after an edit: nothing is inserted or removed,
    // so selection and scroll position are not disturbed.
    if (sameIds(rows, next)) {
        QList<int> changed;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (!sameValues(rows[row], next[row])) {
                rows[row] = std::move(next[row]);
                changed.append(int(row));
            }
        }
        forRuns(changed, [&](int first, int last) {
            Q_EMIT dataChanged(index(first, 0, parentIndex), index(last, 0, parentIndex));
        });
        return;
    }
    const QStringList oldIds = idsOf(rows);
    const QStringList newIds = idsOf(next);
    const QSet<QString> oldSet(oldIds.begin(), oldIds.end());
    const QSet<QString> newSet(newIds.begin(), newIds.end());
    const bool incremental =
        isUnique(oldIds) && isUnique(newIds) && keptOf(oldIds, newSet) == keptOf(newIds, oldSet);
    // The kits were reordered or their ids cannot be matched. The rows of this section are taken
    // out and put in anew; the checks for empty lists are needed because Qt expects a range with
    // at least one row.
    if (!incremental) {
        if (!rows.empty()) {
            beginRemoveRows(parentIndex, 0, int(rows.size()) - 1);
            rows.clear();
            endRemoveRows();
        }
        if (!next.empty()) {
            beginInsertRows(parentIndex, 0, int(next.size()) - 1);
            rows = std::move(next);
            endInsertRows();
        }
        return;
    }
    QList<int> removed;
    for (int row = 0; row < int(rows.size()); ++row) {
        if (!newSet.contains(rows[std::size_t(row)]->documentId))
            removed.append(row);
    }
    // Removes runs from the back, so the row numbers collected before stay right. For removed rows
    // 1, 2, 5 it takes out 5 first and then 1 to 2 in one step.
    for (qsizetype i = removed.size() - 1; i >= 0;) {
        qsizetype j = i;
        while (j > 0 && removed[j - 1] == removed[j] - 1)
            --j;
        beginRemoveRows(parentIndex, removed[j], removed[i]);
        rows.erase(rows.begin() + removed[j], rows.begin() + removed[i] + 1);
        endRemoveRows();
        i = j - 1;
    }
    // Walks the new order and inserts missing runs. From A, D to A, B, C, D: row 0 matches, row 1
    // holds D instead of B, so rows 1 to 2 are inserted together, and row 3 then matches D. Later
    // insertions happen below the rows noted in `changed`, so those numbers stay valid until they
    // are announced.
    QList<int> changed;
    for (int row = 0; row < int(next.size());) {
        if (row < int(rows.size()) && rows[std::size_t(row)]->documentId == newIds[row]) {
            if (!sameValues(rows[std::size_t(row)], next[std::size_t(row)])) {
                rows[std::size_t(row)] = std::move(next[std::size_t(row)]);
                changed.append(row);
            }
            ++row;
            continue;
        }
        // the rows in the old order are a subsequence of the new: these ones are new
        int last = row;
        while (last + 1 < int(next.size()) && !oldSet.contains(newIds[last + 1]))
            ++last;
        beginInsertRows(parentIndex, row, last);
        rows.insert(rows.begin() + row,
                    std::make_move_iterator(next.begin() + row),
                    std::make_move_iterator(next.begin() + last + 1));
        endInsertRows();
        row = last + 1;
    }
    forRuns(changed, [&](int first, int last) {
        Q_EMIT dataChanged(index(first, 0, parentIndex), index(last, 0, parentIndex));
    });
}

// Gives -1 when the section is gone, which lets callers treat an outdated index as empty. The
// search is linear over the sections.
int KitSectionsModel::sectionRowOf(quint64 uid) const
{
    for (std::size_t row = 0; row < m_sections.size(); ++row) {
        if (m_sections[row].uid == uid)
            return int(row);
    }
    return -1;
}

// Null for section indexes, for vanished sections and for rows out of range. The model owns the
// result; do not hold on to it across a new state.
const KitRowValues *KitSectionsModel::kitAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() == 0)
        return nullptr;
    const int section = sectionRowOf(index.internalId());
    if (section < 0)
        return nullptr;
    const auto &rows = m_sections[std::size_t(section)].rows;
    if (index.row() < 0 || index.row() >= int(rows.size()))
        return nullptr;
    return rows[std::size_t(index.row())].get();
}

// An internal id of 0 marks a section index; kit indexes carry a uid and are turned away here.
const KitSectionValues *KitSectionsModel::sectionAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() != 0 || index.row() >= int(m_sections.size()))
        return nullptr;
    return &m_sections[std::size_t(index.row())];
}

// Finds the first row with this id and builds the same index that index() would give. Kits without
// an id cannot be looked up.
QModelIndex KitSectionsModel::indexOfDocument(const QString &documentId) const
{
    if (documentId.isEmpty())
        return {};
    for (std::size_t s = 0; s < m_sections.size(); ++s) {
        const auto &rows = m_sections[s].rows;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (rows[r]->documentId == documentId)
                return createIndex(int(r), 0, quintptr(m_sections[s].uid));
        }
    }
    return {};
}

int KitSectionsModel::kitCount() const
{
    int count = 0;
    for (const auto &section : m_sections)
        count += int(section.rows.size());
    return count;
}

// Sections get the internal id 0 and kits the uid of their section. A section's row number would
// not do: it shifts when an earlier section is inserted or removed, and indexes held by a view
// would then point to the wrong parent.
QModelIndex KitSectionsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < int(m_sections.size()) ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    const auto *section = sectionAt(parent);
    if (!section || row >= int(section->rows.size()))
        return {};
    return createIndex(row, 0, quintptr(section->uid));
}

QModelIndex KitSectionsModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // The section's present row is looked up from the uid, so the answer is right even after
    // sections have moved.
    const int section = sectionRowOf(child.internalId());
    return section < 0 ? QModelIndex() : createIndex(section, 0, quintptr(0));
}

int KitSectionsModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_sections.size());
    if (parent.column() != 0)
        return 0;
    // A kit index is no section, so it reports 0 children and the tree ends at the second level.
    const auto *section = sectionAt(parent);
    return section ? int(section->rows.size()) : 0;
}

int KitSectionsModel::columnCount(const QModelIndex &) const
{
    return 1;
}

// Tries the index as a kit first and then as a section. An index that is neither, such as one of a
// removed section, gives an empty value.
QVariant KitSectionsModel::data(const QModelIndex &index, int role) const
{
    if (const auto *kit = kitAt(index)) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return kit->name;
        case Qt::ToolTipRole:
            return kit->meta;
        case DocumentIdRole:
            return kit->documentId;
        case IsSectionRole:
            return false;
        default:
            return {};
        }
    }
    if (const auto *section = sectionAt(index)) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return section->name;
        case IsSectionRole:
            return true;
        case CountRole:
            return int(section->rows.size());
        default:
            return {};
        }
    }
    return {};
}

Qt::ItemFlags KitSectionsModel::flags(const QModelIndex &index) const
{
    // Kits can be selected and are declared childless, which spares views from asking. Section
    // headers are enabled but not selectable, so a selection holds kits alone.
    if (kitAt(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (sectionAt(index))
        return Qt::ItemIsEnabled;
    return Qt::NoItemFlags;
}

} // namespace dazz
