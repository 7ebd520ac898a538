#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QHashFunctions>
#include <QMap>
#include <QPainterPath>
#include <QString>

namespace dazz {

// The legend symbol of one colour of one kit: characters, a drawing in the outline syntax
// (see kitSymbolPath) or a small picture, and the colour's number in the printed legend.
struct KitSymbol
{
    std::optional<qint64> number;
    std::optional<QString> character;
    std::optional<QString> outline;
    std::optional<QByteArray> picture; // an encoded image

    // Draws nothing: no characters, outline or picture.
    bool isBlank() const { return !character && !outline && !picture; }

    // "KitSymbol(3, A)", "KitSymbol(null, drawing)", … for log lines.
    QString toString() const;

    friend bool operator==(const KitSymbol &, const KitSymbol &) = default;
};

size_t qHash(const KitSymbol &symbol, size_t seed = 0) noexcept;

// Keyed by colour id.
using KitSymbols = QMap<QString, KitSymbol>;

// JSON form: "number", "char", "outline", "picture" (Base64), each only when set. Reading
// throws nlohmann's errors for a wrong type and for a picture that is not Base64.
void to_json(nlohmann::ordered_json &json, const KitSymbol &symbol);
void from_json(const nlohmann::ordered_json &json, KitSymbol &symbol);

// The outline as a path in a square of side `side`: commands M, L, Q, C and Z with
// coordinates in hundredths of the side from the top-left corner, filled even-odd. None
// when the outline is invalid (a number without a command, numbers left over).
std::optional<QPainterPath> kitSymbolPath(const QString &outline, qreal side);

// The ARGB colour a symbol is drawn in on a swatch of `color`: dark on light colours and on
// an unknown one, white on dark ones.
std::uint32_t kitSymbolInk(std::optional<std::uint32_t> color);

} // namespace dazz
