#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace dazz::engine {

class Value;
using Bytes = std::vector<std::uint8_t>;
using ValueList = std::vector<Value>;
using ValueMap = std::map<Value, Value>;

// One value that crosses a method channel: null, bool, 64-bit integer, double, UTF-8 string,
// bytes, list or map. Values cross as copies (encoded by the method codec), never shared.
// Ordered (kind first, then content) so that values can be map keys.
class Value
{
public:
    using Variant = std::variant<std::monostate,
                                 bool,
                                 std::int64_t,
                                 double,
                                 std::string,
                                 Bytes,
                                 ValueList,
                                 ValueMap>;

    Value() = default;

    Value(bool value)
        : m_data(value)
    {}

    // Every integer up to 64 signed bits is a 64-bit integer value.
    template <typename T>

    requires(
        std::is_integral_v<
            T> && !std::is_same_v<T, bool> && (sizeof(T) < sizeof(std::int64_t) || std::is_signed_v<T>))
        Value(T value)
        : m_data(static_cast<std::int64_t>(value))
    {}

    Value(double value)
        : m_data(value)
    {}

    Value(const char *text)
        : m_data(std::string(text))
    {}

    // Other pointers would silently become bools.
    template <typename T>
    Value(T *) = delete;

    Value(std::string text)
        : m_data(std::move(text))
    {}

    Value(Bytes bytes)
        : m_data(std::move(bytes))
    {}

    Value(ValueList list)
        : m_data(std::move(list))
    {}

    Value(ValueMap map)
        : m_data(std::move(map))
    {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_data); }

    template <typename T>
    bool is() const
    {
        return std::holds_alternative<T>(m_data);
    }

    // The content as T, or null when the value holds another kind.
    template <typename T>
    const T *getIf() const
    {
        return std::get_if<T>(&m_data);
    }

    template <typename T>
    T *getIf()
    {
        return std::get_if<T>(&m_data);
    }

    const Variant &variant() const { return m_data; }

    // The entry under a string key when this is a map; null otherwise or when there is none.
    const Value *find(std::string_view key) const;

    friend bool operator==(const Value &a, const Value &b);
    friend bool operator<(const Value &a, const Value &b);

private:
    Variant m_data;
};

// A short readable form for logs and test output ("{"id": 5, "ok": true}").
std::string toDebugString(const Value &value);

} // namespace dazz::engine
