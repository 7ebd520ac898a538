/*
 * Lets GoogleTest show a ColorCodeItem readably in failure messages. PrintTo is found by
 * argument-dependent lookup, so it must stay in the item's own namespace.
 */
#pragma once

#include <ostream>

#include "models/color_code_item.h"

namespace dazz {

inline void PrintTo(const ColorCodeItem &item, std::ostream *os)
{
    const auto text = [](const std::optional<QString> &value) {
        return value ? '"' + value->toStdString() + '"' : std::string("null");
    };
    *os << "{" << item.colorId.toStdString() << ", " << text(item.colorCode) << ", "
        << text(item.colorName) << ", "
        << (item.color ? "0x" + QString::number(*item.color, 16).toStdString() : "null") << "}";
}

} // namespace dazz
