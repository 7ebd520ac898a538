#include "utils/feature_flag_evaluator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <compare>
#include <limits>
#include <numeric>

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::uint32_t kFnvOffset = 0x811c9dc5u;
constexpr std::uint32_t kFnvPrime = 0x01000193u;

QString textOf(const Json &string)
{
    return QString::fromStdString(string.get<std::string>());
}

// Number.prototype.toString: integral values without a fraction, exponents from 1e21 and
// below 1e-6 written as "1e+21" and "1e-7".
QString numberText(double value)
{
    if (std::isnan(value))
        return u"NaN"_s;
    if (std::isinf(value))
        return value > 0 ? u"Infinity"_s : u"-Infinity"_s;
    if (value == 0)
        return u"0"_s;
    std::array<char, 64> buffer{};
    const double magnitude = std::fabs(value);
    const bool plain = magnitude >= 1e-6 && magnitude < 1e21;
    const auto result =
        std::to_chars(buffer.data(),
                      buffer.data() + buffer.size(),
                      value,
                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    if (plain)
        return text;
    // to_chars writes "1.5e-07"; the script engine writes "1.5e-7" and "1e+21".
    const auto e = text.indexOf(u'e');
    QString exponent = text.mid(e + 1);
    const QChar sign = exponent.front() == u'-' ? u'-' : u'+';
    if (exponent.front() == u'-' || exponent.front() == u'+')
        exponent.remove(0, 1);
    while (exponent.size() > 1 && exponent.front() == u'0')
        exponent.remove(0, 1);
    return text.left(e + 1) + sign + exponent;
}

double digitsValue(QStringView digits, int base)
{
    if (digits.isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    double value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.toLower().unicode();
        const int digit = (u >= u'0' && u <= u'9')   ? u - u'0'
                          : (u >= u'a' && u <= u'f') ? u - u'a' + 10
                                                     : base;
        if (digit >= base)
            return std::numeric_limits<double>::quiet_NaN();
        value = value * base + digit;
    }
    return value;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// [+-] digits [. digits] [e [+-] digits], with a digit before or after the point.
bool isDecimalLiteral(QStringView text)
{
    qsizetype i = 0;
    const auto digits = [&] {
        const qsizetype start = i;
        while (i < text.size() && isAsciiDigit(text.at(i)))
            ++i;
        return i - start;
    };
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    qsizetype mantissa = digits();
    if (i < text.size() && text.at(i) == u'.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < text.size() && (text.at(i) == u'e' || text.at(i) == u'E')) {
        ++i;
        if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == text.size();
}

// Number(text): blank is 0, decimal and 0x/0o/0b literals and Infinity are read, anything
// else is NaN.
double textNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    if (trimmed == u"Infinity" || trimmed == u"+Infinity")
        return std::numeric_limits<double>::infinity();
    if (trimmed == u"-Infinity")
        return -std::numeric_limits<double>::infinity();
    if (trimmed.size() > 2 && trimmed.front() == u'0') {
        const QChar prefix = trimmed.at(1).toLower();
        const int base = prefix == u'x' ? 16 : prefix == u'o' ? 8 : prefix == u'b' ? 2 : 0;
        if (base != 0)
            return digitsValue(QStringView(trimmed).mid(2), base);
    }
    if (!isDecimalLiteral(trimmed))
        return std::numeric_limits<double>::quiet_NaN();
    const QByteArray latin = trimmed.toLatin1();
    return std::strtod(latin.constData(), nullptr);
}

// Number(value), as the script engine coerces an attribute before comparing it.
double scriptNumber(const Json &value)
{
    if (value.is_null())
        return 0;
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number())
        return value.get<double>();
    return textNumber(scriptText(value));
}

// The relational operators: texts (lists and objects become texts first) compare by UTF-16
// code units, anything else as numbers; NaN orders against nothing.
std::partial_ordering scriptCompare(const Json &left, const Json &right)
{
    const auto asText = [](const Json &v) -> std::optional<QString> {
        if (v.is_string() || v.is_array() || v.is_object())
            return scriptText(v);
        return std::nullopt;
    };
    const auto leftText = asText(left);
    const auto rightText = asText(right);
    if (leftText && rightText) {
        const QStringView a(*leftText);
        const QStringView b(*rightText);
        return std::lexicographical_compare_three_way(
            a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
    }
    const double a = leftText ? textNumber(*leftText) : scriptNumber(left);
    const double b = rightText ? textNumber(*rightText) : scriptNumber(right);
    return a <=> b;
}

// ===: lists and objects are only ever equal to themselves, never to a payload's copy.
bool strictEquals(const Json &left, const Json &right)
{
    if (left.is_number() && right.is_number())
        return left.get<double>() == right.get<double>();
    if (left.type() != right.type())
        return false;
    if (left.is_null())
        return true;
    if (left.is_boolean() || left.is_string())
        return left == right;
    return false;
}

QString typeName(const Json &value)
{
    if (value.is_null())
        return u"null"_s;
    if (value.is_array())
        return u"array"_s;
    if (value.is_object())
        return u"object"_s;
    if (value.is_string())
        return u"string"_s;
    if (value.is_number())
        return u"number"_s;
    return u"boolean"_s;
}

const Json &pathValue(const Json &root, const std::string &path)
{
    static const Json kMissing; // a missing attribute reads as null
    const Json *node = &root;
    std::size_t begin = 0;
    while (true) {
        const auto dot = path.find('.', begin);
        const std::string part =
            path.substr(begin, dot == std::string::npos ? std::string::npos : dot - begin);
        if (node->is_object()) {
            const auto it = node->find(part);
            if (it == node->end())
                return kMissing;
            node = &*it;
        } else if (node->is_array()) {
            std::size_t index = 0;
            const auto [end, error] =
                std::from_chars(part.data(), part.data() + part.size(), index);
            const bool canonical = !part.empty() && (part == "0" || part.front() != '0');
            if (error != std::errc() || end != part.data() + part.size() || !canonical
                || index >= node->size())
                return kMissing;
            node = &(*node)[index];
        } else {
            return kMissing;
        }
        if (dot == std::string::npos)
            return *node;
        begin = dot + 1;
    }
}

bool isOperatorObject(const Json &value)
{
    if (!value.is_object() || value.empty())
        return false;
    for (const auto &[key, unused] : value.items())
        if (key.empty() || key.front() != '$')
            return false;
    return true;
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.toLower().unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f');
}

// The pattern runs on PCRE, so the few ECMAScript forms it reads otherwise are rewritten:
// \uXXXX escapes, "$" that only matches at the very end, the empty class [] and the
// match-anything class [^].
QString pcrePattern(const QString &ecma)
{
    QString out;
    out.reserve(ecma.size() + 8);
    bool inClass = false;
    for (qsizetype i = 0; i < ecma.size(); ++i) {
        const QChar c = ecma.at(i);
        if (c == u'\\' && i + 1 < ecma.size()) {
            const QChar next = ecma.at(i + 1);
            if (next == u'u' && i + 5 < ecma.size()) {
                const QString hex = ecma.mid(i + 2, 4);
                if (std::all_of(hex.begin(), hex.end(), isHexDigit)) {
                    out += u"\\x{"_s + hex + u'}';
                    i += 5;
                    continue;
                }
            }
            out += c;
            out += next;
            ++i;
            continue;
        }
        if (inClass) {
            if (c == u']')
                inClass = false;
            out += c;
            continue;
        }
        if (c == u'[') {
            if (ecma.mid(i, 2) == u"[]") {
                out += u"(?!)"_s;
                ++i;
                continue;
            }
            if (ecma.mid(i, 3) == u"[^]") {
                out += u"[\\s\\S]"_s;
                i += 2;
                continue;
            }
            inClass = true;
            out += c;
            continue;
        }
        if (c == u'$') {
            out += u"\\z"_s;
            continue;
        }
        out += c;
    }
    return out;
}

bool regexMatches(const Json &pattern, const Json &actual)
{
    const QRegularExpression expression(
        pcrePattern(pattern.is_string() ? textOf(pattern) : scriptText(pattern)));
    if (!expression.isValid())
        return false; // the published clients catch the failed construction the same way
    return expression.match(scriptText(actual)).hasMatch();
}

bool valueMatches(const Json &expected, const Json &actual);

bool isIn(const Json &actual, const Json &list)
{
    const auto listed = [&list](const Json &value) {
        return std::any_of(list.begin(), list.end(), [&value](const Json &item) {
            return strictEquals(item, value);
        });
    };
    // A list attribute is in the list when any of its elements is.
    if (actual.is_array())
        return std::any_of(actual.begin(), actual.end(), listed);
    return listed(actual);
}

bool elementMatches(const Json &actual, const Json &expected)
{
    if (!actual.is_array())
        return false;
    const bool onValue = isOperatorObject(expected);
    // Falsy elements never match, as in the published clients.
    return std::any_of(actual.begin(), actual.end(), [&](const Json &element) {
        return isTruthy(element)
               && (onValue ? valueMatches(expected, element) : conditionHolds(expected, element));
    });
}

bool allMatch(const Json &actual, const Json &expected)
{
    if (!actual.is_array() || !expected.is_array())
        return false;
    return std::all_of(expected.begin(), expected.end(), [&actual](const Json &condition) {
        return std::any_of(actual.begin(), actual.end(), [&condition](const Json &element) {
            return valueMatches(condition, element);
        });
    });
}

bool versionHolds(const std::string &op, const Json &operand, const Json &actual)
{
    const QString a = paddedVersion(actual);
    const QString b = paddedVersion(operand);
    const auto order = std::lexicographical_compare_three_way(
        a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
    if (op == "$veq")
        return order == 0;
    if (op == "$vne")
        return order != 0;
    if (op == "$vlt")
        return order < 0;
    if (op == "$vlte")
        return order <= 0;
    if (op == "$vgt")
        return order > 0;
    return order >= 0; // $vgte
}

bool operatorHolds(const std::string &op, const Json &operand, const Json &actual)
{
    if (op == "$eq")
        return strictEquals(actual, operand);
    if (op == "$ne")
        return !strictEquals(actual, operand);
    if (op == "$lt")
        return scriptCompare(actual, operand) == std::partial_ordering::less;
    if (op == "$lte")
        return is_lteq(scriptCompare(actual, operand));
    if (op == "$gt")
        return scriptCompare(actual, operand) == std::partial_ordering::greater;
    if (op == "$gte")
        return is_gteq(scriptCompare(actual, operand));
    if (op == "$veq" || op == "$vne" || op == "$vlt" || op == "$vlte" || op == "$vgt"
        || op == "$vgte")
        return versionHolds(op, operand, actual);
    if (op == "$exists")
        return isTruthy(operand) ? !actual.is_null() : actual.is_null();
    if (op == "$in")
        return operand.is_array() && isIn(actual, operand);
    if (op == "$nin")
        return operand.is_array() && !isIn(actual, operand);
    if (op == "$not")
        return !valueMatches(operand, actual);
    if (op == "$size")
        return actual.is_array() && valueMatches(operand, Json(actual.size()));
    if (op == "$elemMatch")
        return elementMatches(actual, operand);
    if (op == "$all")
        return allMatch(actual, operand);
    if (op == "$regex")
        return regexMatches(operand, actual);
    if (op == "$type")
        return operand.is_string() && typeName(actual) == textOf(operand);
    // An operator we do not know never matches, so a rule meant for a newer client stays off.
    return false;
}

bool valueMatches(const Json &expected, const Json &actual)
{
    // Plain values compare as the script engine coerces the attribute: text to text, a number
    // to Number(attribute), a boolean to its truthiness (a missing attribute is neither).
    if (expected.is_string())
        return scriptText(actual) == textOf(expected);
    if (expected.is_number())
        return scriptNumber(actual) == expected.get<double>();
    if (expected.is_boolean())
        return !actual.is_null() && isTruthy(actual) == expected.get<bool>();
    if (expected.is_null())
        return actual.is_null();
    if (!isOperatorObject(expected))
        return actual == expected; // lists and objects: the same JSON, keys in the same order
    for (const auto &[op, operand] : expected.items())
        if (!operatorHolds(op, operand, actual))
            return false;
    return true;
}

} // namespace

std::uint32_t fnv1a32(const QString &text)
{
    std::uint32_t hash = kFnvOffset;
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= kFnvPrime;
    }
    return hash;
}

std::optional<double> flagHash(const QString &seed, const QString &value, int version)
{
    if (version == 1)
        return static_cast<double>(fnv1a32(value + seed) % 1000u) / 1000.0;
    if (version == 2)
        return static_cast<double>(fnv1a32(QString::number(fnv1a32(seed + value))) % 10000u)
               / 10000.0;
    return std::nullopt;
}

std::vector<BucketRange>
bucketRanges(int count, double coverage, const std::optional<std::vector<double>> &weights)
{
    if (count <= 0)
        return {};
    coverage = std::clamp(coverage, 0.0, 1.0);
    std::vector<double> shares(static_cast<std::size_t>(count), 1.0 / count);
    if (weights && weights->size() == shares.size()) {
        const double total = std::accumulate(weights->begin(), weights->end(), 0.0);
        if (total >= 0.99 && total <= 1.01)
            shares = *weights;
    }
    std::vector<BucketRange> ranges;
    ranges.reserve(shares.size());
    double cumulative = 0;
    for (const double share : shares) {
        const double start = cumulative;
        cumulative += share;
        ranges.push_back({start, start + coverage * share});
    }
    return ranges;
}

int chooseVariation(double n, const std::vector<BucketRange> &ranges)
{
    for (std::size_t i = 0; i < ranges.size(); ++i)
        if (ranges[i].contains(n))
            return static_cast<int>(i);
    return -1;
}

QString paddedVersion(const Json &version)
{
    QString text = version.is_number()   ? scriptText(version)
                   : version.is_string() ? textOf(version)
                                         : QString();
    if (text.isEmpty())
        text = u"0"_s;
    if (text.startsWith(u'v'))
        text.remove(0, 1);
    if (const auto plus = text.indexOf(u'+'); plus >= 0)
        text.truncate(plus);
    QStringList parts;
    qsizetype begin = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text.at(i) == u'-' || text.at(i) == u'.') {
            parts.append(text.mid(begin, i - begin));
            begin = i + 1;
        }
    }
    // "~" sorts above every letter, so a release lands above its pre-releases.
    if (parts.size() == 3)
        parts.append(u"~"_s);
    for (QString &part : parts) {
        const bool numeric = !part.isEmpty() && std::all_of(part.begin(), part.end(), isAsciiDigit);
        if (numeric)
            part = part.rightJustified(5, u' ');
    }
    return parts.join(u'-');
}

QString scriptText(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return u"null"_s;
    case Json::value_t::boolean:
        return value.get<bool>() ? u"true"_s : u"false"_s;
    case Json::value_t::number_integer:
        return QString::number(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return numberText(value.get<double>());
    case Json::value_t::string:
        return textOf(value);
    case Json::value_t::array: {
        // Array.prototype.join: null elements become empty.
        QStringList parts;
        for (const Json &element : value)
            parts.append(element.is_null() ? QString() : scriptText(element));
        return parts.join(u',');
    }
    default:
        return u"[object Object]"_s;
    }
}

bool isTruthy(const Json &value)
{
    if (value.is_null())
        return false;
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number()) {
        const double number = value.get<double>();
        return number != 0.0 && !std::isnan(number);
    }
    if (value.is_string())
        return !value.get_ref<const std::string &>().empty();
    return true;
}

bool conditionHolds(const Json &condition, const Json &attributes)
{
    if (!condition.is_object())
        return false;
    const auto holds = [&attributes](const Json &part) { return conditionHolds(part, attributes); };
    for (const auto &[key, expected] : condition.items()) {
        if (key == "$and" || key == "$or" || key == "$nor") {
            if (!expected.is_array())
                return false; // a malformed list fails rather than passing everyone
            if (key == "$and") {
                if (!std::all_of(expected.begin(), expected.end(), holds))
                    return false;
                continue;
            }
            // An empty list counts as one that holds: $or passes and $nor fails.
            const bool any =
                expected.empty() || std::any_of(expected.begin(), expected.end(), holds);
            if (any != (key == "$or"))
                return false;
        } else if (key == "$not") {
            if (conditionHolds(expected, attributes))
                return false;
        } else if (!valueMatches(expected, pathValue(attributes, key))) {
            return false;
        }
    }
    return true;
}

} // namespace dazz
