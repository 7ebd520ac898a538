/*
 * Handles legend symbols: their log text, hash and JSON form, the conversion of an outline string
 * into a painter path, and the ink colour for a swatch. The outline parser collects numbers until
 * the current command has enough of them, then draws one segment. Invalid outlines give no path,
 * whereas invalid JSON throws.
 */
#include "services/kit_symbols.h"

#include <vector>

#include <nlohmann/json.hpp>

#include <QRegularExpression>

#include "models/color_code_item.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::uint32_t kDarkInk = 0xFF1C1C1C;
constexpr std::uint32_t kLightInk = 0xFFFFFFFF;

} // namespace

QString KitSymbol::toString() const
{
    // If several forms are set, the text names the first of character, outline and picture.
    const QString shown = character ? *character
                          : outline ? u"drawing"_s
                          : picture ? u"picture"_s
                                    : u"blank"_s;
    return u"KitSymbol(%1, %2)"_s.arg(number ? QString::number(*number) : u"null"_s, shown);
}

size_t qHash(const KitSymbol &symbol, size_t seed) noexcept
{
    // The has_value() flags go into the hash so that an unset field and one set to 0 or to empty
    // text, which are unequal, normally hash differently.
    return qHashMulti(seed,
                      symbol.number.value_or(0),
                      symbol.number.has_value(),
                      symbol.character.value_or(QString()),
                      symbol.character.has_value(),
                      symbol.outline.value_or(QString()),
                      symbol.outline.has_value(),
                      symbol.picture.value_or(QByteArray()),
                      symbol.picture.has_value());
}

void to_json(Json &json, const KitSymbol &symbol)
{
    // Starts from an empty object, so a symbol with no fields is written as {} and not as null,
    // which from_json() would reject.
    json = Json::object();
    if (symbol.number)
        json["number"] = *symbol.number;
    if (symbol.character)
        json["char"] = symbol.character->toStdString();
    if (symbol.outline)
        json["outline"] = symbol.outline->toStdString();
    if (symbol.picture)
        json["picture"] = symbol.picture->toBase64().toStdString();
}

void from_json(const Json &json, KitSymbol &symbol)
{
    if (!json.is_object())
        throw Json::type_error::create(302, "a symbol must be an object", &json);
    // Fields are read into a local symbol and moved out at the end, so a throw halfway leaves the
    // caller's symbol as it was.
    KitSymbol read;
    if (const auto number = json.find("number"); number != json.end() && !number->is_null()) {
        if (!number->is_number_integer())
            throw Json::type_error::create(302, "\"number\" must be an integer or null", &*number);
        read.number = number->get<qint64>();
    }
    read.character = readOptionalText(json, "char");
    read.outline = readOptionalText(json, "outline");
    if (const auto picture = json.find("picture"); picture != json.end() && picture->is_string()) {
        // Without the abort option Qt skips characters that are not Base64 and returns damaged
        // bytes instead of an error.
        const auto decoded =
            QByteArray::fromBase64Encoding(QByteArray::fromStdString(picture->get<std::string>()),
                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw Json::other_error::create(501, "\"picture\" is not Base64 text", &*picture);
        read.picture = *decoded;
    }
    symbol = std::move(read);
}

std::optional<QPainterPath> kitSymbolPath(const QString &outline, qreal side)
{
    // Only the five upper-case commands and decimal numbers are tokens; spaces, commas and other
    // characters between them are passed over. A minus sign starts a new number, so "10-5" gives
    // 10 and -5.
    static const QRegularExpression token(u"[MLQCZ]|-?\\d*\\.?\\d+"_s);
    // Coordinates run from 0 to 100: with a side of 50 the scale is 0.5, and a coordinate of 40
    // lands at 20.
    const qreal scale = side / 100;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    QChar command;
    std::vector<qreal> pending;
    const auto point = [&](std::size_t at) {
        return QPointF(pending[at] * scale, pending[at + 1] * scale);
    };
    for (auto it = token.globalMatch(outline); it.hasNext();) {
        const QString text = it.next().captured();
        const QChar first = text.front();
        // The upper-case test keeps one-digit numbers such as "5" out of the command branch.
        if (text.size() == 1 && first.isUpper()) {
            // The previous command still waits for numbers, as in "M 10 L", so the outline is
            // invalid.
            if (!pending.empty())
                return std::nullopt;
            if (first == u'Z')
                path.closeSubpath();
            command = first;
            continue;
        }
        // A number needs a command that takes coordinates; one at the very start or straight after
        // Z has none.
        if (command.isNull() || command == u'Z')
            return std::nullopt;
        pending.push_back(text.toDouble());
        const std::size_t count = pending.size();
        // M and L need one point, Q two and C three, the last being the end point. Any other count
        // goes on collecting.
        if (command == u'M' && count == 2)
            path.moveTo(point(0));
        else if (command == u'L' && count == 2)
            path.lineTo(point(0));
        else if (command == u'Q' && count == 4)
            path.quadTo(point(0), point(2));
        else if (command == u'C' && count == 6)
            path.cubicTo(point(0), point(2), point(4));
        else
            continue;
        pending.clear(); // the command stays current: further numbers repeat it
    }
    // The outline ended in the middle of a segment, for example "L 10" with no second coordinate.
    if (!pending.empty())
        return std::nullopt;
    return path;
}

std::uint32_t kitSymbolInk(std::optional<std::uint32_t> color)
{
    if (!color)
        return kDarkInk;
    // The top byte, alpha, is ignored. Grey 0xFF8C8C8C (140 in each channel) sums to exactly
    // 140000 and gets light ink; 0xFF8D8D8D sums to 141000 and gets dark ink.
    const std::uint32_t red = (*color >> 16) & 0xFF;
    const std::uint32_t green = (*color >> 8) & 0xFF;
    const std::uint32_t blue = *color & 0xFF;
    // 0.299 R + 0.587 G + 0.114 B > 140, in thousandths so that exactly 140 stays white
    return 299 * red + 587 * green + 114 * blue > 140'000 ? kDarkInk : kLightInk;
}

} // namespace dazz
