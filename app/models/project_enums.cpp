/*
 * Turns the kit enumerations into their stored names and back. Each enumeration has a table of
 * names in declaration order, so an enumerator's ordinal is its index: nameOf reads the table at
 * that index, and enumFromName scans the table and casts the position back. The builder structs'
 * fromString functions go through lenientFromString, which adds a log line and a fallback to
 * enumFromName, while a caller that must reject unknown names uses enumFromName itself. The macro
 * near the end creates the public overloads and template instances for each enumeration.
 */
#include "models/project_enums.h"

#include <array>
#include <utility>

#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// Left undefined on purpose of the lookups below: using them with an enumeration that has no
// specialisation stops the build.
template <typename E>
struct EnumTable;

template <>
struct EnumTable<ProjectStatusTypes>
{
    static constexpr char16_t kName[] = u"ProjectStatusTypes";
    // Indexed by the enumerator's ordinal: Started is 3 and gives "started". Entries must keep the
    // order of the enum declaration, and respelling one makes values stored under the old name
    // unknown.
    static constexpr std::array kNames = {
        u"wishList",
        u"notReceived",
        u"receivedNotStarted",
        u"started",
        u"onHold",
        u"completedKept",
        u"completedSold",
        u"completedGifted",
        u"abandoned",
    };
};

template <>
struct EnumTable<DrillType>
{
    static constexpr char16_t kName[] = u"DrillType";
    static constexpr std::array kNames = {
        u"Round",
        u"Square",
        u"Special",
        u"CrystalRound",
        u"CrystalSquare",
        u"CrystalSpecial",
    };
};

template <>
struct EnumTable<FullOrPartialDrillType>
{
    static constexpr char16_t kName[] = u"FullOrPartialDrillType";
    static constexpr std::array kNames = {u"Full", u"Partial"};
};

template <>
struct EnumTable<SizeMeasureUnit>
{
    static constexpr char16_t kName[] = u"SizeMeasureUnit";
    static constexpr std::array kNames = {u"inch", u"cm"};
};

template <>
struct EnumTable<ColourIssueType>
{
    static constexpr char16_t kName[] = u"ColourIssueType";
    static constexpr std::array kNames = {u"missing", u"notEnough"};
};

template <>
struct EnumTable<ColourIssueResolution>
{
    static constexpr char16_t kName[] = u"ColourIssueResolution";
    static constexpr std::array kNames = {u"spares", u"manual"};
};

template <typename E>
QString nameOf(E value)
{
    // A negative value turns into a huge unsigned index, so the single upper-bound check covers
    // both ends. Q_ASSERT is normally compiled out of release builds.
    const auto index = static_cast<std::size_t>(value);
    Q_ASSERT(index < EnumTable<E>::kNames.size());
    return QString::fromUtf16(EnumTable<E>::kNames[index]);
}

template <typename E>
QString textOf(E value)
{
    return QString::fromUtf16(EnumTable<E>::kName) + u'.' + nameOf(value);
}

template <typename E>
E lenientFromString(QStringView name, E fallback)
{
    if (const auto found = enumFromName<E>(name))
        return *found;
    logger().error(u"%1.fromString: no value named \"%2\", using %3"_s.arg(
        QString::fromUtf16(EnumTable<E>::kName), name.toString(), textOf(fallback)));
    return fallback;
}

} // namespace

template <typename E>
std::optional<E> enumFromName(QStringView name)
{
    // The position found is the enumerator: "CrystalRound" matches at index 3, which casts to
    // DrillType::CrystalRound. This holds only while table and declaration agree in order.
    const auto &names = EnumTable<E>::kNames;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == QStringView(names[i]))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template <typename E>
QString enumNames()
{
    QString joined;
    for (const char16_t *name : EnumTable<E>::kNames) {
        // The text is empty only before the first name, so no separator leads or trails the list.
        if (!joined.isEmpty())
            joined += u", "_s;
        joined += QString::fromUtf16(name);
    }
    return joined;
}

// The two templates are defined in this source file, so other files can link to them only through
// these explicit instantiations. A new enumeration needs a table above, a line below and its
// overloads declared in the header.
#define DAZZ_ENUM_OPERATIONS(E)                                                                    \
    template std::optional<E> enumFromName<E>(QStringView);                                        \
    template QString enumNames<E>();                                                               \
    QString rawStringValue(E value)                                                                \
    {                                                                                              \
        return nameOf(value);                                                                      \
    }                                                                                              \
    QString enumText(E value)                                                                      \
    {                                                                                              \
        return textOf(value);                                                                      \
    }

DAZZ_ENUM_OPERATIONS(ProjectStatusTypes)
DAZZ_ENUM_OPERATIONS(DrillType)
DAZZ_ENUM_OPERATIONS(FullOrPartialDrillType)
DAZZ_ENUM_OPERATIONS(SizeMeasureUnit)
DAZZ_ENUM_OPERATIONS(ColourIssueType)
DAZZ_ENUM_OPERATIONS(ColourIssueResolution)

#undef DAZZ_ENUM_OPERATIONS

ProjectStatusTypes ProjectStatusTypeBuilder::fromString(QStringView name)
{
    return lenientFromString(name, ProjectStatusTypes::NotReceived);
}

bool ProjectStatusTypeBuilder::isEnded(ProjectStatusTypes value)
{
    // There is no default case, so a compiler that checks enum switches can point out a new status
    // that has not been sorted into either group. The return after the switch serves values
    // outside the enumerators.
    switch (value) {
    case ProjectStatusTypes::CompletedKept:
    case ProjectStatusTypes::CompletedSold:
    case ProjectStatusTypes::CompletedGifted:
    case ProjectStatusTypes::Abandoned:
        return true;
    case ProjectStatusTypes::WishList:
    case ProjectStatusTypes::NotReceived:
    case ProjectStatusTypes::ReceivedNotStarted:
    case ProjectStatusTypes::Started:
    case ProjectStatusTypes::OnHold:
        return false;
    }
    return false;
}

DrillType DrillTypeBuilder::fromString(QStringView name)
{
    return lenientFromString(name, DrillType::Square);
}

QString DrillTypeBuilder::readableString(DrillType value)
{
    // These titles differ from the stored names only by the space in the crystal types, and must
    // not be fed to fromString, which would not find "Crystal Round" and would give Square.
    switch (value) {
    case DrillType::Round:
        return u"Round"_s;
    case DrillType::Square:
        return u"Square"_s;
    case DrillType::Special:
        return u"Special"_s;
    case DrillType::CrystalRound:
        return u"Crystal Round"_s;
    case DrillType::CrystalSquare:
        return u"Crystal Square"_s;
    case DrillType::CrystalSpecial:
        return u"Crystal Special"_s;
    }
    return QString();
}

FullOrPartialDrillType FullOrPartialDrillTypeBuilder::fromString(QStringView name)
{
    return lenientFromString(name, FullOrPartialDrillType::Full);
}

SizeMeasureUnit SizeMeasureBuilder::fromString(QStringView name)
{
    // Inch answers an unknown name; a unit that is absent altogether is Cm in PictureDimensions
    // and in the JSON reader.
    return lenientFromString(name, SizeMeasureUnit::Inch);
}

} // namespace dazz
