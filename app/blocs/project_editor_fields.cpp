/*
 * Converts the kit editor's texts to numbers and back, and judges whether a text may be saved.
 * Stored values become starting texts through initialFieldText. What is typed goes through
 * parseFieldNumber, which the validation, the cost total and the building of the kit share, so a
 * number that validates is the number that gets saved. Nothing is kept between calls except
 * constant tables and patterns, so the functions can be called in any order.
 */
#include "blocs/project_editor_fields.h"

#include <charconv>
#include <cmath>

#include <QRegularExpression>

#include "models/labels/formatting_helpers.h"
#include "models/project.h"
#include "models/rounding.h"

using namespace Qt::StringLiterals;

namespace dazz {

// The enum value is the index, so the names must stand in the enum's order. A name left out at the
// end would still compile and give an empty string, because std::array fills the rest with
// defaults.
QString toString(ProjectTextField field)
{
    static const std::array<QString, kProjectTextFieldCount> names{
        u"projectName"_s,
        u"width"_s,
        u"height"_s,
        u"numberOfColors"_s,
        u"numberOfDrills"_s,
        u"artistName"_s,
        u"obtainedFrom"_s,
        u"obtainedFromUrl"_s,
        u"cost"_s,
        u"shippingCost"_s,
        u"taxCost"_s,
        u"soldPrice"_s,
        u"notes"_s,
    };
    return u"ProjectTextField."_s + names[static_cast<std::size_t>(field)];
}

QString toString(ProjectFieldError error)
{
    switch (error) {
    case ProjectFieldError::Required:
        return u"ProjectFieldError.required"_s;
    case ProjectFieldError::InvalidNumber:
        return u"ProjectFieldError.invalidNumber"_s;
    case ProjectFieldError::InvalidUrl:
        return u"ProjectFieldError.invalidUrl"_s;
    }
    return {};
}

// The largest double has 309 digits before the point, so 400 characters hold any fixed notation.
// 1000000 is written as "1000000", has no point and becomes "1000000.0".
QString projectNumberText(std::optional<double> value)
{
    if (!value)
        return {};
    // fixed notation, shortest digits that read back as the same double (no exponent)
    std::array<char, 400> buffer{};
    const auto [end, ec] = std::to_chars(
        buffer.data(), buffer.data() + buffer.size(), *value, std::chars_format::fixed);
    if (ec != std::errc())
        return QString::number(*value);
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    // Infinity and NaN come out as words, which must not get a fraction.
    if (std::isfinite(*value) && !text.contains(u'.'))
        text += u".0"_s;
    return text;
}

// An absent name, size or amount becomes an empty text, which validateProjectField accepts for all
// fields but the name.
QString initialFieldText(const Project &project, ProjectTextField field)
{
    const auto dimension = [&](bool width) -> std::optional<double> {
        if (!project.dimensions())
            return std::nullopt;
        return width ? project.dimensions()->width() : project.dimensions()->height();
    };
    switch (field) {
    case ProjectTextField::ProjectName:
        return project.projectName().value_or(QString());
    case ProjectTextField::Width:
        return projectNumberText(dimension(true));
    case ProjectTextField::Height:
        return projectNumberText(dimension(false));
    case ProjectTextField::NumberOfColors:
        return removeDecimalZeroFormat(project.numberOfColors());
    case ProjectTextField::NumberOfDrills:
        return removeDecimalZeroFormat(project.numberOfDrills());
    case ProjectTextField::ArtistName:
        return project.artistName().value_or(QString());
    case ProjectTextField::ObtainedFrom:
        return project.obtainedFrom().value_or(QString());
    case ProjectTextField::ObtainedFromUrl:
        return project.obtainedFromUrl().value_or(QString());
    case ProjectTextField::Cost:
        return projectNumberText(project.cost());
    case ProjectTextField::ShippingCost:
        return projectNumberText(project.shippingCost());
    case ProjectTextField::TaxCost:
        return projectNumberText(project.taxCost());
    case ProjectTextField::SoldPrice:
        return projectNumberText(project.priceSold());
    case ProjectTextField::Notes:
        return project.notes().value_or(QString());
    }
    return {};
}

namespace {

// A new number field has to be added here, or its text is never parsed. It also needs a case in
// boundsOf unless the default limit suits it.
bool isNumberField(ProjectTextField field)
{
    switch (field) {
    case ProjectTextField::Width:
    case ProjectTextField::Height:
    case ProjectTextField::NumberOfColors:
    case ProjectTextField::NumberOfDrills:
    case ProjectTextField::Cost:
    case ProjectTextField::ShippingCost:
    case ProjectTextField::TaxCost:
    case ProjectTextField::SoldPrice:
        return true;
    default:
        return false;
    }
}

// What a kit can plausibly hold. Anything beyond is a typo (an extra zero, "1e9") that would
// otherwise flow into totals, pace and estimates.
struct FieldBounds
{
    // Refuses fractions, as for colour and drill counts.
    bool wholeNumber = false;
    bool zeroAllowed = true;
    double max = 0;
};

// The limits are inclusive: a width of 1000 passes and 1000.5 does not. The money fields share the
// default, where zero is allowed, so a free kit can have a cost of 0.
FieldBounds boundsOf(ProjectTextField field)
{
    switch (field) {
    case ProjectTextField::Width:
    case ProjectTextField::Height:
        return {.zeroAllowed = false, .max = 1000};
    case ProjectTextField::NumberOfColors:
        return {.wholeNumber = true, .max = 1000};
    case ProjectTextField::NumberOfDrills:
        return {.wholeNumber = true, .max = 10'000'000};
    default:
        return {.max = 1'000'000};
    }
}

} // namespace

// First the characters are checked against a pattern, then the text is converted, then the value
// is held against the field's bounds. A failure at any step gives none, without telling which step
// it was.
std::optional<double> parseFieldNumber(ProjectTextField field, const QString &text)
{
    // Emptiness is tested before trimming. Two blanks get past this line, match no pattern and end
    // as none, so validateProjectField reports InvalidNumber for them, whereas an empty text is
    // accepted.
    if (!isNumberField(field) || text.isEmpty())
        return std::nullopt;
    const QString trimmed = text.trimmed();
    const FieldBounds bounds = boundsOf(field);
    // digits and a decimal point or comma (or the drill count's group separators); no sign and
    // no exponent, so "-25" and "1e9" read as no number
    static const QRegularExpression decimal(u"^(\\d+[.,]?\\d*|[.,]\\d+)$"_s);
    // Checks just which characters occur, such as in "12 000"; making sense of the grouping is
    // left to drillCountParser.
    static const QRegularExpression drillCount(u"^[\\d,. '\u00A0\u202F\u2019]+$"_s);
    std::optional<double> value;
    if (field == ProjectTextField::NumberOfDrills) {
        if (drillCount.match(trimmed).hasMatch())
            value = drillCountParser(trimmed);
    } else if (decimal.match(trimmed).hasMatch())
        value = doubleParser(trimmed);
    if (!value || !std::isfinite(*value) || *value < 0 || *value > bounds.max)
        return std::nullopt;
    // "0" is refused as a width but accepted as a cost.
    if (*value == 0 && !bounds.zeroAllowed)
        return std::nullopt;
    // 24.5 colours truncate to 24, which differs, so the text is refused.
    if (bounds.wholeNumber && *value != std::trunc(*value))
        return std::nullopt;
    return value;
}

// Apart from the name, an empty text is valid, since those fields are optional. Number fields are
// judged by parseFieldNumber itself, so their bounds apply here too.
std::optional<ProjectFieldError> validateProjectField(ProjectTextField field, const QString &text)
{
    if (field == ProjectTextField::ProjectName)
        return text.isEmpty() ? std::optional(ProjectFieldError::Required) : std::nullopt;
    if (text.isEmpty())
        return std::nullopt;
    if (isNumberField(field))
        return parseFieldNumber(field, text) ? std::nullopt
                                             : std::optional(ProjectFieldError::InvalidNumber);
    if (field == ProjectTextField::ObtainedFromUrl) {
        const QString trimmed = text.trimmed();
        // A link of blanks passes, in step with buildProject, which trims it and stores none.
        if (!trimmed.isEmpty() && !validateUrl(trimmed))
            return ProjectFieldError::InvalidUrl;
    }
    return std::nullopt;
}

// Each amount is parsed under its own field's bounds, so one beyond the limit counts 0 as well.
// "20", "5,50" and an empty tax give 20 + 5.5 + 0 = 25.5.
double totalCostOfTexts(const QString &cost, const QString &shipping, const QString &tax)
{
    const auto amount = [](ProjectTextField field, const QString &text) {
        return parseFieldNumber(field, text).value_or(0);
    };
    return truncatedDouble(amount(ProjectTextField::Cost, cost)
                               + amount(ProjectTextField::ShippingCost, shipping)
                               + amount(ProjectTextField::TaxCost, tax),
                           2);
}

} // namespace dazz
