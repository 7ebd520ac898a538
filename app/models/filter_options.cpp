/*
 * Implements the project filters: an option tests a project in isPass, gives a localized title and
 * a short chip text, and writes itself to JSON. BaseFilterOption::fromJson reads that JSON back
 * and picks the subclass by its classType string, so the names and keys in the toJson methods and
 * in fromJson have to change together. Titles come from a localized lookup by option id, enum
 * value or bounds, or from the title fixed at construction. The size, price and drill-count
 * filters share their bounds and JSON layout through NumberRangeOption. A required key that is
 * missing or has the wrong type makes nlohmann throw out of fromJson.
 */
#include "models/filter_options.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include <QDateTime>

#include "l10n/app_localizations.h"
#include "models/currency.h"
#include "models/labels/filter_localizations.h"
#include "models/labels/formatting_helpers.h"
#include "models/labels/status_localizations.h"
#include "models/project.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace dazz {

namespace {

// nlohmann keeps strings as UTF-8 while QString holds UTF-16, so text is converted here on the way
// out and by fromStdString on the way back.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

// For required texts: at() throws when the key is missing, and get throws when the value is not a
// string, so null is refused too.
QString text(const ordered_json &json, const char *key)
{
    return QString::fromStdString(json.at(key).get<std::string>());
}

// For a title that may be unset: a missing key and a null both give nullopt, while a value of
// another type still throws.
std::optional<QString> optionText(const ordered_json &json, const char *key)
{
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// An unset value becomes an explicit null, not a left-out key, since the readers of the bounds use
// at() and would throw on a missing key. Both arms are ordered_json so that nullptr turns into a
// JSON null and is not converted to the type of the other arm.
ordered_json optionalJson(const std::optional<QString> &value)
{
    return value ? ordered_json(utf8(*value)) : ordered_json(nullptr);
}

ordered_json optionalJson(const std::optional<double> &value)
{
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

// Dates travel as microseconds since the epoch, so a copy keeps the exact instant.
ordered_json optionalJson(const std::optional<LocalDateTime> &value)
{
    return value ? ordered_json(value->microsecondsSinceEpoch()) : ordered_json(nullptr);
}

// The key has to exist, but its value may be null, which stands for an open bound. A JSON integer
// is accepted as well: 30 is read as 30.0.
std::optional<double> optionNumber(const ordered_json &json, const char *key)
{
    const auto &value = json.at(key);
    if (value.is_null())
        return std::nullopt;
    return value.get<double>();
}

// Reads the microsecond count that optionalJson writes. A count outside the range of LocalDateTime
// throws DateRangeError and does not become an open bound.
std::optional<LocalDateTime> optionalDate(const ordered_json &json, const char *key)
{
    const auto &value = json.at(key);
    if (value.is_null())
        return std::nullopt;
    return LocalDateTime::fromMicrosecondsSinceEpoch(value.get<std::int64_t>());
}

ordered_json textList(const QStringList &list)
{
    // Starting from array() writes an empty list as [], where a default-constructed value would be
    // written as null.
    auto out = ordered_json::array();
    for (const auto &item : list)
        out.push_back(utf8(item));
    return out;
}

// Keeps the stored order. A missing key or an item that is not a string throws, so the caller gets
// the whole list or none of it.
QStringList textList(const ordered_json &json, const char *key)
{
    QStringList out;
    for (const auto &item : json.at(key))
        out.append(QString::fromStdString(item.get<std::string>()));
    return out;
}

int results(const ordered_json &json)
{
    return json.at("numberOfResults").get<int>();
}

// For texts that take an int. The fraction is cut towards zero: 12.9 gives 12 and -12.9 gives -12.
int whole(double value)
{
    if (std::isnan(value))
        return 0;
    // The clamp has to come before the cast, because casting a double beyond the int range is
    // undefined behaviour; 3e9 and infinity both end up as 2147483647. NaN would pass through the
    // clamp unchanged, hence the test above.
    return static_cast<int>(std::trunc(std::clamp<double>(value, -2147483648.0, 2147483647.0)));
}

// The unit as titles and chips show it. The JSON uses rawStringValue instead, the form
// SizeMeasureBuilder reads back.
QString unitName(SizeMeasureUnit unit)
{
    return unit == SizeMeasureUnit::Cm ? u"cm"_s : u"inch"_s;
}

} // namespace

// Whole numbers get no decimals, others are rounded to one: 30.0 gives "30", 2.54 gives "2.5" and
// 99.96 gives "100.0". The 'f' format keeps large numbers out of exponent notation, so a million
// is "1000000".
QString formattedDouble(double value)
{
    if (std::isfinite(value) && value == std::trunc(value))
        return QString::number(value, 'f', 0);
    return QString::number(value, 'f', 1);
}

// The English title an option stores and writes to JSON. The text on screen is looked up by the
// status value in getLocalizedTitle.
QString statusFilterTitle(ProjectStatusTypes status)
{
    switch (status) {
    case ProjectStatusTypes::WishList:
        return u"Wish List"_s;
    case ProjectStatusTypes::NotReceived:
        return u"Not Received"_s;
    case ProjectStatusTypes::ReceivedNotStarted:
        return u"Received, Not Started"_s;
    case ProjectStatusTypes::Started:
        return u"Started"_s;
    case ProjectStatusTypes::OnHold:
        return u"On Hold"_s;
    case ProjectStatusTypes::CompletedKept:
        return u"Completed - Kept"_s;
    case ProjectStatusTypes::CompletedSold:
        return u"Completed - Sold"_s;
    case ProjectStatusTypes::CompletedGifted:
        return u"Completed - Gifted"_s;
    case ProjectStatusTypes::Abandoned:
        return u"Abandoned"_s;
    }
    // Reached only by a value that matches no case above. Without a default label the compiler can
    // warn when a new status has no title.
    return {};
}

// --- base ---

BaseFilterOption::BaseFilterOption(QString id, std::optional<QString> fixedTitle, int results)
    : numberOfResults(results)
    , optionId(std::move(id))
    , title(std::move(fixedTitle))
{}

BaseFilterOption::~BaseFilterOption() = default;

// For options without a lookup of their own: the stored title is given back and the localizations
// are ignored.
QString BaseFilterOption::getLocalizedTitle(const AppLocalizations &) const
{
    return titleOrEmpty();
}

std::optional<QString> BaseFilterOption::getLocalizedTitleForChip(const FilterTextContext &) const
{
    // A set optional holding an empty string, which a caller can tell apart from the nullopt that
    // the number ranges return when they have no bounds to show.
    return QString();
}

std::shared_ptr<BaseFilterOption> BaseFilterOption::fromJson(const ordered_json &json)
{
    const auto classType = json.at("classType").get<std::string>();
    // Status, drill type and coverage are rebuilt from their enum value alone. The constructor
    // derives the id and title again, so the stored copies of those two are not read.
    if (classType == "ProjectStatusFilterOption")
        return std::make_shared<ProjectStatusFilterOption>(
            ProjectStatusTypeBuilder::fromString(text(json, "status")), results(json));
    if (classType == "DrillTypeFilterOption")
        return std::make_shared<DrillTypeFilterOption>(
            DrillTypeBuilder::fromString(text(json, "drillType")), results(json));
    if (classType == "FullPartialFilterOption")
        return std::make_shared<FullPartialFilterOption>(
            FullOrPartialDrillTypeBuilder::fromString(text(json, "fullOrPartial")), results(json));
    // A rating needs its id and title from the JSON, because its constructor cannot derive them
    // from the number.
    if (classType == "RatingFilterOption")
        return std::make_shared<RatingFilterOption>(json.at("rating").get<double>(),
                                                    text(json, "optionId"),
                                                    text(json, "title"),
                                                    results(json));
    // The list options and the untagged option have a fixed id set by their constructors, so only
    // the list itself, if there is one, is stored.
    if (classType == "ObtainedFromOption")
        return std::make_shared<ObtainedFromOption>(textList(json, "obtainSources"));
    if (classType == "ArtistNameOption")
        return std::make_shared<ArtistNameOption>(textList(json, "artistNames"));
    if (classType == "TagsFilterOption")
        return std::make_shared<TagsFilterOption>(textList(json, "tagIds"));
    if (classType == "UntaggedOption")
        return std::make_shared<UntaggedOption>();
    // The title of a date filter must be a string, while the number ranges below read theirs with
    // optionText and accept null. Both bounds must be present as keys here, even when they are
    // null.
    if (classType == "DatesFilterOption")
        return std::make_shared<DatesFilterOption>(
            DatesFilterOptionTypeBuilder::fromString(text(json, "dateFilterType")),
            text(json, "optionId"),
            text(json, "title"),
            optionalDate(json, "min"),
            optionalDate(json, "max"),
            json.at("editable").get<bool>());
    if (classType == "SizeFilterOption")
        return std::make_shared<SizeFilterOption>(
            SizeMeasureBuilder::fromString(text(json, "measureUnit")),
            text(json, "optionId"),
            optionText(json, "title"),
            optionNumber(json, "min"),
            optionNumber(json, "max"),
            json.at("editable").get<bool>());
    if (classType == "PriceFilterOption")
        return std::make_shared<PriceFilterOption>(text(json, "optionId"),
                                                   optionText(json, "title"),
                                                   optionNumber(json, "min"),
                                                   optionNumber(json, "max"),
                                                   json.at("editable").get<bool>());
    if (classType == "NumberOfDrillsFilterOption")
        return std::make_shared<NumberOfDrillsFilterOption>(text(json, "optionId"),
                                                            optionText(json, "title"),
                                                            optionNumber(json, "min"),
                                                            optionNumber(json, "max"),
                                                            json.at("editable").get<bool>());
    // A classType that matched nothing above ends up here too, and throws if it lacks optionId or
    // title. A new option class therefore needs its own branch, or its JSON comes back as
    // OptionAny.
    return std::make_shared<OptionAny>(text(json, "optionId"), text(json, "title"));
}

// --- any ---

OptionAny::OptionAny(QString id, QString fixedTitle)
    : BaseFilterOption(std::move(id), std::move(fixedTitle))
{}

// The id is the lookup key. When anyTitle gives nothing for it, the title stored in the option is
// shown.
QString OptionAny::getLocalizedTitle(const AppLocalizations &l10n) const
{
    return FilterLocalizations::anyTitle(l10n, optionId).value_or(titleOrEmpty());
}

ordered_json OptionAny::toJson() const
{
    // nlohmann builds an object from a list of pairs that each start with a string, which is how
    // the toJson methods here get their keys. The order of the pairs is kept by ordered_json.
    return {
        {"classType", "OptionAny"}, {"optionId", utf8(optionId)}, {"title", utf8(titleOrEmpty())}};
}

// --- status, drill type, coverage, rating ---

ProjectStatusFilterOption::ProjectStatusFilterOption(ProjectStatusTypes value, int results)
    : BaseFilterOption(rawStringValue(value), statusFilterTitle(value), results)
    , status(value)
{}

bool ProjectStatusFilterOption::isPass(const Project &project) const
{
    return project.status() == status;
}

QString ProjectStatusFilterOption::getLocalizedTitle(const AppLocalizations &l10n) const
{
    return LocalizedProjectStatus::localizedTitle(status, l10n);
}

std::optional<QString>
ProjectStatusFilterOption::getLocalizedTitleForChip(const FilterTextContext &context) const
{
    // The status name is localized first and then handed to a second localized text that phrases
    // the chip.
    return context.l10n.filterChipStatus(getLocalizedTitle(context.l10n));
}

// Only status and numberOfResults are needed to restore the option; optionId and title follow from
// the status in the constructor.
ordered_json ProjectStatusFilterOption::toJson() const
{
    return {{"classType", "ProjectStatusFilterOption"},
            {"optionId", utf8(optionId)},
            {"title", utf8(titleOrEmpty())},
            {"numberOfResults", numberOfResults},
            {"status", utf8(rawStringValue(status))}};
}

// The raw name serves as both id and stored title. What the user reads comes from drillTypeTitle,
// which goes by the enum value.
DrillTypeFilterOption::DrillTypeFilterOption(DrillType value, int results)
    : BaseFilterOption(rawStringValue(value), rawStringValue(value), results)
    , drillType(value)
{}

bool DrillTypeFilterOption::isPass(const Project &project) const
{
    return project.drillType() == drillType;
}

QString DrillTypeFilterOption::getLocalizedTitle(const AppLocalizations &l10n) const
{
    return FilterLocalizations::drillTypeTitle(l10n, drillType);
}

std::optional<QString>
DrillTypeFilterOption::getLocalizedTitleForChip(const FilterTextContext &context) const
{
    return context.l10n.filterChipDrillType(getLocalizedTitle(context.l10n));
}

ordered_json DrillTypeFilterOption::toJson() const
{
    return {{"classType", "DrillTypeFilterOption"},
            {"optionId", utf8(optionId)},
            {"title", utf8(titleOrEmpty())},
            {"numberOfResults", numberOfResults},
            {"drillType", utf8(rawStringValue(drillType))}};
}

// Built like the drill type option: the raw name is id and title, and the display text is looked
// up by the enum value.
FullPartialFilterOption::FullPartialFilterOption(FullOrPartialDrillType value, int results)
    : BaseFilterOption(rawStringValue(value), rawStringValue(value), results)
    , fullOrPartial(value)
{}

bool FullPartialFilterOption::isPass(const Project &project) const
{
    return project.fullOrPartialDrillType() == fullOrPartial;
}

QString FullPartialFilterOption::getLocalizedTitle(const AppLocalizations &l10n) const
{
    return FilterLocalizations::coverageTitle(l10n, fullOrPartial);
}

std::optional<QString>
FullPartialFilterOption::getLocalizedTitleForChip(const FilterTextContext &context) const
{
    return context.l10n.filterChipCoverage(getLocalizedTitle(context.l10n));
}

ordered_json FullPartialFilterOption::toJson() const
{
    return {{"classType", "FullPartialFilterOption"},
            {"optionId", utf8(optionId)},
            {"title", utf8(titleOrEmpty())},
            {"numberOfResults", numberOfResults},
            {"fullOrPartial", utf8(rawStringValue(fullOrPartial))}};
}

// The id is more than an identifier here, since getLocalizedTitle looks the text up by it. An id
// that is unknown there falls back to the fixed title.
RatingFilterOption::RatingFilterOption(double value, QString id, QString fixedTitle, int results)
    : BaseFilterOption(std::move(id), std::move(fixedTitle), results)
    , rating(value)
{}

bool RatingFilterOption::isPass(const Project &project) const
{
    // An exact match, not a minimum: a project rated 4.5 does not pass the filter for 4.
    return project.rating() == rating;
}

QString RatingFilterOption::getLocalizedTitle(const AppLocalizations &l10n) const
{
    return FilterLocalizations::ratingFilterTitle(l10n, optionId).value_or(titleOrEmpty());
}

std::optional<QString>
RatingFilterOption::getLocalizedTitleForChip(const FilterTextContext &context) const
{
    return context.l10n.filterChipRating(getLocalizedTitle(context.l10n));
}

ordered_json RatingFilterOption::toJson() const
{
    return {{"classType", "RatingFilterOption"},
            {"rating", rating},
            {"optionId", utf8(optionId)},
            {"title", utf8(titleOrEmpty())},
            {"numberOfResults", numberOfResults}};
}

// --- shop, artist, tags ---

ObtainedFromOption::ObtainedFromOption(QStringList sources)
    : BaseFilterOption(u"filter_obtained_from"_s, std::nullopt)
    , obtainSources(std::move(sources))
{}

// A project without a source fails, and the test comes first because the value is dereferenced
// after it. The comparison is exact and case-sensitive, and an empty list lets no project through.
bool ObtainedFromOption::isPass(const Project &project) const
{
    return project.obtainedFrom() && obtainSources.contains(*project.obtainedFrom());
}

std::optional<QString>
ObtainedFromOption::getLocalizedTitleForChip(const FilterTextContext &context) const
{
    // One source is shown by name, two or more as a count. value(0) gives an empty string for an
    // empty list, where indexing would be out of range.
    const auto shown = obtainSources.size() < 2
                           ? obtainSources.value(0)
                           : context.l10n.filterChipSourcesCount(int(obtainSources.size()));
    return context.l10n.filterChipObtainedFrom(shown);
}

ordered_json ObtainedFromOption::toJson() const
{
    return {{"classType", "ObtainedFromOption"}, {"obtainSources", textList(obtainSources)}};
}

ArtistNameOption::ArtistNameOption(QStringList names)
    : BaseFilterOption(u"filter_artist_name"_s, std::nullopt)
    , artistNames(std::move(names))
{}

// Follows the same rules as the source filter: no artist means no match, and the name must equal a
// listed one exactly, including case.
bool ArtistNameOption::isPass(const Project &project) const
{
    return project.artistName() && artistNames.contains(*project.artistName());
}

std::optional<QString>
ArtistNameOption::getLocalizedTitleForChip(const FilterTextContext &context) const
{
    // With a single artist the chip names them; from two on it shows only how many are selected.
    const auto shown = artistNames.size() < 2
                           ? artistNames.value(0)
                           : context.l10n.filterChipArtistsCount(int(artistNames.size()));
    return context.l10n.filterChipArtist(shown);
}

ordered_json ArtistNameOption::toJson() const
{
    return {{"classType", "ArtistNameOption"}, {"artistNames", textList(artistNames)}};
}

TagsFilterOption::TagsFilterOption(QStringList ids)
    : BaseFilterOption(u"filter_tags"_s, std::nullopt)
    , tagIds(std::move(ids))
{}

// One shared tag is enough; the project need not carry all the selected ones. With no tags on
// either side the result is false, so projects without tags are found through UntaggedOption.
bool TagsFilterOption::isPass(const Project &project) const
{
    for (const auto &tag : project.tags()) {
        if (tagIds.contains(tag))
            return true;
    }
    return false;
}

std::optional<QString>
TagsFilterOption::getLocalizedTitleForChip(const FilterTextContext &context) const
{
    QStringList labels;
    // Walking personTags and not tagIds puts the labels in the order of personTags, and drops
    // selected ids that have no entry there.
    for (const auto &tag : context.personTags) {
        if (tagIds.contains(tag.id))
            labels.append(tag.label);
    }
    // At most two labels are spelled out and the rest are counted: five matching tags A to E give
    // "A, B +3". mid() copes with shorter lists, so none or one needs no special case.
    auto shown = labels.mid(0, 2).join(u", "_s);
    if (labels.size() > 2)
        shown += u" +"_s + QString::number(labels.size() - 2);
    return context.l10n.tagsFilterChip(shown);
}

// Stores ids and no labels, so a chip built later shows whatever label personTags then holds for
// the id.
ordered_json TagsFilterOption::toJson() const
{
    return {{"classType", "TagsFilterOption"}, {"tagIds", textList(tagIds)}};
}

UntaggedOption::UntaggedOption()
    : BaseFilterOption(u"filter_untagged"_s, std::nullopt)
{}

bool UntaggedOption::isPass(const Project &project) const
{
    return project.tags().isEmpty();
}

std::optional<QString>
UntaggedOption::getLocalizedTitleForChip(const FilterTextContext &context) const
{
    return context.l10n.tagsFilterNoTags();
}

ordered_json UntaggedOption::toJson() const
{
    // The doubled braces make an object with one entry. A single pair of braces would produce an
    // array of two strings, and fromJson could not look up classType in it.
    return {{"classType", "UntaggedOption"}};
}

// --- dates ---

QString DatesFilterOptionTypeBuilder::rawStringValue(DatesFilterOptionType value)
{
    // These exact spellings are what toJson writes and fromString compares with. Changing one
    // makes JSON that holds the old name fall back to the ordered date.
    switch (value) {
    case DatesFilterOptionType::DatesFilerOptionOrdered:
        return u"DatesFilerOptionOrdered"_s;
    case DatesFilterOptionType::DatesFilerOptionReceived:
        return u"DatesFilerOptionReceived"_s;
    case DatesFilterOptionType::DatesFilerOptionStarted:
        return u"DatesFilerOptionStarted"_s;
    case DatesFilterOptionType::DatesFilerOptionFinished:
        return u"DatesFilerOptionFinished"_s;
    }
    return {};
}

// Compares against rawStringValue, so the names are spelled in one place only. A new enumerator
// has to be added to this list as well as to the switch, or its name will not be recognized.
DatesFilterOptionType DatesFilterOptionTypeBuilder::fromString(const QString &name)
{
    for (const auto value : {DatesFilterOptionType::DatesFilerOptionOrdered,
                             DatesFilterOptionType::DatesFilerOptionReceived,
                             DatesFilterOptionType::DatesFilerOptionStarted,
                             DatesFilterOptionType::DatesFilerOptionFinished}) {
        if (rawStringValue(value) == name)
            return value;
    }
    // An unknown name is logged and treated as the ordered date; it does not stop the option from
    // being read.
    logger().error(u"Unknown date filter type: "_s + name);
    return DatesFilterOptionType::DatesFilerOptionOrdered;
}

DatesFilterOption::DatesFilterOption(DatesFilterOptionType type,
                                     QString id,
                                     QString fixedTitle,
                                     std::optional<LocalDateTime> from,
                                     std::optional<LocalDateTime> to,
                                     bool isEditable)
    : BaseFilterOption(std::move(id), std::move(fixedTitle))
    , dateFilterType(type)
    , min(std::move(from))
    , max(std::move(to))
    , editable(isEditable)
{}

// Both bounds are inclusive and compare instants, not calendar days, so a max at midnight leaves
// out the later hours of that day.
bool DatesFilterOption::isPass(const Project &project) const
{
    // Without the explicit reference return type the lambda would return a copy of the optional.
    const auto &date = [&]() -> const std::optional<LocalDateTime> & {
        switch (dateFilterType) {
        case DatesFilterOptionType::DatesFilerOptionReceived:
            return project.dateReceived();
        case DatesFilterOptionType::DatesFilerOptionStarted:
            return project.dateStarted();
        case DatesFilterOptionType::DatesFilerOptionFinished:
            return project.dateFinished();
        // Leaves the switch for the return below it, so the lambda gives back a value on every
        // path.
        case DatesFilterOptionType::DatesFilerOptionOrdered:
            break;
        }
        return project.dateOrdered();
    }();
    // A project lacking the chosen date fails even when neither bound is set.
    if (!date)
        return false;
    if (min && *date < *min)
        return false;
    return !(max && *date > *max);
}

QString DatesFilterOption::getLocalizedTitle(const AppLocalizations &l10n) const
{
    return FilterLocalizations::dateFilterTitle(l10n, optionId).value_or(titleOrEmpty());
}

std::optional<QString>
DatesFilterOption::getLocalizedTitleForChip(const FilterTextContext &context) const
{
    const auto &l10n = context.l10n;
    auto chip = getLocalizedTitle(l10n);
    // Both bounds have to be tested first, as the single-bound branches would otherwise show only
    // half of the range. With no bounds the chip is the title alone.
    if (min && max)
        chip += u": "_s + formatLongDate(l10n, *min) + u" - "_s + formatLongDate(l10n, *max);
    else if (max)
        chip += u": "_s + l10n.before().toLower() + u' ' + formatLongDate(l10n, *max);
    else if (min)
        chip += u": "_s + l10n.after().toLower() + u' ' + formatLongDate(l10n, *min);
    return chip;
}

ordered_json DatesFilterOption::toJson() const
{
    return {{"classType", "DatesFilterOption"},
            {"dateFilterType", utf8(DatesFilterOptionTypeBuilder::rawStringValue(dateFilterType))},
            {"title", utf8(titleOrEmpty())},
            {"optionId", utf8(optionId)},
            {"min", optionalJson(min)},
            {"max", optionalJson(max)},
            {"editable", editable}};
}

// --- number ranges ---

NumberRangeOption::NumberRangeOption(QString id,
                                     std::optional<QString> fixedTitle,
                                     std::optional<double> from,
                                     std::optional<double> to,
                                     bool isEditable)
    : BaseFilterOption(std::move(id), std::move(fixedTitle))
    , min(from)
    , max(to)
    , editable(isEditable)
{}

// An absent value fails even without bounds. Both ends are inclusive: with 10 to 20 set, 10 and 20
// pass and 20.5 does not.
bool NumberRangeOption::inRange(const std::optional<double> &value) const
{
    if (!value)
        return false;
    if (min && *value < *min)
        return false;
    return !(max && *value > *max);
}

// Shared by the three number filters, which differ in the classType they pass in. An unset title
// is written as null and read back as unset by optionText.
ordered_json NumberRangeOption::rangeJson(const char *classType) const
{
    return {{"classType", classType},
            {"title", optionalJson(title)},
            {"optionId", utf8(optionId)},
            {"min", optionalJson(min)},
            {"max", optionalJson(max)},
            {"editable", editable}};
}

SizeFilterOption::SizeFilterOption(SizeMeasureUnit unit,
                                   QString id,
                                   std::optional<QString> fixedTitle,
                                   std::optional<double> from,
                                   std::optional<double> to,
                                   bool isEditable)
    : NumberRangeOption(std::move(id), std::move(fixedTitle), from, to, isEditable)
    , measureUnit(unit)
{}

// Both dimensions must be known. The bounds are in the unit of the filter and are converted to the
// unit of the project, which leaves the measured sides untouched.
bool SizeFilterOption::isPass(const Project &project) const
{
    const auto &dimensions = project.dimensions();
    if (!dimensions || !dimensions->width() || !dimensions->height())
        return false;
    // The lists use 2.5 cm to the inch, and 0.4 back.
    double factor = 1;
    // A different unit leaves two cases. For a project in cm the filter is in inches, so a min of
    // 12 becomes 12 * 2.5 = 30 cm; for a project in inches a max of 30 cm becomes 30 * 0.4 = 12
    // inches.
    if (measureUnit != dimensions->measureUnit())
        factor = dimensions->measureUnit() == SizeMeasureUnit::Cm ? 2.5 : 0.4;
    const double width = *dimensions->width();
    const double height = *dimensions->height();
    // One side reaching min is enough, and so is one side staying within max: with a max of 30 in
    // the same unit, a 25 by 40 project passes.
    if (min && !(width >= *min * factor || height >= *min * factor))
        return false;
    return !(max && !(width <= *max * factor || height <= *max * factor));
}

QString SizeFilterOption::getLocalizedTitle(const AppLocalizations &l10n) const
{
    if (!isFixedRange())
        return titleOrEmpty();
    // The upper bound is passed before the lower one, here and in the price and drill-count
    // titles. Both are optional doubles, so the compiler would not notice a swap.
    return FilterLocalizations::sizeFilterTitle(l10n, max, min, unitName(measureUnit));
}

std::optional<QString>
SizeFilterOption::getLocalizedTitleForChip(const FilterTextContext &context) const
{
    const auto &l10n = context.l10n;
    const QString prefix = l10n.size() + u": "_s;
    // A fixed range reuses its localized title; the branches below word a range from its bounds.
    if (isFixedRange())
        return QString(prefix + getLocalizedTitle(l10n));
    const auto unit = unitName(measureUnit);
    if (min && max)
        return QString(prefix + formattedDouble(*min) + u" - "_s + formattedDouble(*max) + u' '
                       + unit);
    // The single-bound texts take a whole number, so a min of 12.7 is shown as 12 while isPass
    // still compares with 12.7.
    if (min)
        return QString(prefix + l10n.filterSizeMoreThan(whole(*min), unit));
    if (max)
        return QString(prefix + l10n.filterSizeLessThan(whole(*max), unit));
    // Neither a fixed range nor a bound, so there is nothing to show.
    return std::nullopt;
}

ordered_json SizeFilterOption::toJson() const
{
    auto json = rangeJson("SizeFilterOption");
    // The bounds mean nothing without their unit, so it is added to the shared fields; fromJson
    // requires it.
    json["measureUnit"] = utf8(rawStringValue(measureUnit));
    return json;
}

bool PriceFilterOption::isPass(const Project &project) const
{
    // The cost is compared as a plain number, without any currency conversion. A project without a
    // cost fails.
    return inRange(project.cost());
}

QString PriceFilterOption::getLocalizedTitle(const AppLocalizations &l10n) const
{
    if (!isFixedRange())
        return titleOrEmpty();
    // The symbol is looked up whenever the text is built and is not part of the JSON, so the
    // stored bounds carry no currency.
    return FilterLocalizations::priceFilterTitle(l10n, defaultCurrency().symbol(), max, min);
}

std::optional<QString>
PriceFilterOption::getLocalizedTitleForChip(const FilterTextContext &context) const
{
    const auto &l10n = context.l10n;
    const QString prefix = l10n.price() + u": "_s;
    if (isFixedRange())
        return QString(prefix + getLocalizedTitle(l10n));
    const auto symbol = defaultCurrency().symbol();
    // The symbol is repeated before each amount, so with "$" as the symbol, 10 to 25.5 reads "$10
    // - $25.5" after the prefix.
    if (min && max)
        return QString(prefix + symbol + formattedDouble(*min) + u" - "_s + symbol
                       + formattedDouble(*max));
    if (min)
        return QString(prefix + l10n.filterPriceMoreThan(symbol, whole(*min)));
    if (max)
        return QString(prefix + l10n.filterPriceLessThan(symbol, whole(*max)));
    return std::nullopt;
}

ordered_json PriceFilterOption::toJson() const
{
    return rangeJson("PriceFilterOption");
}

bool NumberOfDrillsFilterOption::isPass(const Project &project) const
{
    // Uses the shared inclusive test, so a project whose drill count is unknown does not pass.
    return inRange(project.numberOfDrills());
}

QString NumberOfDrillsFilterOption::getLocalizedTitle(const AppLocalizations &l10n) const
{
    if (!isFixedRange())
        return titleOrEmpty();
    return FilterLocalizations::numberOfDrillsFilterTitle(l10n, max, min);
}

std::optional<QString>
NumberOfDrillsFilterOption::getLocalizedTitleForChip(const FilterTextContext &context) const
{
    const auto &l10n = context.l10n;
    // Unlike the size and price chips there is no prefix to join on: filterChipNumberOfDrills
    // wraps the range text in each branch.
    if (isFixedRange())
        return l10n.filterChipNumberOfDrills(getLocalizedTitle(l10n));
    if (min && max)
        return l10n.filterChipNumberOfDrills(
            QString(formattedDouble(*min) + u" - "_s + formattedDouble(*max)));
    // The inner call words the bound and the outer one makes the chip of it. The number goes in as
    // text from formattedDouble, so it is not limited to the int range.
    if (min)
        return l10n.filterChipNumberOfDrills(
            l10n.filterNumberOfDrillsMoreThan(formattedDouble(*min)));
    if (max)
        return l10n.filterChipNumberOfDrills(
            l10n.filterNumberOfDrillsLessThan(formattedDouble(*max)));
    return std::nullopt;
}

ordered_json NumberOfDrillsFilterOption::toJson() const
{
    return rangeJson("NumberOfDrillsFilterOption");
}

} // namespace dazz
