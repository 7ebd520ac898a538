#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include <QList>
#include <QString>

namespace dazz {

// One colour: of a catalogue, a custom colour, a kit's legend or the export. A value type.
struct ColorCodeItem
{
    QString colorId; // the key everywhere; custom colours' ids contain "custom_"
    std::optional<QString> colorCode;
    std::optional<QString> colorName;
    std::optional<std::uint32_t>
        color; // ARGB, alpha in the top byte; none when the shade is unknown

    friend bool operator==(const ColorCodeItem &, const ColorCodeItem &) = default;
};

// JSON form {"colorId", "colorCode", "colorName", "color"}; reading throws nlohmann's errors
// when a key holds the wrong type.
void to_json(nlohmann::ordered_json &json, const ColorCodeItem &item);
void from_json(const nlohmann::ordered_json &json, ColorCodeItem &item);

// The text under `key`; none when it is missing or null; throws nlohmann's type_error for
// another type. Shared by the JSON readers of colour records.
std::optional<QString> readOptionalText(const nlohmann::ordered_json &json, const char *key);

// A named list of colours in table order.
struct ColorsCatalogue
{
    QString name;
    QList<ColorCodeItem> colors;

    friend bool operator==(const ColorsCatalogue &, const ColorsCatalogue &) = default;
};

// True for the ids of the user's own colours.
bool isColorIdForCustomColor(const QString &colorId);

// "#RRGGBB" (any one leading character) as an opaque ARGB value; none for "N/A" and, with an
// error logged, for text that is no hexadecimal number.
std::optional<std::uint32_t> hexToColor(const QString &text);

} // namespace dazz
