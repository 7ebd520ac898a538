/*
 * Compares, orders, searches and prints Value, a variant that can nest lists and maps of further
 * values. Ordering and printing both visit the held alternative and recurse into containers:
 * operator< hands lists and maps to helpers that call it again for the elements, and
 * toDebugString() collects its text in one string passed down through appendDebug().
 */
#include "engine/value.h"

#include <algorithm>
#include <cstdio>

namespace dazz::engine {
namespace {

template <typename Range>
bool lexicographicallyLess(const Range &a, const Range &b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

bool mapLess(const ValueMap &a, const ValueMap &b)
{
    // Entries compare by key, then by value, using operator< alone: two keys are equal when
    // neither is less. If one map is a prefix of the other, the shorter is less, so {"a": 1} comes
    // before {"a": 1, "b": 0}.
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
            if (x.first < y.first)
                return true;
            if (y.first < x.first)
                return false;
            return x.second < y.second;
        });
}

void appendQuoted(std::string &out, const std::string &text)
{
    out += '"';
    for (const char c : text) {
        // Quotes and backslashes get a backslash, so a"b becomes "a\"b"; a line break goes out as
        // it is.
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
}

void appendDebug(std::string &out, const Value &value)
{
    std::visit(
        [&out](const auto &content) {
            using T = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += content ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                out += std::to_string(content);
            } else if constexpr (std::is_same_v<T, double>) {
                // 17 significant digits tell any two doubles apart: 0.1 prints as
                // 0.10000000000000001, while 1.0 prints as 1, like the integer. A long result such
                // as -1.2345678901234567e-308 has 24 characters and fits.
                char buffer[32];
                std::snprintf(buffer, sizeof buffer, "%.17g", content);
                out += buffer;
            } else if constexpr (std::is_same_v<T, std::string>) {
                appendQuoted(out, content);
            } else if constexpr (std::is_same_v<T, Bytes>) {
                out += "bytes[" + std::to_string(content.size()) + "]";
            } else if constexpr (std::is_same_v<T, ValueList>) {
                out += '[';
                for (std::size_t i = 0; i < content.size(); ++i) {
                    if (i > 0)
                        out += ", ";
                    appendDebug(out, content[i]);
                }
                out += ']';
            } else {
                out += '{';
                bool first = true;
                for (const auto &[key, entry] : content) {
                    if (!first)
                        out += ", ";
                    first = false;
                    appendDebug(out, key);
                    out += ": ";
                    appendDebug(out, entry);
                }
                out += '}';
            }
        },
        value.variant());
}

} // namespace

const Value *Value::find(std::string_view key) const
{
    // Null means either that this value is not a map or that the key is absent; a key stored with
    // a null value gives a pointer to that value.
    const auto *map = getIf<ValueMap>();
    if (map == nullptr)
        return nullptr;
    const auto it = map->find(Value(std::string(key)));
    return it == map->end() ? nullptr : &it->second;
}

bool operator==(const Value &a, const Value &b)
{
    return a.m_data == b.m_data;
}

bool operator<(const Value &a, const Value &b)
{
    // Different types compare by their position in the variant, so an integer and a double are not
    // compared as numbers. Past this check both sides hold the same type, which std::get below
    // relies on.
    if (a.m_data.index() != b.m_data.index())
        return a.m_data.index() < b.m_data.index();
    return std::visit(
        [&b](const auto &left) {
            using T = std::decay_t<decltype(left)>;
            const auto &right = std::get<T>(b.m_data);
            if constexpr (std::is_same_v<T, std::monostate>) {
                return false;
            } else if constexpr (std::is_same_v<T, ValueList>) {
                return lexicographicallyLess(left, right);
            } else if constexpr (std::is_same_v<T, ValueMap>) {
                return mapLess(left, right);
            } else {
                return left < right;
            }
        },
        a.m_data);
}

std::string toDebugString(const Value &value)
{
    std::string out;
    appendDebug(out, value);
    return out;
}

} // namespace dazz::engine
