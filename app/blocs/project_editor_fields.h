#pragma once

#include <array>
#include <optional>

#include <QString>

namespace dazz {

class Project;

// The kit editor's free-text fields, in the order every walk over them takes.
enum class ProjectTextField
{
    ProjectName,
    Width,
    Height,
    NumberOfColors,
    NumberOfDrills,
    ArtistName,
    ObtainedFrom,
    ObtainedFromUrl,
    Cost,
    ShippingCost,
    TaxCost,
    SoldPrice,
    Notes,
};

inline constexpr std::size_t kProjectTextFieldCount = 13;

inline constexpr std::array<ProjectTextField, kProjectTextFieldCount> kProjectTextFields{
    ProjectTextField::ProjectName,
    ProjectTextField::Width,
    ProjectTextField::Height,
    ProjectTextField::NumberOfColors,
    ProjectTextField::NumberOfDrills,
    ProjectTextField::ArtistName,
    ProjectTextField::ObtainedFrom,
    ProjectTextField::ObtainedFromUrl,
    ProjectTextField::Cost,
    ProjectTextField::ShippingCost,
    ProjectTextField::TaxCost,
    ProjectTextField::SoldPrice,
    ProjectTextField::Notes,
};

// "ProjectTextField.width"
QString toString(ProjectTextField field);

enum class ProjectFieldError
{
    Required,
    InvalidNumber,
    InvalidUrl,
};

// "ProjectFieldError.invalidNumber"
QString toString(ProjectFieldError error);

// The shortest text that reads back as the same number, always with a fraction: 40 gives
// "40.0", 12.5 gives "12.5". Empty for none.
QString projectNumberText(std::optional<double> value);

// The text a field starts with for the kit.
QString initialFieldText(const Project &project, ProjectTextField field);

// The field's number as the editor reads it: drills accept thousands separators, the other
// number fields a decimal comma. None for an empty or unreadable text and for text fields.
std::optional<double> parseFieldNumber(ProjectTextField field, const QString &text);

// Blanks pass as a name; a shop link is checked trimmed.
std::optional<ProjectFieldError> validateProjectField(ProjectTextField field, const QString &text);

// Cost, shipping and tax texts added, an unreadable text counting 0, rounded to cents.
double totalCostOfTexts(const QString &cost, const QString &shipping, const QString &tax);

} // namespace dazz
