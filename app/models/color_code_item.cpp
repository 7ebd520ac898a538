/*
 * Converts colour records to and from JSON and turns texts such as "#1E90FF" into ARGB numbers.
 * Writing puts out all four keys, with null for an absent value; reading treats null and a missing
 * key alike for the three optional ones, while "colorId" must be there. A record is read into a
 * local first and moved to the caller's item last, so an exception leaves that item as it was.
 */
#include "models/color_code_item.h"

#include <nlohmann/json.hpp>

#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using Json = nlohmann::ordered_json;

Json optionalText(const std::optional<QString> &text)
{
    return text ? Json(text->toStdString()) : Json(nullptr);
}

} // namespace

std::optional<QString> readOptionalText(const nlohmann::ordered_json &json, const char *key)
{
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

void to_json(Json &json, const ColorCodeItem &item)
{
    json = Json::object();
    json["colorId"] = item.colorId.toStdString();
    json["colorCode"] = optionalText(item.colorCode);
    json["colorName"] = optionalText(item.colorName);
    json["color"] = item.color ? Json(*item.color) : Json(nullptr);
}

void from_json(const Json &json, ColorCodeItem &item)
{
    ColorCodeItem read;
    read.colorId = QString::fromStdString(json.at("colorId").get<std::string>());
    read.colorCode = readOptionalText(json, "colorCode");
    read.colorName = readOptionalText(json, "colorName");
    if (const auto color = json.find("color"); color != json.end() && !color->is_null()) {
        // The library's own conversion would take 1.5 and cut it to 1 without an error, so the
        // type is tested first.
        if (!color->is_number_integer())
            throw Json::type_error::create(302, "\"color\" must be an integer or null", &*color);
        // the stored integer is the ARGB value as it is, alpha included
        read.color = static_cast<std::uint32_t>(color->get<std::int64_t>());
    }
    item = std::move(read);
}

bool isColorIdForCustomColor(const QString &colorId)
{
    return colorId.contains(u"custom_"_s);
}

std::optional<std::uint32_t> hexToColor(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == u"N/A"_s)
        return std::nullopt;
    // The first character is dropped unseen; an empty text stays empty and fails the test below.
    const QString digits = trimmed.mid(1);
    const bool allHex = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f');
    });
    if (!allHex) {
        logger().error(u"Cannot read the colour \"%1\": not a hexadecimal number"_s.arg(text));
        return std::nullopt;
    }
    // the lowest 32 bits of 0xFF000000 + v depend on the lowest 32 bits of v alone: its last
    // eight digits, however long the text
    const std::uint64_t value = digits.right(8).toULongLong(nullptr, 16);
    // "#1E90FF" gives 0x1E90FF + 0xFF000000 = 0xFF1E90FF; the mask drops a carry beyond 32 bits.
    return static_cast<std::uint32_t>((value + 0xFF000000ULL) & 0xFFFFFFFFULL);
}

} // namespace dazz
