#include "utils/feature_flag_evaluator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <compare>
#include <limits>
#include <numeric>
#include <string_view>

#include <QStringList>

#include "utils/script_regex.h"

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

// Number.prototype.toString: the shortest digits that read back as the same double, laid out
// plainly from 1e-6 up to below 1e21 and as "1.5e-7" or "1e+21" outside.
QString numberText(double value)
{
    if (std::isnan(value))
        return u"NaN"_s;
    if (std::isinf(value))
        return value > 0 ? u"Infinity"_s : u"-Infinity"_s;
    if (value == 0)
        return u"0"_s;
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(),
                                      buffer.data() + buffer.size(),
                                      std::fabs(value),
                                      std::chars_format::scientific);
    const std::string_view written(buffer.data(),
                                   static_cast<std::size_t>(result.ptr - buffer.data()));
    const auto e = written.find('e');
    std::string digits(written.substr(0, e));
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    int exponent = 0;
    const std::string_view exponentText = written.substr(e + 1);
    std::from_chars(exponentText.data() + (exponentText.front() == '+' ? 1 : 0),
                    exponentText.data() + exponentText.size(),
                    exponent);
    const auto k = static_cast<int>(digits.size());
    const int n = exponent + 1; // the point sits after n digits
    std::string text;
    if (k <= n && n <= 21) {
        text = digits + std::string(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        text = digits.substr(0, static_cast<std::size_t>(n)) + '.'
               + digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        text = "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    } else {
        text = digits.substr(0, 1);
        if (k > 1)
            text += '.' + digits.substr(1);
        text += n - 1 >= 0 ? "e+" : "e-";
        text += std::to_string(std::abs(n - 1));
    }
    if (value < 0)
        text.insert(text.begin(), '-');
    return QString::fromLatin1(text);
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
    // from_chars rounds as the engine does and ignores the process locale (strtod would read
    // "0.5" as 0 under a German one).
    const QByteArray latin = trimmed.toLatin1();
    const char *begin = latin.constData() + (latin.front() == '+' ? 1 : 0);
    const char *end = latin.constData() + latin.size();
    double value = 0;
    if (std::from_chars(begin, end, value).ec == std::errc::result_out_of_range) {
        const bool negative = latin.front() == '-';
        const bool tiny = latin.contains("e-") || latin.contains("E-");
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return negative ? -value : value;
    }
    return value;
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

// A canonical array index ("0", "17", below 2^32 - 1): the engine keeps such object keys first,
// in numeric order, and the others after them in the order they were written.
std::optional<std::uint32_t> arrayIndexKey(const std::string &key)
{
    if (key.empty() || key.size() > 10 || (key.size() > 1 && key.front() == '0'))
        return std::nullopt;
    std::uint64_t index = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
    if (error != std::errc() || end != key.data() + key.size() || index >= 0xffffffffu)
        return std::nullopt;
    return static_cast<std::uint32_t>(index);
}

std::vector<std::string> scriptKeys(const Json &object)
{
    std::vector<std::pair<std::uint32_t, std::string>> indexed;
    std::vector<std::string> named;
    for (const auto &[key, unused] : object.items()) {
        if (const auto index = arrayIndexKey(key))
            indexed.emplace_back(*index, key);
        else
            named.push_back(key);
    }
    std::sort(indexed.begin(), indexed.end());
    std::vector<std::string> keys;
    keys.reserve(indexed.size() + named.size());
    for (auto &[index, key] : indexed)
        keys.push_back(std::move(key));
    keys.insert(keys.end(), named.begin(), named.end());
    return keys;
}

// Each UTF-16 unit of a text as a text of its own, as indexing a string does.
std::vector<Json> unitTexts(const Json &text)
{
    std::vector<Json> units;
    for (const QChar unit : textOf(text))
        units.emplace_back(QString(unit).toStdString());
    return units;
}

// Object.entries(value): an object's members in the engine's key order, a list's or a text's
// items by index, nothing for a number or a boolean; null fails.
std::vector<std::pair<std::string, Json>> scriptEntries(const Json &value)
{
    std::vector<std::pair<std::string, Json>> entries;
    if (value.is_null())
        throw ScriptFailure();
    if (value.is_object()) {
        for (const std::string &key : scriptKeys(value))
            entries.emplace_back(key, value[key]);
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i)
            entries.emplace_back(std::to_string(i), value[i]);
    } else if (value.is_string()) {
        std::vector<Json> units = unitTexts(value);
        for (std::size_t i = 0; i < units.size(); ++i)
            entries.emplace_back(std::to_string(i), std::move(units[i]));
    }
    return entries;
}

// What a loop up to `value.length` visits: a list's items, a text's units; none when the value
// has no length (a number, a boolean, an object); null fails.
std::optional<std::vector<Json>> scriptItems(const Json &value)
{
    if (value.is_null())
        throw ScriptFailure();
    if (value.is_array())
        return std::vector<Json>(value.begin(), value.end());
    if (value.is_string())
        return unitTexts(value);
    return std::nullopt;
}

// JSON.stringify(left) === JSON.stringify(right): numbers as doubles (a non-finite one writes
// null), object members in the engine's key order.
bool sameJsonText(const Json &left, const Json &right)
{
    const auto writesNull = [](const Json &v) {
        return v.is_null() || (v.is_number() && !std::isfinite(v.get<double>()));
    };
    if (writesNull(left) || writesNull(right))
        return writesNull(left) && writesNull(right);
    if (left.is_number() && right.is_number())
        return left.get<double>() == right.get<double>();
    if (left.type() != right.type())
        return false;
    if (left.is_array()) {
        if (left.size() != right.size())
            return false;
        for (std::size_t i = 0; i < left.size(); ++i)
            if (!sameJsonText(left[i], right[i]))
                return false;
        return true;
    }
    if (left.is_object()) {
        const std::vector<std::string> keys = scriptKeys(left);
        if (keys != scriptKeys(right))
            return false;
        return std::all_of(keys.begin(), keys.end(), [&](const std::string &key) {
            return sameJsonText(left[key], right[key]);
        });
    }
    return left == right;
}

// The attribute at a dotted path, or null. Lists are reached by canonical index and give their
// length for "length"; a text has no members.
Json pathValue(const Json &root, const std::string &path)
{
    const Json *node = &root;
    std::size_t begin = 0;
    while (true) {
        const auto dot = path.find('.', begin);
        const std::string part =
            path.substr(begin, dot == std::string::npos ? std::string::npos : dot - begin);
        if (node->is_object()) {
            const auto it = node->find(part);
            if (it == node->end())
                return Json();
            node = &*it;
        } else if (node->is_array()) {
            if (part == "length") {
                if (dot != std::string::npos)
                    return Json(); // a number has no members
                return Json(node->size());
            }
            const auto index = arrayIndexKey(part);
            if (!index || *index >= node->size())
                return Json();
            node = &(*node)[*index];
        } else {
            return Json();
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

// Marks that a sigma's case ignores: combining marks, format characters, modifiers and the
// in-word punctuation Unicode lists.
bool isCaseIgnorable(QChar c)
{
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Letter_Modifier:
    case QChar::Symbol_Modifier:
        return true;
    default:
        return QStringView(u"'.:"
                           u"\u00b7\u0387\u05f4\u2018\u2019\u2024\u2027\ufe13\ufe52\ufe55\uff07"
                           u"\uff0e\uff1a")
            .contains(c);
    }
}

bool isCased(QChar c)
{
    return c.isLower() || c.isUpper() || c.isTitleCase();
}

// String.prototype.toLowerCase: full lower case, a capital sigma at a word's end becoming "ς".
QString scriptLowerCase(const QString &text)
{
    QString lower;
    lower.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            lower += text.mid(i, 2).toLower();
            ++i;
            continue;
        }
        if (c != u'\u03a3') {
            lower += QString(c).toLower();
            continue;
        }
        qsizetype before = i - 1;
        while (before >= 0 && isCaseIgnorable(text.at(before)))
            --before;
        qsizetype after = i + 1;
        while (after < text.size() && isCaseIgnorable(text.at(after)))
            ++after;
        const bool atWordEnd = before >= 0 && isCased(text.at(before))
                               && !(after < text.size() && isCased(text.at(after)));
        lower += atWordEnd ? u'\u03c2' : u'\u03c3';
    }
    return lower;
}

// The case-insensitive operators lower-case texts on both sides; anything else compares as is.
bool foldedEquals(const Json &left, const Json &right)
{
    if (left.is_string() && right.is_string())
        return scriptLowerCase(textOf(left)) == scriptLowerCase(textOf(right));
    return strictEquals(left, right);
}

struct Scope
{
    const Json &groups;
    int depth = 0;
};

// The engine runs out of stack on a group that names itself; so does this, sooner.
class Nested
{
public:
    explicit Nested(Scope &scope)
        : m_scope(scope)
    {
        if (++m_scope.depth > 200)
            throw ScriptFailure();
    }

    ~Nested() { --m_scope.depth; }

    Nested(const Nested &) = delete;
    Nested &operator=(const Nested &) = delete;

private:
    Scope &m_scope;
};

bool evalCondition(const Json &condition, const Json &object, Scope &scope);
bool valueMatches(const Json &expected, const Json &actual, Scope &scope);

bool regexMatches(const Json &pattern, const Json &actual, bool ignoreCase)
{
    // The published clients escape slashes with String.prototype.replace first, which a
    // non-text pattern lacks; the thrown error is caught as a mismatch.
    if (!pattern.is_string())
        return false;
    const auto expression = ScriptRegex::compile(textOf(pattern), ignoreCase);
    return expression && expression->test(scriptText(actual));
}

bool isIn(const Json &actual, const Json &list, bool insensitive)
{
    const auto listed = [&list, insensitive](const Json &value) {
        return std::any_of(list.begin(), list.end(), [&](const Json &item) {
            return insensitive ? foldedEquals(item, value) : strictEquals(item, value);
        });
    };
    // A list attribute is in the list when any of its elements is.
    if (actual.is_array())
        return std::any_of(actual.begin(), actual.end(), listed);
    return listed(actual);
}

// A saved group's list, `savedGroups[id] || []`: a text group is searched as text (the
// engine's String.prototype.includes); any other value fails as the engine does.
bool inGroup(const Json &id, const Json &actual, const Scope &scope)
{
    if (!scope.groups.is_object())
        return false;
    const auto it = scope.groups.find(scriptText(id).toStdString());
    if (it == scope.groups.end() || !isTruthy(*it))
        return false;
    if (it->is_array())
        return isIn(actual, *it, false);
    if (!it->is_string())
        throw ScriptFailure();
    const QString text = textOf(*it);
    const auto contains = [&text](const Json &value) { return text.contains(scriptText(value)); };
    if (actual.is_array())
        return std::any_of(actual.begin(), actual.end(), contains);
    return contains(actual);
}

bool elementMatches(const Json &actual, const Json &expected, Scope &scope)
{
    if (!actual.is_array())
        return false;
    if (expected.is_null())
        throw ScriptFailure(); // Object.keys(null)
    const bool onValue = isOperatorObject(expected);
    // Only null elements are skipped; 0, "" and false are tested like any other.
    return std::any_of(actual.begin(), actual.end(), [&](const Json &element) {
        return !element.is_null()
               && (onValue ? valueMatches(expected, element, scope)
                           : evalCondition(expected, element, scope));
    });
}

bool allMatch(const Json &actual, const Json &expected, bool insensitive, Scope &scope)
{
    if (!actual.is_array())
        return false;
    const auto conditions = scriptItems(expected);
    if (!conditions)
        return true; // no length: the loop never runs
    return std::all_of(conditions->begin(), conditions->end(), [&](const Json &condition) {
        return std::any_of(actual.begin(), actual.end(), [&](const Json &element) {
            if (insensitive && condition.is_string())
                return scriptLowerCase(scriptText(element)) == scriptLowerCase(textOf(condition));
            return valueMatches(condition, element, scope);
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

bool operatorHolds(const std::string &op, const Json &operand, const Json &actual, Scope &scope)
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
    if (op == "$in" || op == "$ini")
        return operand.is_array() && isIn(actual, operand, op == "$ini");
    if (op == "$nin" || op == "$nini")
        return operand.is_array() && !isIn(actual, operand, op == "$nini");
    if (op == "$inGroup")
        return inGroup(operand, actual, scope);
    if (op == "$notInGroup")
        return !inGroup(operand, actual, scope);
    if (op == "$not")
        return !valueMatches(operand, actual, scope);
    if (op == "$size")
        return actual.is_array() && valueMatches(operand, Json(actual.size()), scope);
    if (op == "$elemMatch")
        return elementMatches(actual, operand, scope);
    if (op == "$all" || op == "$alli")
        return allMatch(actual, operand, op == "$alli", scope);
    if (op == "$regex" || op == "$regexi")
        return regexMatches(operand, actual, op == "$regexi");
    if (op == "$type")
        return operand.is_string() && typeName(actual) == textOf(operand);
    // An operator we do not know never matches, so a rule meant for a newer client stays off.
    return false;
}

bool valueMatches(const Json &expected, const Json &actual, Scope &scope)
{
    const Nested nested(scope);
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
        return sameJsonText(actual, expected);
    for (const auto &[op, operand] : expected.items())
        if (!operatorHolds(op, operand, actual, scope))
            return false;
    return true;
}

// $or over `operands`: an empty list, or a value with no length, counts as one that holds.
bool anyHolds(const Json &operands, const Json &object, Scope &scope)
{
    const auto conditions = scriptItems(operands);
    if (!conditions || conditions->empty())
        return true;
    return std::any_of(conditions->begin(), conditions->end(), [&](const Json &condition) {
        return evalCondition(condition, object, scope);
    });
}

bool allHold(const Json &operands, const Json &object, Scope &scope)
{
    const auto conditions = scriptItems(operands);
    if (!conditions)
        return true;
    return std::all_of(conditions->begin(), conditions->end(), [&](const Json &condition) {
        return evalCondition(condition, object, scope);
    });
}

// A condition saved under `id` in the payload's groups. An unknown group, or one that is a list
// of values rather than a condition, holds for nobody.
bool savedGroupHolds(const Json &id, const Json &object, Scope &scope)
{
    if (!scope.groups.is_object())
        return false;
    const auto it = scope.groups.find(scriptText(id).toStdString());
    if (it == scope.groups.end() || !it->is_object())
        return false;
    return evalCondition(*it, object, scope);
}

bool evalCondition(const Json &condition, const Json &object, Scope &scope)
{
    const Nested nested(scope);
    for (const auto &[key, expected] : scriptEntries(condition)) {
        if (key == "$or") {
            if (!anyHolds(expected, object, scope))
                return false;
        } else if (key == "$nor") {
            if (anyHolds(expected, object, scope))
                return false;
        } else if (key == "$and") {
            if (!allHold(expected, object, scope))
                return false;
        } else if (key == "$not") {
            if (evalCondition(expected, object, scope))
                return false;
        } else if (key == "$savedGroup") {
            if (!savedGroupHolds(expected, object, scope))
                return false;
        } else if (!valueMatches(expected, pathValue(object, key), scope)) {
            return false;
        }
    }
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

std::optional<double> flagHash(const Json *seed, const Json &value, int version)
{
    const auto isText = [](const Json *v) {
        return v && (v->is_string() || v->is_array() || v->is_object());
    };
    const auto textOrUndefined = [](const Json *v) { return v ? scriptText(*v) : u"undefined"_s; };
    // The engine's "+": texts join; two numbers (or null, booleans, undefined) add up to a
    // number, and hashing a number reads no units at all.
    const auto joinedHash = [&](const Json *first, const Json *second) {
        if (!isText(first) && !isText(second))
            return kFnvOffset;
        return fnv1a32(textOrUndefined(first) + textOrUndefined(second));
    };
    if (version == 1)
        return static_cast<double>(joinedHash(&value, seed) % 1000u) / 1000.0;
    if (version == 2)
        return static_cast<double>(fnv1a32(QString::number(joinedHash(seed, &value))) % 10000u)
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

QString scriptText(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return u"null"_s;
    case Json::value_t::boolean:
        return value.get<bool>() ? u"true"_s : u"false"_s;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return numberText(value.get<double>()); // the engine holds every number as a double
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

bool conditionHolds(const Json &condition, const Json &attributes, const Json &savedGroups)
{
    Scope scope{savedGroups};
    return evalCondition(condition, attributes, scope);
}

bool conditionHolds(const Json &condition, const Json &attributes)
{
    try {
        return conditionHolds(condition, attributes, Json::object());
    } catch (const ScriptFailure &) {
        return false;
    }
}

} // namespace dazz
