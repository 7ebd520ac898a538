#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "models/date_time.h"
#include "models/project_enums.h"
#include "models/worked_spans.h"

namespace dazz {

// An argument of copyWith for an optional field: left out (the old value stays), std::nullopt
// (the field is cleared) or a value (present or absent, when given as a std::optional).
template <typename T>
class OptionalChange
{
public:
    OptionalChange() = default;

    OptionalChange(std::nullopt_t)
        : m_given(true)
    {}

    OptionalChange(T value)
        : m_given(true)
        , m_value(std::move(value))
    {}

    OptionalChange(std::optional<T> value)
        : m_given(true)
        , m_value(std::move(value))
    {}

    std::optional<T> applyTo(const std::optional<T> &old) const { return m_given ? m_value : old; }

private:
    bool m_given = false;
    std::optional<T> m_value;
};

// Applies a copyWith argument for a field that always holds a value.
template <typename T>
T applyChange(const std::optional<T> &change, const T &old)
{
    return change ? *change : old;
}

// The canvas size of a kit, in its unit. Immutable value.
class PictureDimensions
{
public:
    struct Changes
    {
        OptionalChange<double> width{};
        OptionalChange<double> height{};
        std::optional<SizeMeasureUnit> measureUnit{};
    };

    explicit PictureDimensions(std::optional<double> width = std::nullopt,
                               std::optional<double> height = std::nullopt,
                               SizeMeasureUnit measureUnit = SizeMeasureUnit::Cm);

    std::optional<double> width() const { return m_width; }

    std::optional<double> height() const { return m_height; }

    SizeMeasureUnit measureUnit() const { return m_measureUnit; }

    PictureDimensions copyWith(const Changes &changes) const;
    bool operator==(const PictureDimensions &) const = default;
    QString toString() const;

private:
    std::optional<double> m_width;
    std::optional<double> m_height;
    SizeMeasureUnit m_measureUnit;
};

// One timed work interval on a kit. Immutable value.
class WorkLogRecord
{
public:
    struct Changes
    {
        std::optional<QString> recordId{};
        std::optional<LocalDateTime> timeStarted{};
        std::optional<LocalDateTime> timeEnded{};
        OptionalChange<Duration> activeDuration{};
    };

    // `activeDuration` is the time worked when the interval held pauses; absent means the
    // whole span was worked.
    WorkLogRecord(QString recordId,
                  LocalDateTime timeStarted,
                  LocalDateTime timeEnded,
                  std::optional<Duration> activeDuration = std::nullopt);

    const QString &recordId() const { return m_recordId; }

    const LocalDateTime &timeStarted() const { return m_timeStarted; }

    const LocalDateTime &timeEnded() const { return m_timeEnded; }

    std::optional<Duration> activeDuration() const { return m_activeDuration; }

    // Time worked: the active duration when present, else end minus start.
    Duration duration() const;
    // End minus start minus the time worked; zero without an active duration.
    Duration pausedDuration() const;

    WorkLogRecord copyWith(const Changes &changes) const;
    bool operator==(const WorkLogRecord &) const = default;
    QString toString() const;

private:
    QString m_recordId;
    LocalDateTime m_timeStarted;
    LocalDateTime m_timeEnded;
    std::optional<Duration> m_activeDuration;
};

// Each session's time worked less what an earlier-starting session of the list already
// covers, in the list's order, so time logged twice (past time added over a timer session)
// counts once. Breaks have no place in time, so an overlap is taken off the time worked.
QList<Duration> distinctWorkedTimes(const QList<WorkLogRecord> &records);
// The same for the sessions of `records` at `indices`, in that order, without copying them.
QList<Duration> distinctWorkedTimes(const QList<WorkLogRecord> &records,
                                    const std::vector<qsizetype> &indices);

// The first session of the list, other than `exceptRecordId`, that shares time with start
// to end (touching ends share none).
std::optional<WorkLogRecord> overlappingSession(const QList<WorkLogRecord> &records,
                                                const LocalDateTime &start,
                                                const LocalDateTime &end,
                                                const QString &exceptRecordId = {});

// One colour of a kit with the bags it needs. Immutable value.
class BagsRequiredRecord
{
public:
    struct Changes
    {
        std::optional<DrillType> drillType{};
        std::optional<QString> colorId{};
        std::optional<double> bagsRequired{};
    };

    BagsRequiredRecord(DrillType drillType, QString colorId, double bagsRequired = 0);

    DrillType drillType() const { return m_drillType; }

    const QString &colorId() const { return m_colorId; }

    double bagsRequired() const { return m_bagsRequired; }

    BagsRequiredRecord copyWith(const Changes &changes) const;
    bool operator==(const BagsRequiredRecord &) const = default;
    QString toString() const;

private:
    DrillType m_drillType;
    QString m_colorId;
    double m_bagsRequired;
};

// Bags left of one colour. Immutable value.
class BagsLeftRecord
{
public:
    struct Changes
    {
        std::optional<DrillType> drillType{};
        std::optional<QString> colorId{};
        std::optional<std::int64_t> fullLeft{};
        std::optional<std::int64_t> partialLeft{};
    };

    explicit BagsLeftRecord(QString colorId,
                            DrillType drillType = DrillType::Square,
                            std::int64_t fullLeft = 0,
                            std::int64_t partialLeft = 0);

    DrillType drillType() const { return m_drillType; }

    const QString &colorId() const { return m_colorId; }

    std::int64_t fullLeft() const { return m_fullLeft; }

    std::int64_t partialLeft() const { return m_partialLeft; }

    BagsLeftRecord copyWith(const Changes &changes) const;
    bool operator==(const BagsLeftRecord &) const = default;
    QString toString() const;

private:
    DrillType m_drillType;
    QString m_colorId;
    std::int64_t m_fullLeft;
    std::int64_t m_partialLeft;
};

// One progress photo of a kit. Immutable value.
class ProgressImageRecord
{
public:
    struct Changes
    {
        std::optional<QString> imageUrl{};
        std::optional<QString> title{};
        OptionalChange<LocalDateTime> dateUploaded{};
    };

    ProgressImageRecord(QString imageUrl,
                        QString title,
                        std::optional<LocalDateTime> dateUploaded = std::nullopt);

    const QString &imageUrl() const { return m_imageUrl; }

    const QString &title() const { return m_title; }

    const std::optional<LocalDateTime> &dateUploaded() const { return m_dateUploaded; }

    ProgressImageRecord copyWith(const Changes &changes) const;
    bool operator==(const ProgressImageRecord &) const = default;
    QString toString() const;

private:
    QString m_imageUrl;
    QString m_title;
    std::optional<LocalDateTime> m_dateUploaded;
};

// A flag on one colour of a kit; open while resolvedAt is absent. Immutable value.
class ColourIssue
{
public:
    struct Changes
    {
        std::optional<QString> colorId{};
        std::optional<ColourIssueType> issue{};
        OptionalChange<double> bagsShort{};
        std::optional<LocalDateTime> flaggedAt{};
        OptionalChange<LocalDateTime> resolvedAt{};
        OptionalChange<ColourIssueResolution> resolvedBy{};
    };

    ColourIssue(QString colorId,
                ColourIssueType issue,
                LocalDateTime flaggedAt,
                std::optional<double> bagsShort = std::nullopt,
                std::optional<LocalDateTime> resolvedAt = std::nullopt,
                std::optional<ColourIssueResolution> resolvedBy = std::nullopt);

    const QString &colorId() const { return m_colorId; }

    ColourIssueType issue() const { return m_issue; }

    // How many bags are missing, for NotEnough.
    std::optional<double> bagsShort() const { return m_bagsShort; }

    const LocalDateTime &flaggedAt() const { return m_flaggedAt; }

    const std::optional<LocalDateTime> &resolvedAt() const { return m_resolvedAt; }

    std::optional<ColourIssueResolution> resolvedBy() const { return m_resolvedBy; }

    bool isOpen() const { return !m_resolvedAt.has_value(); }

    ColourIssue copyWith(const Changes &changes) const;
    bool operator==(const ColourIssue &) const = default;
    QString toString() const;

private:
    QString m_colorId;
    ColourIssueType m_issue;
    std::optional<double> m_bagsShort;
    LocalDateTime m_flaggedAt;
    std::optional<LocalDateTime> m_resolvedAt;
    std::optional<ColourIssueResolution> m_resolvedBy;
};

// Bags per colour id, kept in the order of entry (which the JSON form writes); two maps are
// equal when they hold the same entries in any order.
class BagsByColour
{
public:
    using Entry = std::pair<QString, double>;

    BagsByColour() = default;
    // A later entry for the same colour replaces the earlier one.
    BagsByColour(std::initializer_list<Entry> entries);

    const QList<Entry> &entries() const { return m_entries; }

    std::optional<double> value(QStringView colorId) const;

    bool contains(QStringView colorId) const { return value(colorId).has_value(); }

    qsizetype size() const { return m_entries.size(); }

    bool isEmpty() const { return m_entries.isEmpty(); }

    // Replaces the value in place when the colour is there, else appends it.
    void set(const QString &colorId, double bags);
    void remove(QStringView colorId);

    bool operator==(const BagsByColour &other) const;

private:
    QList<Entry> m_entries;
};

// The leftover drills recorded for a kit. Immutable value.
class ProjectLeftovers
{
public:
    struct Changes
    {
        std::optional<LocalDateTime> addedAt{};
        std::optional<DrillType> drillType{};
        std::optional<BagsByColour> bags{};
    };

    ProjectLeftovers(LocalDateTime addedAt, DrillType drillType, BagsByColour bags = {});

    const LocalDateTime &addedAt() const { return m_addedAt; }

    DrillType drillType() const { return m_drillType; }

    const BagsByColour &bags() const { return m_bags; }

    ProjectLeftovers copyWith(const Changes &changes) const;
    bool operator==(const ProjectLeftovers &) const = default;
    QString toString() const;

private:
    LocalDateTime m_addedAt;
    DrillType m_drillType;
    BagsByColour m_bags;
};

// The kit record (the code and the stored data call a kit a project). Immutable value; money
// amounts are in the kit's currency, absent meaning the account's default currency.
class Project
{
public:
    // copyWith's arguments, in field order. The OptionalChange fields can be cleared.
    struct Changes
    {
        OptionalChange<QString> documentID{};
        OptionalChange<QString> imageUrl{};
        OptionalChange<QString> projectName{};
        std::optional<bool> isWishList{};
        OptionalChange<PictureDimensions> dimensions{};
        OptionalChange<QString> obtainedFrom{};
        OptionalChange<QString> obtainedFromUrl{};
        OptionalChange<QString> artistName{};
        OptionalChange<double> cost{};
        OptionalChange<double> shippingCost{};
        OptionalChange<double> taxCost{};
        OptionalChange<double> numberOfColors{};
        OptionalChange<double> numberOfDrills{};
        std::optional<DrillType> drillType{};
        std::optional<FullOrPartialDrillType> fullOrPartialDrillType{};
        std::optional<ProjectStatusTypes> status{};
        OptionalChange<LocalDateTime> dateOrdered{};
        OptionalChange<LocalDateTime> dateReceived{};
        OptionalChange<LocalDateTime> dateStarted{};
        OptionalChange<LocalDateTime> dateFinished{};
        OptionalChange<LocalDateTime> dateAbandoned{};
        OptionalChange<double> priceSold{};
        OptionalChange<QString> notes{};
        std::optional<double> rating{};
        std::optional<QList<WorkLogRecord>> workLogRecords{};
        std::optional<QList<BagsRequiredRecord>> bagsRequired{};
        std::optional<QList<BagsLeftRecord>> bagsLeft{};
        std::optional<QList<ProgressImageRecord>> progressImages{};
        std::optional<QList<ColourIssue>> colourIssues{};
        OptionalChange<ProjectLeftovers> leftovers{};
        std::optional<QStringList> tags{};
        OptionalChange<QString> currency{};
    };

    // Every other field takes its default: absent, false, a rating of 0, empty lists.
    Project(DrillType drillType,
            FullOrPartialDrillType fullOrPartialDrillType,
            ProjectStatusTypes status);
    // The same with `fields` applied, as copyWith would.
    Project(DrillType drillType,
            FullOrPartialDrillType fullOrPartialDrillType,
            ProjectStatusTypes status,
            const Changes &fields);

    // The kit the editor starts from: the status given, Square, Full, not on the wishlist
    // (also for WishList; the editor sets the flag when it saves), nothing else set.
    static Project createEmptyProject(ProjectStatusTypes status);

    const std::optional<QString> &documentID() const { return m_d->documentID; }

    const std::optional<QString> &imageUrl() const { return m_d->imageUrl; }

    const std::optional<QString> &projectName() const { return m_d->projectName; }

    bool isWishList() const { return m_d->isWishList; }

    const std::optional<PictureDimensions> &dimensions() const { return m_d->dimensions; }

    const std::optional<QString> &obtainedFrom() const { return m_d->obtainedFrom; }

    const std::optional<QString> &obtainedFromUrl() const { return m_d->obtainedFromUrl; }

    const std::optional<QString> &artistName() const { return m_d->artistName; }

    std::optional<double> cost() const { return m_d->cost; }

    std::optional<double> shippingCost() const { return m_d->shippingCost; }

    std::optional<double> taxCost() const { return m_d->taxCost; }

    std::optional<double> numberOfColors() const { return m_d->numberOfColors; }

    std::optional<double> numberOfDrills() const { return m_d->numberOfDrills; }

    DrillType drillType() const { return m_d->drillType; }

    FullOrPartialDrillType fullOrPartialDrillType() const { return m_d->fullOrPartialDrillType; }

    ProjectStatusTypes status() const { return m_d->status; }

    const std::optional<LocalDateTime> &dateOrdered() const { return m_d->dateOrdered; }

    const std::optional<LocalDateTime> &dateReceived() const { return m_d->dateReceived; }

    const std::optional<LocalDateTime> &dateStarted() const { return m_d->dateStarted; }

    const std::optional<LocalDateTime> &dateFinished() const { return m_d->dateFinished; }

    const std::optional<LocalDateTime> &dateAbandoned() const { return m_d->dateAbandoned; }

    std::optional<double> priceSold() const { return m_d->priceSold; }

    const std::optional<QString> &notes() const { return m_d->notes; }

    // 0 means not rated.
    double rating() const { return m_d->rating; }

    bool isRated() const { return m_d->rating != 0; }

    const QList<WorkLogRecord> &workLogRecords() const { return m_d->workLogRecords; }

    // The work log as compact spans in log order, time worked not yet cut; made once with the
    // log, for walks over every session of many kits.
    const QList<WorkedSpan> &workedSpans() const { return m_d->workedSpans.spans; }

    const QList<BagsRequiredRecord> &bagsRequired() const { return m_d->bagsRequired; }

    // Never stored in the local database: a kit read from there has none.
    const QList<BagsLeftRecord> &bagsLeft() const { return m_d->bagsLeft; }

    const QList<ProgressImageRecord> &progressImages() const { return m_d->progressImages; }

    const QList<ColourIssue> &colourIssues() const { return m_d->colourIssues; }

    const std::optional<ProjectLeftovers> &leftovers() const { return m_d->leftovers; }

    // Ids of the user's tags, in the order the user put them on.
    const QStringList &tags() const { return m_d->tags; }

    // Three capital letters; absent follows the account's default currency.
    const std::optional<QString> &currency() const { return m_d->currency; }

    Project copyWith(const Changes &changes) const;

    // Cost, shipping and tax (absent counting 0), rounded to cents with halves away from
    // zero. Infinite or NaN amounts pass through unrounded.
    double totalCost() const;
    // The sum of every work interval's time worked, each cut to whole seconds first; time two
    // intervals share counts once.
    std::chrono::seconds totalDurationSpentOnProject() const;
    // The first open flag of the colour (exact id), if any.
    std::optional<ColourIssue> openIssueOf(QStringView colorId) const;
    // Whether saving `next` over this stored kit should offer to record its leftovers: the
    // kit's life ends with this save, it is not on the wishlist, it has colours and it has
    // no leftovers yet.
    bool offersLeftoversWhenSavedAs(const Project &next) const;

    Project(const Project &) = default;
    Project &operator=(const Project &) = default;
    ~Project() = default;

    bool operator==(const Project &other) const { return m_d == other.m_d || *m_d == *other.m_d; }

private:
    // Made from workLogRecords, so it takes no part in equality.
    struct DerivedSpans
    {
        QList<WorkedSpan> spans;

        bool operator==(const DerivedSpans &) const { return true; }
    };

    // Shared by every copy, so lists of kits copy a pointer per kit instead of some 30
    // fields. Never changed once a Project holds it; copies are not moved from, so a kit
    // always has its fields.
    struct Fields
    {
        std::optional<QString> documentID;
        std::optional<QString> imageUrl;
        std::optional<QString> projectName;
        bool isWishList = false;
        std::optional<PictureDimensions> dimensions;
        std::optional<QString> obtainedFrom;
        std::optional<QString> obtainedFromUrl;
        std::optional<QString> artistName;
        std::optional<double> cost;
        std::optional<double> shippingCost;
        std::optional<double> taxCost;
        std::optional<double> numberOfColors;
        std::optional<double> numberOfDrills;
        DrillType drillType = DrillType::Square;
        FullOrPartialDrillType fullOrPartialDrillType = FullOrPartialDrillType::Full;
        ProjectStatusTypes status = ProjectStatusTypes::NotReceived;
        std::optional<LocalDateTime> dateOrdered;
        std::optional<LocalDateTime> dateReceived;
        std::optional<LocalDateTime> dateStarted;
        std::optional<LocalDateTime> dateFinished;
        std::optional<LocalDateTime> dateAbandoned;
        std::optional<double> priceSold;
        std::optional<QString> notes;
        double rating = 0;
        QList<WorkLogRecord> workLogRecords;
        QList<BagsRequiredRecord> bagsRequired;
        QList<BagsLeftRecord> bagsLeft;
        QList<ProgressImageRecord> progressImages;
        QList<ColourIssue> colourIssues;
        std::optional<ProjectLeftovers> leftovers;
        QStringList tags;
        std::optional<QString> currency;
        DerivedSpans workedSpans;

        bool operator==(const Fields &) const = default;
    };

    explicit Project(std::shared_ptr<const Fields> fields)
        : m_d(std::move(fields))
    {}

    std::shared_ptr<const Fields> m_d;
};

// Equal records hash equal; the order of a kit's tags counts, the order of leftover bags not.
size_t qHash(const PictureDimensions &value, size_t seed = 0);
size_t qHash(const WorkLogRecord &value, size_t seed = 0);
size_t qHash(const BagsRequiredRecord &value, size_t seed = 0);
size_t qHash(const BagsLeftRecord &value, size_t seed = 0);
size_t qHash(const ProgressImageRecord &value, size_t seed = 0);
size_t qHash(const ColourIssue &value, size_t seed = 0);
size_t qHash(const BagsByColour &value, size_t seed = 0);
size_t qHash(const ProjectLeftovers &value, size_t seed = 0);
size_t qHash(const Project &project, size_t seed = 0);

} // namespace dazz
