/*
 * Implements a kit and the records it holds: work sessions, bags needed and left, progress
 * pictures, colour issues and leftovers. Edits go through copyWith(), which builds a new value and
 * leaves the old one as it was; a Project keeps its fields behind a shared pointer to const data,
 * so its copies can share them. Work sessions are turned into spans, from which time covered by
 * more than one session is taken off before totals are formed. The hash functions feed their
 * fields to one common hasher.
 */
#include "models/project.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include <QHashFunctions>

#include "models/rounding.h"
#include "models/worked_spans.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// Combines field hashes in order; each record seeds it with its own type tag.
class Hasher
{
public:
    // The tag goes into the starting state, so records of different types with the same field
    // values start from different hashes.
    Hasher(size_t seed, char16_t typeTag)
        : m_hash(seed ^ (size_t(typeTag) * 0x9e3779b97f4a7c15ULL))
    {}

    template <typename T>
    Hasher &add(const T &value)
    {
        using ::qHash;
        // Built-in types such as double have no namespace of their own to search, so Qt's
        // overloads must be named by the using-declaration. Those for this namespace's records are
        // found through the argument.
        combine(qHash(value, 0));
        return *this;
    }

    template <typename T>
    Hasher &add(const std::optional<T> &value)
    {
        using ::qHash;
        // A present value is hashed with seed 1 and an absent one gives a fixed marker, so null
        // and a present 0 or empty text are fed in differently.
        combine(value ? qHash(*value, 1) : 0x5bd1e995U);
        return *this;
    }

    template <typename T>
    Hasher &addList(const QList<T> &list)
    {
        // The length goes in first so that the border between neighbouring lists counts. Without
        // it, moving an element from the end of one list to the start of the next of the same type
        // would leave the hash unchanged.
        combine(size_t(list.size()));
        for (const T &element : list)
            add(element);
        return *this;
    }

    template <typename E>
    Hasher &addEnum(E value)
    {
        // Shifted by one so that 0 stays free for "no value" in the optional overload: the
        // enumerator 0 goes in as 1.
        combine(size_t(value) + 1);
        return *this;
    }

    template <typename E>
    Hasher &addEnum(const std::optional<E> &value)
    {
        combine(value ? size_t(*value) + 1 : 0);
        return *this;
    }

    Hasher &add(Duration value) { return add(qint64(value.count())); }

    Hasher &add(const std::optional<Duration> &value)
    {
        // The empty qint64 optional is there to reach the overload that supplies the marker for
        // absent values.
        return value ? add(*value) : add(std::optional<qint64>());
    }

    size_t value() const { return m_hash; }

private:
    // Shifted copies of the running hash take part, so the order of the fields matters: adding A
    // and then B generally differs from B and then A.
    void combine(size_t part) { m_hash ^= part + 0x9e3779b9U + (m_hash << 6) + (m_hash >> 2); }

    size_t m_hash;
};

// Text of an optional field for the toString() methods. The branch is chosen at compile time, so a
// type that is not listed must have its own toString().
template <typename T>
QString text(const std::optional<T> &value)
{
    if (!value)
        return u"null"_s;
    if constexpr (std::is_same_v<T, QString>) {
        return *value;
    } else if constexpr (std::is_same_v<T, double>) {
        // The default format keeps six significant digits, so 1234.567 reads "1234.57". That suits
        // reading, not storing and loading back.
        return QString::number(*value);
    } else if constexpr (std::is_same_v<T, Duration>) {
        return durationToString(*value);
    } else if constexpr (std::is_enum_v<T>) {
        return enumText(*value);
    } else {
        return value->toString();
    }
}

QString text(const LocalDateTime &value)
{
    return value.toString();
}

} // namespace

PictureDimensions::PictureDimensions(std::optional<double> width,
                                     std::optional<double> height,
                                     SizeMeasureUnit measureUnit)
    : m_width(width)
    , m_height(height)
    , m_measureUnit(measureUnit)
{}

// Optional fields take their change through applyTo(), required ones through applyChange(). The
// other copyWith() methods follow the same split.
PictureDimensions PictureDimensions::copyWith(const Changes &changes) const
{
    return PictureDimensions(changes.width.applyTo(m_width),
                             changes.height.applyTo(m_height),
                             applyChange(changes.measureUnit, m_measureUnit));
}

QString PictureDimensions::toString() const
{
    return u"PictureDimensions(width: "_s + text(m_width) + u", height: "_s + text(m_height)
           + u", measureUnit: "_s + enumText(m_measureUnit) + u')';
}

WorkLogRecord::WorkLogRecord(QString recordId,
                             LocalDateTime timeStarted,
                             LocalDateTime timeEnded,
                             std::optional<Duration> activeDuration)
    : m_recordId(std::move(recordId))
    , m_timeStarted(timeStarted)
    , m_timeEnded(timeEnded)
    , m_activeDuration(activeDuration)
{}

Duration WorkLogRecord::duration() const
{
    // A stored active time takes precedence over the clock time between start and end.
    return m_activeDuration ? *m_activeDuration : m_timeEnded - m_timeStarted;
}

Duration WorkLogRecord::pausedDuration() const
{
    // A session from 10:00 to 12:00 with 90 active minutes was paused for 30. Without a stored
    // active time the two terms are equal and the result is zero.
    return (m_timeEnded - m_timeStarted) - duration();
}

// Replaces the worked time of each span with what the cutter leaves of it. One cutter sees all
// spans in order of their start, whichever branch runs, while the spans themselves keep their
// places. The order argument is a work buffer that a caller can reuse between calls; it is not
// touched when the spans are already sorted, so its content is no result.
void takeOffSharedTime(std::span<WorkedSpan> spans, std::vector<std::uint32_t> &order)
{
    SharedTimeCutter cutter;
    const auto startsEarlier = [](const WorkedSpan &a, const WorkedSpan &b) {
        return a.start < b.start;
    };
    // a log is mostly kept in the order it was worked
    if (std::is_sorted(spans.begin(), spans.end(), startsEarlier)) {
        for (WorkedSpan &span : spans)
            span.worked = cutter.cut(span);
        return;
    }
    // Indices are sorted instead of spans, since callers match the results to records by position.
    // Starts of 9:00, 8:00 and 10:00 give the order 1, 0, 2.
    order.resize(spans.size());
    std::iota(order.begin(), order.end(), std::uint32_t(0));
    // A stable sort keeps spans with equal starts in list order, which is also how the sorted
    // branch above treats them.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return startsEarlier(spans[a], spans[b]);
    });
    for (const std::uint32_t i : order)
        spans[i].worked = cutter.cut(spans[i]);
}

namespace {

WorkedSpan workedSpanOf(const WorkLogRecord &record)
{
    // Year and month come from the start alone, so a session begun late on 31 January and ended on
    // 1 February carries January.
    const LocalDateTime &start = record.timeStarted();
    return {start.instant(),
            record.timeEnded().instant(),
            record.duration(),
            start.year(),
            std::int8_t(start.month())};
}

// These spans still carry each record's full duration; shared time is not taken off here.
QList<WorkedSpan> workedSpansOf(const QList<WorkLogRecord> &records)
{
    QList<WorkedSpan> spans;
    spans.reserve(records.size());
    for (const WorkLogRecord &record : records)
        spans.append(workedSpanOf(record));
    return spans;
}

QList<Duration> distinctWorkedTimesOf(std::vector<WorkedSpan> &spans)
{
    std::vector<std::uint32_t> order;
    // Overwrites the worked times in the caller's vector, which is why both callers build a fresh
    // one.
    takeOffSharedTime(spans, order);
    QList<Duration> distinct;
    distinct.reserve(qsizetype(spans.size()));
    for (const WorkedSpan &span : spans)
        distinct.append(span.worked);
    return distinct;
}

} // namespace

// Returns one time per record, in the order of the records, even when nothing of a session is left
// after the cut.
QList<Duration> distinctWorkedTimes(const QList<WorkLogRecord> &records)
{
    std::vector<WorkedSpan> spans;
    spans.reserve(std::size_t(records.size()));
    for (const WorkLogRecord &record : records)
        spans.push_back(workedSpanOf(record));
    return distinctWorkedTimesOf(spans);
}

// Result n belongs to records[indices[n]]. Only the chosen records compete for shared time, so a
// session outside the selection takes nothing from one inside it. Each index must be valid for the
// list, as it is not checked here.
QList<Duration> distinctWorkedTimes(const QList<WorkLogRecord> &records,
                                    const std::vector<qsizetype> &indices)
{
    std::vector<WorkedSpan> spans;
    spans.reserve(indices.size());
    for (const qsizetype i : indices)
        spans.push_back(workedSpanOf(records[i]));
    return distinctWorkedTimesOf(spans);
}

std::optional<WorkLogRecord> overlappingSession(const QList<WorkLogRecord> &records,
                                                const LocalDateTime &start,
                                                const LocalDateTime &end,
                                                const QString &exceptRecordId)
{
    for (const WorkLogRecord &record : records) {
        // An empty id excludes nothing. A caller that is editing a session passes its id, as the
        // session would otherwise be found to overlap its own stored times.
        if (!exceptRecordId.isEmpty() && record.recordId() == exceptRecordId)
            continue;
        // Both comparisons are strict, so sessions that merely touch do not overlap: 10:00 to
        // 11:00 and 11:00 to 12:00 can stand side by side. The first hit in list order is
        // returned, which need not be the earliest.
        if (record.timeStarted() < end && start < record.timeEnded())
            return record;
    }
    return std::nullopt;
}

WorkLogRecord WorkLogRecord::copyWith(const Changes &changes) const
{
    return {applyChange(changes.recordId, m_recordId),
            applyChange(changes.timeStarted, m_timeStarted),
            applyChange(changes.timeEnded, m_timeEnded),
            changes.activeDuration.applyTo(m_activeDuration)};
}

QString WorkLogRecord::toString() const
{
    return u"WorkLogRecord(recordId: "_s + m_recordId + u", timeStarted: "_s + text(m_timeStarted)
           + u", timeEnded: "_s + text(m_timeEnded) + u", activeDuration: "_s
           + text(m_activeDuration) + u')';
}

BagsRequiredRecord::BagsRequiredRecord(DrillType drillType, QString colorId, double bagsRequired)
    : m_drillType(drillType)
    , m_colorId(std::move(colorId))
    , m_bagsRequired(bagsRequired)
{}

BagsRequiredRecord BagsRequiredRecord::copyWith(const Changes &changes) const
{
    return {applyChange(changes.drillType, m_drillType),
            applyChange(changes.colorId, m_colorId),
            applyChange(changes.bagsRequired, m_bagsRequired)};
}

QString BagsRequiredRecord::toString() const
{
    return u"BagsRequiredRecord(drillType: "_s + enumText(m_drillType) + u", colorId: "_s
           + m_colorId + u", bagsRequired: "_s + QString::number(m_bagsRequired) + u')';
}

// The two counts have the same type, so swapping them compiles without complaint; full bags come
// before partial ones.
BagsLeftRecord::BagsLeftRecord(QString colorId,
                               DrillType drillType,
                               std::int64_t fullLeft,
                               std::int64_t partialLeft)
    : m_drillType(drillType)
    , m_colorId(std::move(colorId))
    , m_fullLeft(fullLeft)
    , m_partialLeft(partialLeft)
{}

BagsLeftRecord BagsLeftRecord::copyWith(const Changes &changes) const
{
    return BagsLeftRecord(applyChange(changes.colorId, m_colorId),
                          applyChange(changes.drillType, m_drillType),
                          applyChange(changes.fullLeft, m_fullLeft),
                          applyChange(changes.partialLeft, m_partialLeft));
}

QString BagsLeftRecord::toString() const
{
    return u"BagsLeftRecord(drillType: "_s + enumText(m_drillType) + u", colorId: "_s + m_colorId
           + u", fullLeft: "_s + QString::number(m_fullLeft) + u", partialLeft: "_s
           + QString::number(m_partialLeft) + u')';
}

ProgressImageRecord::ProgressImageRecord(QString imageUrl,
                                         QString title,
                                         std::optional<LocalDateTime> dateUploaded)
    : m_imageUrl(std::move(imageUrl))
    , m_title(std::move(title))
    , m_dateUploaded(dateUploaded)
{}

ProgressImageRecord ProgressImageRecord::copyWith(const Changes &changes) const
{
    return {applyChange(changes.imageUrl, m_imageUrl),
            applyChange(changes.title, m_title),
            changes.dateUploaded.applyTo(m_dateUploaded)};
}

QString ProgressImageRecord::toString() const
{
    return u"ProgressImageRecord(imageUrl: "_s + m_imageUrl + u", title: "_s + m_title
           + u", dateUploaded: "_s + text(m_dateUploaded) + u')';
}

ColourIssue::ColourIssue(QString colorId,
                         ColourIssueType issue,
                         LocalDateTime flaggedAt,
                         std::optional<double> bagsShort,
                         std::optional<LocalDateTime> resolvedAt,
                         std::optional<ColourIssueResolution> resolvedBy)
    : m_colorId(std::move(colorId))
    , m_issue(issue)
    , m_bagsShort(bagsShort)
    , m_flaggedAt(flaggedAt)
    , m_resolvedAt(resolvedAt)
    , m_resolvedBy(resolvedBy)
{}

ColourIssue ColourIssue::copyWith(const Changes &changes) const
{
    // The values are passed by position in the constructor's order, where flaggedAt comes before
    // bagsShort, unlike the order of the members.
    return {applyChange(changes.colorId, m_colorId),
            applyChange(changes.issue, m_issue),
            applyChange(changes.flaggedAt, m_flaggedAt),
            changes.bagsShort.applyTo(m_bagsShort),
            changes.resolvedAt.applyTo(m_resolvedAt),
            changes.resolvedBy.applyTo(m_resolvedBy)};
}

QString ColourIssue::toString() const
{
    return u"ColourIssue(colorId: "_s + m_colorId + u", issue: "_s + enumText(m_issue)
           + u", bagsShort: "_s + text(m_bagsShort) + u", flaggedAt: "_s + text(m_flaggedAt)
           + u", resolvedAt: "_s + text(m_resolvedAt) + u", resolvedBy: "_s + text(m_resolvedBy)
           + u')';
}

// Entries go through set(), so a repeated colour keeps its first place and takes its last amount:
// a 1, b 2, a 3 becomes a 3, b 2.
BagsByColour::BagsByColour(std::initializer_list<Entry> entries)
{
    for (const Entry &entry : entries)
        set(entry.first, entry.second);
}

// A linear search in order of entry. An absent colour gives no value, which differs from a colour
// entered with 0 bags.
std::optional<double> BagsByColour::value(QStringView colorId) const
{
    for (const Entry &entry : m_entries) {
        if (entry.first == colorId)
            return entry.second;
    }
    return std::nullopt;
}

// Updates a known colour in place and appends an unknown one. This keeps each colour id to a
// single entry, which value() and the comparison rely on.
void BagsByColour::set(const QString &colorId, double bags)
{
    for (Entry &entry : m_entries) {
        if (entry.first == colorId) {
            entry.second = bags;
            return;
        }
    }
    m_entries.append({colorId, bags});
}

void BagsByColour::remove(QStringView colorId)
{
    m_entries.removeIf([colorId](const Entry &entry) { return entry.first == colorId; });
}

// The order of entry does not count: a 1, b 2 equals b 2, a 1. Equal sizes and unique ids make a
// check in one direction enough, and a colour absent from the other side yields no value, which
// never equals an amount.
bool BagsByColour::operator==(const BagsByColour &other) const
{
    if (m_entries.size() != other.m_entries.size())
        return false;
    return std::all_of(m_entries.begin(), m_entries.end(), [&other](const Entry &entry) {
        return other.value(entry.first) == entry.second;
    });
}

ProjectLeftovers::ProjectLeftovers(LocalDateTime addedAt, DrillType drillType, BagsByColour bags)
    : m_addedAt(addedAt)
    , m_drillType(drillType)
    , m_bags(std::move(bags))
{}

ProjectLeftovers ProjectLeftovers::copyWith(const Changes &changes) const
{
    return {applyChange(changes.addedAt, m_addedAt),
            applyChange(changes.drillType, m_drillType),
            applyChange(changes.bags, m_bags)};
}

QString ProjectLeftovers::toString() const
{
    QString bags;
    for (const auto &[colorId, count] : m_bags.entries()) {
        if (!bags.isEmpty())
            bags += u", "_s;
        bags += colorId + u": "_s + QString::number(count);
    }
    return u"ProjectLeftovers(addedAt: "_s + text(m_addedAt) + u", drillType: "_s
           + enumText(m_drillType) + u", bags: {"_s + bags + u"})"_s;
}

Project::Project(DrillType drillType,
                 FullOrPartialDrillType fullOrPartialDrillType,
                 ProjectStatusTypes status)
    : m_d([&] {
        // The fields are filled while the object is still writable and known only here; once it is
        // in m_d it is shared and must not change. Fields not set here keep the defaults of
        // Fields.
        auto fields = std::make_shared<Fields>();
        fields->drillType = drillType;
        fields->fullOrPartialDrillType = fullOrPartialDrillType;
        fields->status = status;
        return fields;
    }())
{}

Project::Project(DrillType drillType,
                 FullOrPartialDrillType fullOrPartialDrillType,
                 ProjectStatusTypes status,
                 const Changes &fields)
    : Project(Project(drillType, fullOrPartialDrillType, status).copyWith(fields))
{}

Project Project::createEmptyProject(ProjectStatusTypes status)
{
    return {DrillType::Square, FullOrPartialDrillType::Full, status};
}

// Starts from a default Fields and carries over every field by name. A new field needs its own
// line here, or each copy would silently reset it to its default.
Project Project::copyWith(const Changes &c) const
{
    const Fields &o = *m_d;
    auto f = std::make_shared<Fields>();
    f->documentID = c.documentID.applyTo(o.documentID);
    f->imageUrl = c.imageUrl.applyTo(o.imageUrl);
    f->projectName = c.projectName.applyTo(o.projectName);
    f->isWishList = applyChange(c.isWishList, o.isWishList);
    f->dimensions = c.dimensions.applyTo(o.dimensions);
    f->obtainedFrom = c.obtainedFrom.applyTo(o.obtainedFrom);
    f->obtainedFromUrl = c.obtainedFromUrl.applyTo(o.obtainedFromUrl);
    f->artistName = c.artistName.applyTo(o.artistName);
    f->cost = c.cost.applyTo(o.cost);
    f->shippingCost = c.shippingCost.applyTo(o.shippingCost);
    f->taxCost = c.taxCost.applyTo(o.taxCost);
    f->numberOfColors = c.numberOfColors.applyTo(o.numberOfColors);
    f->numberOfDrills = c.numberOfDrills.applyTo(o.numberOfDrills);
    f->drillType = applyChange(c.drillType, o.drillType);
    f->fullOrPartialDrillType = applyChange(c.fullOrPartialDrillType, o.fullOrPartialDrillType);
    f->status = applyChange(c.status, o.status);
    f->dateOrdered = c.dateOrdered.applyTo(o.dateOrdered);
    f->dateReceived = c.dateReceived.applyTo(o.dateReceived);
    f->dateStarted = c.dateStarted.applyTo(o.dateStarted);
    f->dateFinished = c.dateFinished.applyTo(o.dateFinished);
    f->dateAbandoned = c.dateAbandoned.applyTo(o.dateAbandoned);
    f->priceSold = c.priceSold.applyTo(o.priceSold);
    f->notes = c.notes.applyTo(o.notes);
    f->rating = applyChange(c.rating, o.rating);
    f->workLogRecords = applyChange(c.workLogRecords, o.workLogRecords);
    // The spans are derived from the log and must match it, so they are rebuilt when the log is
    // replaced and otherwise taken over, which spares the work on unrelated edits. This reads the
    // new f->workLogRecords and must stay below its assignment.
    f->workedSpans =
        c.workLogRecords ? DerivedSpans{workedSpansOf(f->workLogRecords)} : o.workedSpans;
    f->bagsRequired = applyChange(c.bagsRequired, o.bagsRequired);
    f->bagsLeft = applyChange(c.bagsLeft, o.bagsLeft);
    f->progressImages = applyChange(c.progressImages, o.progressImages);
    f->colourIssues = applyChange(c.colourIssues, o.colourIssues);
    f->leftovers = c.leftovers.applyTo(o.leftovers);
    f->tags = applyChange(c.tags, o.tags);
    f->currency = c.currency.applyTo(o.currency);
    // The writable pointer is moved into one to const, so no writable handle outlives this call.
    return Project(std::shared_ptr<const Fields>(std::move(f)));
}

double Project::totalCost() const
{
    // Unset amounts count as 0: a cost of 10 with tax 2.5 and no shipping sums to 12.5. The cut to
    // two places is applied once, to the sum, not to each part.
    return truncatedDouble(
        m_d->cost.value_or(0) + m_d->shippingCost.value_or(0) + m_d->taxCost.value_or(0), 2);
}

std::chrono::seconds Project::totalDurationSpentOnProject() const
{
    std::chrono::seconds total{0};
    // Time covered by two sessions is not simply added twice, as the shared part has been taken
    // off. Fractions are dropped per session before adding, so two sessions of 1.6 s count as 2 s,
    // not 3.
    for (const Duration worked : distinctWorkedTimes(m_d->workLogRecords))
        total += std::chrono::duration_cast<std::chrono::seconds>(worked);
    return total;
}

std::optional<ColourIssue> Project::openIssueOf(QStringView colorId) const
{
    for (const ColourIssue &issue : m_d->colourIssues) {
        // Resolved issues are passed over, so a colour flagged again later is still found. With
        // several open issues for one colour, the first in the list is returned.
        if (issue.colorId() == colorId && issue.isOpen())
            return issue;
    }
    return std::nullopt;
}

// This kit is the state before saving and next the state after. The answer is yes only on the step
// from a running to an ended status, so saving an already ended kit does not ask again. The wish
// list flag and the needed bags are read from the new state, but existing leftovers from the old
// one.
bool Project::offersLeftoversWhenSavedAs(const Project &next) const
{
    return !ProjectStatusTypeBuilder::isEnded(m_d->status)
           && ProjectStatusTypeBuilder::isEnded(next.m_d->status) && !next.m_d->isWishList
           && !next.m_d->bagsRequired.isEmpty() && !m_d->leftovers.has_value();
}

// The letter is this type's tag; each record type below has its own, and a new one needs a letter
// not yet taken. Fields that equality ignores must stay out, since equal values have to hash
// alike.
size_t qHash(const PictureDimensions &value, size_t seed)
{
    return Hasher(seed, u'D')
        .add(value.width())
        .add(value.height())
        .addEnum(value.measureUnit())
        .value();
}

size_t qHash(const WorkLogRecord &value, size_t seed)
{
    return Hasher(seed, u'W')
        .add(value.recordId())
        .add(value.timeStarted())
        .add(value.timeEnded())
        .add(value.activeDuration())
        .value();
}

size_t qHash(const BagsRequiredRecord &value, size_t seed)
{
    return Hasher(seed, u'R')
        .addEnum(value.drillType())
        .add(value.colorId())
        .add(value.bagsRequired())
        .value();
}

size_t qHash(const BagsLeftRecord &value, size_t seed)
{
    return Hasher(seed, u'L')
        .addEnum(value.drillType())
        .add(value.colorId())
        .add(qint64(value.fullLeft()))
        .add(qint64(value.partialLeft()))
        .value();
}

size_t qHash(const ProgressImageRecord &value, size_t seed)
{
    return Hasher(seed, u'P')
        .add(value.imageUrl())
        .add(value.title())
        .add(value.dateUploaded())
        .value();
}

size_t qHash(const ColourIssue &value, size_t seed)
{
    return Hasher(seed, u'C')
        .add(value.colorId())
        .addEnum(value.issue())
        .add(value.bagsShort())
        .add(value.flaggedAt())
        .add(value.resolvedAt())
        .addEnum(value.resolvedBy())
        .value();
}

size_t qHash(const BagsByColour &value, size_t seed)
{
    // A sum does not depend on the order of entry, as equality does not.
    size_t sum = 0;
    // The :: is needed because the overloads of this namespace would otherwise hide Qt's. The
    // unsigned sum may wrap around, which is well defined and still independent of order.
    for (const auto &[colorId, bags] : value.entries())
        sum += ::qHash(colorId, 0) * 31 + ::qHash(bags, 0);
    return Hasher(seed, u'B').add(qint64(value.size())).add(qint64(sum)).value();
}

size_t qHash(const ProjectLeftovers &value, size_t seed)
{
    return Hasher(seed, u'O')
        .add(value.addedAt())
        .addEnum(value.drillType())
        .add(value.bags())
        .value();
}

// The lists are hashed in order, so the same tags in another order generally give another hash.
// The spans derived from the work log are left out, as the log itself already determines them.
size_t qHash(const Project &project, size_t seed)
{
    const Project &p = project;
    return Hasher(seed, u'K')
        .add(p.documentID())
        .add(p.imageUrl())
        .add(p.projectName())
        .add(p.isWishList())
        .add(p.dimensions())
        .add(p.obtainedFrom())
        .add(p.obtainedFromUrl())
        .add(p.artistName())
        .add(p.cost())
        .add(p.shippingCost())
        .add(p.taxCost())
        .add(p.numberOfColors())
        .add(p.numberOfDrills())
        .addEnum(p.drillType())
        .addEnum(p.fullOrPartialDrillType())
        .addEnum(p.status())
        .add(p.dateOrdered())
        .add(p.dateReceived())
        .add(p.dateStarted())
        .add(p.dateFinished())
        .add(p.dateAbandoned())
        .add(p.priceSold())
        .add(p.notes())
        .add(p.rating())
        .addList(p.workLogRecords())
        .addList(p.bagsRequired())
        .addList(p.bagsLeft())
        .addList(p.progressImages())
        .addList(p.colourIssues())
        .add(p.leftovers())
        .addList(p.tags())
        .add(p.currency())
        .value();
}

} // namespace dazz
