/*
 * Declares the filter options of the kit lists: an option decides through isPass whether a project
 * stays in the list, names itself for the filter page and for a chip, and turns itself into JSON.
 * BaseFilterOption fixes that contract, and the final classes add the value to compare with where
 * there is one. fromJson picks the class by the classType text, so a new class needs its own Kind,
 * a toJson and a branch in fromJson to survive a round trip. Options travel as FilterOptionPtr:
 * copying a FilterOptionList copies pointers, and both lists see later changes to an option.
 */
#pragma once

#include <memory>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include <QList>
#include <QString>
#include <QStringList>

#include "models/date_time.h"
#include "models/labels/formatting_helpers.h"
#include "models/project_enums.h"

namespace dazz {

class AppLocalizations;
class Project;

// One of the person's tags as the lists show it.
struct TagLabel
{
    // Matches the ids a TagsFilterOption stores; that option keeps no labels, so a chip that names
    // tags has to find them through this pair.
    QString id;
    QString label;
};

// What a chip text may need beyond the texts: the person's tags in their order.
struct FilterTextContext
{
    // Held by reference, so a context must not outlive the AppLocalizations it was built with.
    const AppLocalizations &l10n;
    QList<TagLabel> personTags{};
};

// One option of the kit lists' filters. Options are plain mutable objects shared between a
// catalogue and the selections that hold them (the filter page sets bounds in place).
class BaseFilterOption
{
public:
    // One value for each concrete class below, returned by its kind(), so callers can switch on
    // the class without a dynamic cast. NumberRangeOption has no value because it stays abstract;
    // its three subclasses have their own.
    enum class Kind
    {
        Any,
        Status,
        DrillType,
        FullPartial,
        Rating,
        ObtainedFrom,
        ArtistName,
        Tags,
        Untagged,
        Dates,
        Size,
        Price,
        NumberOfDrills,
    };

    // The title may be none, and then getLocalizedTitle still has to produce a text. The count may
    // be left out at creation because numberOfResults stays writable.
    BaseFilterOption(QString optionId, std::optional<QString> title, int numberOfResults = 0);
    // Copying is forbidden: a copy made through the base would lose the derived part, and a copied
    // option would stop following bounds edited in the shared one.
    BaseFilterOption(const BaseFilterOption &) = delete;
    BaseFilterOption &operator=(const BaseFilterOption &) = delete;
    // Virtual because options are owned and passed as pointers to this base.
    virtual ~BaseFilterOption();

    virtual Kind kind() const = 0;
    virtual bool isPass(const Project &project) const = 0;
    // The title on the filter page; never none.
    virtual QString getLocalizedTitle(const AppLocalizations &l10n) const;
    // The text of an applied filter's chip; none when it has no chip.
    virtual std::optional<QString> getLocalizedTitleForChip(const FilterTextContext &context) const;
    // Only the forward declarations of the JSON library are included here, so code that calls this
    // or fromJson must include the full nlohmann header itself. The ordered type keeps the keys in
    // the order they were inserted.
    virtual nlohmann::ordered_json toJson() const = 0;
    // Any class by its "classType"; an unknown class reads as OptionAny.
    static std::shared_ptr<BaseFilterOption> fromJson(const nlohmann::ordered_json &json);

    int numberOfResults = 0;
    QString optionId;
    std::optional<QString> title;

protected:
    // Lets subclasses return a plain QString from an optional title: none becomes a null string,
    // which also counts as empty.
    QString titleOrEmpty() const { return title.value_or(QString()); }
};

using FilterOptionPtr = std::shared_ptr<BaseFilterOption>;
using FilterOptionList = QList<FilterOptionPtr>;

// The choice that filters nothing: isPass ignores its argument and accepts any project. It does
// not override the chip text, so the answer of BaseFilterOption applies.
class OptionAny final : public BaseFilterOption
{
public:
    OptionAny(QString optionId, QString title);

    Kind kind() const override { return Kind::Any; }

    bool isPass(const Project &) const override { return true; }

    QString getLocalizedTitle(const AppLocalizations &l10n) const override;
    nlohmann::ordered_json toJson() const override;
};

class ProjectStatusFilterOption final : public BaseFilterOption
{
public:
    // Takes no id or title, unlike RatingFilterOption; the base requires an id, so the constructor
    // has to supply one itself.
    explicit ProjectStatusFilterOption(ProjectStatusTypes status, int numberOfResults = 0);

    Kind kind() const override { return Kind::Status; }

    bool isPass(const Project &project) const override;
    QString getLocalizedTitle(const AppLocalizations &l10n) const override;
    std::optional<QString>
    getLocalizedTitleForChip(const FilterTextContext &context) const override;
    nlohmann::ordered_json toJson() const override;

    ProjectStatusTypes status;
};

// Compares by a single drill type, so accepting several types takes several options.
class DrillTypeFilterOption final : public BaseFilterOption
{
public:
    explicit DrillTypeFilterOption(DrillType drillType, int numberOfResults = 0);

    Kind kind() const override { return Kind::DrillType; }

    bool isPass(const Project &project) const override;
    QString getLocalizedTitle(const AppLocalizations &l10n) const override;
    std::optional<QString>
    getLocalizedTitleForChip(const FilterTextContext &context) const override;
    nlohmann::ordered_json toJson() const override;

    DrillType drillType;
};

// Covers one side of the full or partial choice; offering both sides takes two options.
class FullPartialFilterOption final : public BaseFilterOption
{
public:
    explicit FullPartialFilterOption(FullOrPartialDrillType fullOrPartial, int numberOfResults = 0);

    Kind kind() const override { return Kind::FullPartial; }

    bool isPass(const Project &project) const override;
    QString getLocalizedTitle(const AppLocalizations &l10n) const override;
    std::optional<QString>
    getLocalizedTitleForChip(const FilterTextContext &context) const override;
    nlohmann::ordered_json toJson() const override;

    FullOrPartialDrillType fullOrPartial;
};

class RatingFilterOption final : public BaseFilterOption
{
public:
    // The id is passed beside the number because a rating title can depend on the id alone:
    // ratingFilterTitle knows "without_rating", which no rating value expresses.
    RatingFilterOption(double rating, QString optionId, QString title, int numberOfResults = 0);

    Kind kind() const override { return Kind::Rating; }

    bool isPass(const Project &project) const override;
    QString getLocalizedTitle(const AppLocalizations &l10n) const override;
    std::optional<QString>
    getLocalizedTitleForChip(const FilterTextContext &context) const override;
    nlohmann::ordered_json toJson() const override;

    double rating;
};

// Carries a list of sources in one option, where the status and drill type options carry one value
// each. The page title is not overridden, so it comes from BaseFilterOption.
class ObtainedFromOption final : public BaseFilterOption
{
public:
    explicit ObtainedFromOption(QStringList obtainSources);

    Kind kind() const override { return Kind::ObtainedFrom; }

    bool isPass(const Project &project) const override;
    std::optional<QString>
    getLocalizedTitleForChip(const FilterTextContext &context) const override;
    nlohmann::ordered_json toJson() const override;

    QStringList obtainSources;
};

// Built like ObtainedFromOption, with artist names as the list and the page title left to the base
// class.
class ArtistNameOption final : public BaseFilterOption
{
public:
    explicit ArtistNameOption(QStringList artistNames);

    Kind kind() const override { return Kind::ArtistName; }

    bool isPass(const Project &project) const override;
    std::optional<QString>
    getLocalizedTitleForChip(const FilterTextContext &context) const override;
    nlohmann::ordered_json toJson() const override;

    QStringList artistNames;
};

// Stores tag ids, not labels; the labels reach the chip text only through
// FilterTextContext::personTags.
class TagsFilterOption final : public BaseFilterOption
{
public:
    explicit TagsFilterOption(QStringList tagIds);

    Kind kind() const override { return Kind::Tags; }

    bool isPass(const Project &project) const override;
    std::optional<QString>
    getLocalizedTitleForChip(const FilterTextContext &context) const override;
    nlohmann::ordered_json toJson() const override;

    QStringList tagIds;
};

// Has no value of its own, so any two instances filter alike. It is a separate class and Kind, not
// a TagsFilterOption with an empty list.
class UntaggedOption final : public BaseFilterOption
{
public:
    UntaggedOption();

    Kind kind() const override { return Kind::Untagged; }

    bool isPass(const Project &project) const override;
    std::optional<QString>
    getLocalizedTitleForChip(const FilterTextContext &context) const override;
    nlohmann::ordered_json toJson() const override;
};

// Selects which of a kit's dates a DatesFilterOption is about.
enum class DatesFilterOptionType
{
    DatesFilerOptionOrdered,
    DatesFilerOptionReceived,
    DatesFilerOptionStarted,
    DatesFilerOptionFinished,
};

// Converts the enum to text and back. Since fromString falls back to ordered, a caller cannot tell
// an unknown name from a real ordered one by the result.
struct DatesFilterOptionTypeBuilder
{
    static QString rawStringValue(DatesFilterOptionType value);
    // Falls back to DatesFilerOptionOrdered, logging the error.
    static DatesFilterOptionType fromString(const QString &name);
};

// Keeps its own min, max and editable instead of deriving from NumberRangeOption, whose bounds are
// doubles and not LocalDateTime.
class DatesFilterOption final : public BaseFilterOption
{
public:
    // With only type, id and title given, the option has no bounds and is not editable.
    DatesFilterOption(DatesFilterOptionType dateFilterType,
                      QString optionId,
                      QString title,
                      std::optional<LocalDateTime> min = std::nullopt,
                      std::optional<LocalDateTime> max = std::nullopt,
                      bool editable = false);

    Kind kind() const override { return Kind::Dates; }

    bool isPass(const Project &project) const override;
    QString getLocalizedTitle(const AppLocalizations &l10n) const override;
    std::optional<QString>
    getLocalizedTitleForChip(const FilterTextContext &context) const override;
    nlohmann::ordered_json toJson() const override;

    DatesFilterOptionType dateFilterType;
    std::optional<LocalDateTime> min;
    std::optional<LocalDateTime> max;
    bool editable = false;
};

// A range over a kit number; a missing bound is open, both bounds inclusive.
class NumberRangeOption : public BaseFilterOption
{
public:
    NumberRangeOption(QString optionId,
                      std::optional<QString> title,
                      std::optional<double> min,
                      std::optional<double> max,
                      bool editable);

    // True for a ready-made range: it has a title and its bounds are not for editing. An editable
    // range gives false even with a title, and so does a fixed one without a title.
    bool isFixedRange() const { return !editable && title.has_value(); }

    // Tests presence, not value: a min of 0 with no max still counts as having bounds.
    bool hasBounds() const { return min.has_value() || max.has_value(); }

    std::optional<double> min;
    std::optional<double> max;
    bool editable = false;

protected:
    // Shared test for the subclasses' isPass. With min 10 and max 20, both 10 and 20 are inside;
    // the value is optional because a kit may lack the number.
    bool inRange(const std::optional<double> &value) const;
    // Shared JSON for the subclasses; the caller passes the class name because this base cannot
    // know which subclass is being written.
    nlohmann::ordered_json rangeJson(const char *classType) const;
};

// Adds the measure unit, without which the bounds have no meaning: 30 to 40 is a different range
// in another unit.
class SizeFilterOption final : public NumberRangeOption
{
public:
    SizeFilterOption(SizeMeasureUnit measureUnit,
                     QString optionId,
                     std::optional<QString> title,
                     std::optional<double> min,
                     std::optional<double> max,
                     bool editable);

    Kind kind() const override { return Kind::Size; }

    bool isPass(const Project &project) const override;
    QString getLocalizedTitle(const AppLocalizations &l10n) const override;
    std::optional<QString>
    getLocalizedTitleForChip(const FilterTextContext &context) const override;
    nlohmann::ordered_json toJson() const override;

    SizeMeasureUnit measureUnit;
};

// Adds no state to the range, and the constructor is inherited with its five arguments. No
// currency is stored, so a title with a symbol must get it from elsewhere.
class PriceFilterOption final : public NumberRangeOption
{
public:
    using NumberRangeOption::NumberRangeOption;

    Kind kind() const override { return Kind::Price; }

    bool isPass(const Project &project) const override;
    QString getLocalizedTitle(const AppLocalizations &l10n) const override;
    std::optional<QString>
    getLocalizedTitleForChip(const FilterTextContext &context) const override;
    nlohmann::ordered_json toJson() const override;
};

// Also only a range with the inherited constructor. The bounds are doubles although drills are
// counted in whole numbers; numberOfDrillsFilterTitle cuts them for display.
class NumberOfDrillsFilterOption final : public NumberRangeOption
{
public:
    using NumberRangeOption::NumberRangeOption;

    Kind kind() const override { return Kind::NumberOfDrills; }

    bool isPass(const Project &project) const override;
    QString getLocalizedTitle(const AppLocalizations &l10n) const override;
    std::optional<QString>
    getLocalizedTitleForChip(const FilterTextContext &context) const override;
    nlohmann::ordered_json toJson() const override;
};

// Fixed English title of a status option ("Received, Not Started").
QString statusFilterTitle(ProjectStatusTypes status);

} // namespace dazz
