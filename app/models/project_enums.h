#pragma once

#include <optional>

#include <QString>
#include <QStringView>

namespace dazz {

// The enumerations of the kit record. Each value is stored by its name (rawStringValue), in
// the JSON form, the local database and saved filter selections; the declaration order is
// the ordinal order that localised titles are looked up by.

enum class ProjectStatusTypes
{
    WishList,
    NotReceived,
    ReceivedNotStarted,
    Started,
    OnHold,
    CompletedKept,
    CompletedSold,
    CompletedGifted,
    Abandoned,
};

enum class DrillType
{
    Round,
    Square,
    Special,
    CrystalRound,
    CrystalSquare,
    CrystalSpecial,
};

enum class FullOrPartialDrillType
{
    Full,
    Partial,
};

enum class SizeMeasureUnit
{
    Inch,
    Cm,
};

enum class ColourIssueType
{
    Missing,
    NotEnough,
};

enum class ColourIssueResolution
{
    Spares,
    Manual,
};

// Stored names: "wishList", "CrystalRound", "inch", "notEnough", …
QString rawStringValue(ProjectStatusTypes value);
QString rawStringValue(DrillType value);
QString rawStringValue(FullOrPartialDrillType value);
QString rawStringValue(SizeMeasureUnit value);
QString rawStringValue(ColourIssueType value);
QString rawStringValue(ColourIssueResolution value);

// Text form for logs: the enumeration's name, a dot and the stored name ("DrillType.Round").
QString enumText(ProjectStatusTypes value);
QString enumText(DrillType value);
QString enumText(FullOrPartialDrillType value);
QString enumText(SizeMeasureUnit value);
QString enumText(ColourIssueType value);
QString enumText(ColourIssueResolution value);

// Strict lookup by exact stored name (case matters, no trimming); nothing when none matches.
template <typename E>
std::optional<E> enumFromName(QStringView name);

// All stored names of an enumeration in declaration order, joined by ", " (for errors).
template <typename E>
QString enumNames();

// The lenient lookups: an unknown name is logged at error level and gives the fallback.
struct ProjectStatusTypeBuilder
{
    static QString rawStringValue(ProjectStatusTypes value) { return dazz::rawStringValue(value); }

    // Falls back to NotReceived.
    static ProjectStatusTypes fromString(QStringView name);
    // CompletedKept, CompletedSold, CompletedGifted and Abandoned end a kit's life.
    static bool isEnded(ProjectStatusTypes value);
};

struct DrillTypeBuilder
{
    static QString rawStringValue(DrillType value) { return dazz::rawStringValue(value); }

    // Falls back to Square.
    static DrillType fromString(QStringView name);
    // The fixed English title ("Crystal Round"); localised titles live with the texts.
    static QString readableString(DrillType value);
};

struct FullOrPartialDrillTypeBuilder
{
    static QString rawStringValue(FullOrPartialDrillType value)
    {
        return dazz::rawStringValue(value);
    }

    // Falls back to Full.
    static FullOrPartialDrillType fromString(QStringView name);
};

struct SizeMeasureBuilder
{
    static QString rawStringValue(SizeMeasureUnit value) { return dazz::rawStringValue(value); }

    // Falls back to Inch.
    static SizeMeasureUnit fromString(QStringView name);
};

} // namespace dazz
