/*
 * Works out which positions to rewrite after tags are reordered, leaving as many as it can alone.
 * The wanted sequence is built first, then its longest rising run is marked as fixed, and the
 * other tags are placed before, between or after the fixed ones. If a gap has become too tight,
 * the partial result is thrown away and the whole sequence is numbered from 1. The reorder works
 * on copies and returns the changes, so applying them is left to the caller.
 */
#include "models/tag_positions.h"

#include <algorithm>
#include <optional>

#include <QSet>

namespace dazz {
namespace {

constexpr double kSmallestStep = 0.000001;

QList<Tag> wantedOrder(const QList<Tag> &tags, const QStringList &orderedIds)
{
    QList<Tag> wanted;
    QSet<QString> seen;
    for (const QString &id : orderedIds) {
        if (seen.contains(id))
            continue;
        const auto found =
            std::find_if(tags.begin(), tags.end(), [&](const Tag &tag) { return tag.id == id; });
        if (found == tags.end())
            continue;
        seen.insert(id);
        wanted.append(*found);
    }
    QList<Tag> rest;
    for (const Tag &tag : tags) {
        if (!seen.contains(tag.id))
            rest.append(tag);
    }
    sortTagsByPosition(rest);
    wanted.append(rest);
    return wanted;
}

// Indices of the longest run of strictly rising positions; on ties the earlier candidate wins.
std::vector<bool> keptIndices(const QList<Tag> &wanted)
{
    const auto count = static_cast<std::size_t>(wanted.size());
    std::vector<int> length(count, 1);
    std::vector<int> previous(count, -1);
    std::size_t best = 0;
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const bool rises = wanted[qsizetype(j)].position < wanted[qsizetype(i)].position;
            // Positions 1, 3, 2, 4 give lengths 1, 2, 2, 3. The strict comparison keeps the first
            // predecessor found, so 1, 3 and 4 stay and the tag at 2 moves.
            if (rises && length[j] + 1 > length[i]) {
                length[i] = length[j] + 1;
                previous[i] = static_cast<int>(j);
            }
        }
        if (length[i] > length[best])
            best = i;
    }
    std::vector<bool> kept(count, false);
    // Follows the chain back from its last tag until `previous` is -1. The walk starts at index 0
    // or later even for an empty list, so the caller has to rule that case out first.
    for (int at = static_cast<int>(best); at >= 0; at = previous[std::size_t(at)])
        kept[std::size_t(at)] = true;
    return kept;
}

TagPositionChanges renumbered(const QList<Tag> &wanted)
{
    TagPositionChanges changes;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const double position = double(i + 1);
        if (wanted[i].position != position)
            changes.emplace_back(wanted[i].id, position);
    }
    return changes;
}

} // namespace

int compareTagsByPosition(const Tag &a, const Tag &b)
{
    if (a.position < b.position)
        return -1;
    if (b.position < a.position)
        return 1;
    return a.id.compare(b.id);
}

void sortTagsByPosition(QList<Tag> &tags)
{
    std::stable_sort(tags.begin(), tags.end(), [](const Tag &a, const Tag &b) {
        return compareTagsByPosition(a, b) < 0;
    });
}

TagPositionChanges tagPositionsAfterReorder(const QList<Tag> &tags, const QStringList &orderedIds)
{
    const QList<Tag> wanted = wantedOrder(tags, orderedIds);
    if (wanted.isEmpty())
        return {};
    const std::vector<bool> kept = keptIndices(wanted);
    const qsizetype count = wanted.size();

    TagPositionChanges changes;
    std::optional<double> before;
    for (qsizetype j = 0; j < count;) {
        if (kept[std::size_t(j)]) {
            before = wanted[j].position;
            ++j;
            continue;
        }
        qsizetype k = j;
        while (k < count && !kept[std::size_t(k)])
            ++k;
        const qsizetype m = k - j;
        // a plain flag and value: g++ 12 warns about an optional<double> read here
        const bool hasAfter = k < count;
        const double after = hasAfter ? wanted[k].position : double(m);
        // kept positions rise strictly, so with both neighbours the step is positive
        const double step = before && hasAfter ? (after - *before) / double(m + 1) : 1.0;
        // The step is the gap divided by m + 1, so several tags moved into one gap reach the limit
        // sooner. Changes gathered so far are dropped, as the renumbering covers the whole list.
        if (before && hasAfter && step < kSmallestStep)
            return renumbered(wanted);
        // Two tags before a kept 5 get 3 and 4, two after a kept 3 at the end get 4 and 5, and one
        // between kept 1 and 2 gets 1.5.
        for (qsizetype l = 0; l < m; ++l) {
            double position = 0;
            if (!before) // with no kept neighbour at all, 0, 1, 2, ...
                position = after - double(m - l);
            else if (!hasAfter)
                position = *before + double(l + 1);
            else
                position = *before + step * double(l + 1);
            changes.emplace_back(wanted[j + l].id, position);
        }
        j = k;
    }
    return changes;
}

} // namespace dazz
