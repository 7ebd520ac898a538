#include "utils/script_regex.h"

#include <algorithm>
#include <bitset>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <QHash>
#include <QPair>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// PCRE2 reads UTF-16 as code points, the script engine (without `u`) as code units. Surrogate
// units are therefore stood in for by the private-use code points U+F0000..U+F07FF in both the
// pattern and the text, so each unit is one character to PCRE2 and no pair is ever joined.
constexpr char32_t kStandInBase = 0xF0000;
constexpr char32_t kUnitCount = 0x10000;
constexpr int kMaxRepeat = 65535; // PCRE2's limit; the script engine's is far higher

using UnitSet = std::bitset<kUnitCount>;

struct RefusedPattern
{};

[[noreturn]] void refusePattern()
{
    throw RefusedPattern{};
}

bool isSurrogateUnit(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

char32_t standInFor(char32_t unit)
{
    return isSurrogateUnit(unit) ? kStandInBase + (unit - 0xD800) : unit;
}

// Canonicalize without `u`: the unit's upper case when that is a single unit, except that a
// non-ASCII unit never becomes an ASCII one (so "ſ" does not match "s", nor "K" the Kelvin sign).
std::vector<char16_t> buildCanonicalUnits()
{
    std::vector<char16_t> units(kUnitCount);
    for (char32_t unit = 0; unit < kUnitCount; ++unit) {
        units[unit] = static_cast<char16_t>(unit);
        if (isSurrogateUnit(unit))
            continue;
        const QString upper = QString(QChar(static_cast<char16_t>(unit))).toUpper();
        if (upper.size() != 1)
            continue;
        const char16_t mapped = upper.front().unicode();
        if (unit >= 128 && mapped < 128)
            continue;
        units[unit] = mapped;
    }
    return units;
}

const std::vector<char16_t> &canonicalUnits()
{
    static const std::vector<char16_t> units = buildCanonicalUnits();
    return units;
}

// Every unit whose canonical form is that of a unit in `set`.
UnitSet caseClosure(const UnitSet &set)
{
    const std::vector<char16_t> &canonical = canonicalUnits();
    auto image = std::make_unique<UnitSet>();
    for (char32_t unit = 0; unit < kUnitCount; ++unit)
        if (set[unit])
            image->set(canonical[unit]);
    UnitSet closed;
    for (char32_t unit = 0; unit < kUnitCount; ++unit)
        if ((*image)[canonical[unit]])
            closed.set(unit);
    return closed;
}

void addRange(UnitSet &set, char32_t first, char32_t last)
{
    for (char32_t unit = first; unit <= last; ++unit)
        set.set(unit);
}

// \d, \w and \s as the script engine reads them (\s takes in Unicode spaces and line ends, PCRE2
// only ASCII ones); the capital letters are their complements.
void addEscapeSet(UnitSet &set, QChar letter)
{
    UnitSet base;
    switch (letter.toLower().unicode()) {
    case u'd':
        addRange(base, u'0', u'9');
        break;
    case u'w':
        addRange(base, u'a', u'z');
        addRange(base, u'A', u'Z');
        addRange(base, u'0', u'9');
        base.set(u'_');
        break;
    default: // s
        addRange(base, 0x09, 0x0D);
        for (const char32_t unit :
             {0x20, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF})
            base.set(unit);
        addRange(base, 0x2000, 0x200A);
        break;
    }
    if (letter.isUpper())
        base.flip();
    set |= base;
}

bool isClassEscapeLetter(QChar c)
{
    return QStringView(u"dDwWsS").contains(c);
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isPcreGroupName(QStringView name)
{
    if (name.isEmpty() || name.size() > 32 || name.front().isDigit())
        return false;
    for (const QChar c : name)
        if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'_')
            return false;
    return true;
}

QString codePointEscape(char32_t codePoint)
{
    return u"\\x{"_s + QString::number(codePoint, 16) + u"}"_s;
}

class PatternTranslator
{
public:
    PatternTranslator(QStringView pattern, bool ignoreCase)
        : m_pattern(pattern)
        , m_ignoreCase(ignoreCase)
    {
        scanGroups();
    }

    QString translate()
    {
        std::vector<bool> openLookbehinds; // one per open group
        Last last = Last::Nothing;
        while (m_at < m_pattern.size()) {
            const QChar c = m_pattern.at(m_at);
            if (c == u'|') {
                m_out += u'|';
                ++m_at;
                last = Last::Nothing;
            } else if (c == u'(') {
                openLookbehinds.push_back(openGroup());
                last = Last::Nothing;
            } else if (c == u')') {
                if (openLookbehinds.empty())
                    refusePattern();
                m_out += u')';
                ++m_at;
                last = openLookbehinds.back() ? Last::Assertion : Last::Atom;
                openLookbehinds.pop_back();
            } else if (c == u'^' || c == u'$') {
                // Without the `m` flag "$" is the very end only; PCRE2 also takes a final "\n".
                m_out += c == u'^' ? u"^"_s : u"\\z"_s;
                ++m_at;
                last = Last::Assertion;
            } else if (c == u'*' || c == u'+' || c == u'?') {
                ++m_at;
                quantify(last, QString(c));
            } else if (c == u'{' && bracedQuantifier(last)) {
                // consumed and written
            } else if (c == u'.') {
                UnitSet dot;
                dot.set();
                for (const char32_t unit : {0x0A, 0x0D, 0x2028, 0x2029})
                    dot.reset(unit);
                ++m_at;
                emitSet(dot, false);
                last = Last::Atom;
            } else if (c == u'[') {
                parseClass();
                last = Last::Atom;
            } else if (c == u'\\') {
                last = parseEscape();
            } else {
                emitUnit(c.unicode()); // "]", "}" and an unmatched "{" are literals here
                ++m_at;
                last = Last::Atom;
            }
        }
        if (!openLookbehinds.empty())
            refusePattern();
        return m_out;
    }

private:
    enum class Last
    {
        Nothing,   // start, "(" or "|": nothing to repeat
        Atom,      // may take a quantifier
        Assertion, // ^, $, \b, \B or a lookbehind: may not
        Quantifier,
    };

    struct ClassAtom
    {
        char16_t unit = 0;
        QChar setLetter; // d, D, w, W, s or S for a class escape; null otherwise
    };

    // Counts the capturing groups and collects their names, as escapes read differently when a
    // number names no group or when the pattern has named groups.
    void scanGroups()
    {
        bool inClass = false;
        for (qsizetype i = 0; i < m_pattern.size(); ++i) {
            const QChar c = m_pattern.at(i);
            if (c == u'\\') {
                ++i;
            } else if (inClass) {
                inClass = c != u']';
            } else if (c == u'[') {
                inClass = true;
                if (i + 1 < m_pattern.size() && m_pattern.at(i + 1) == u'^')
                    ++i;
            } else if (c == u'(') {
                const QStringView rest = m_pattern.mid(i);
                if (!rest.startsWith(u"(?")) {
                    ++m_groupCount;
                } else if (rest.startsWith(u"(?<") && !rest.startsWith(u"(?<=")
                           && !rest.startsWith(u"(?<!")) {
                    ++m_groupCount;
                    const auto close = rest.indexOf(u'>');
                    if (close > 3)
                        m_names.append(rest.mid(3, close - 3).toString());
                }
            }
        }
    }

    // Returns whether the group is a lookbehind.
    bool openGroup()
    {
        const QStringView rest = m_pattern.mid(m_at);
        for (const char16_t *prefix : {u"(?:", u"(?=", u"(?!", u"(?<=", u"(?<!"}) {
            const QStringView form(prefix);
            if (rest.startsWith(form)) {
                m_out += form;
                m_at += form.size();
                return form.size() == 4;
            }
        }
        if (rest.startsWith(u"(?<")) {
            const auto close = rest.indexOf(u'>');
            if (close < 0 || !isPcreGroupName(rest.mid(3, close - 3)))
                refusePattern();
            m_out += rest.left(close + 1);
            m_at += close + 1;
            return false;
        }
        // Inline flags, atomic groups, comments and the rest of PCRE2's "(?" forms are syntax
        // errors to the script engine.
        if (rest.startsWith(u"(?"))
            refusePattern();
        m_out += u'(';
        ++m_at;
        return false;
    }

    void quantify(Last &last, QString quantifier)
    {
        // "a++" and "a*+" are PCRE2's possessive forms but nothing to repeat to the engine.
        if (last != Last::Atom)
            refusePattern();
        if (m_at < m_pattern.size() && m_pattern.at(m_at) == u'?') {
            quantifier += u'?';
            ++m_at;
        }
        m_out += quantifier;
        last = Last::Quantifier;
    }

    // {n}, {n,} or {n,m}; anything else leaves "{" a literal, as the engine's legacy syntax does.
    bool bracedQuantifier(Last &last)
    {
        qsizetype i = m_at + 1;
        const auto number = [&](qint64 &value) {
            const qsizetype start = i;
            value = 0;
            while (i < m_pattern.size() && m_pattern.at(i).isDigit()
                   && m_pattern.at(i).unicode() < 128) {
                value = std::min<qint64>(value * 10 + (m_pattern.at(i).unicode() - u'0'),
                                         qint64(1) << 40);
                ++i;
            }
            return i > start;
        };
        qint64 least = 0;
        qint64 most = -1;
        if (!number(least))
            return false;
        bool open = false;
        if (i < m_pattern.size() && m_pattern.at(i) == u',') {
            ++i;
            open = !number(most);
        } else {
            most = least;
        }
        if (i >= m_pattern.size() || m_pattern.at(i) != u'}')
            return false;
        if (!open && most < least)
            refusePattern();
        if (least > kMaxRepeat || most > kMaxRepeat)
            refusePattern();
        m_at = i + 1;
        QString quantifier = u"{"_s + QString::number(least);
        if (open)
            quantifier += u',';
        else if (most != least)
            quantifier += u","_s + QString::number(most);
        quantifier += u'}';
        quantify(last, quantifier);
        return true;
    }

    Last parseEscape()
    {
        ++m_at;
        if (m_at >= m_pattern.size())
            refusePattern(); // a trailing backslash
        const QChar c = m_pattern.at(m_at);
        if (c == u'b' || c == u'B') {
            m_out += u'\\';
            m_out += c;
            ++m_at;
            return Last::Assertion;
        }
        if (isClassEscapeLetter(c)) {
            UnitSet set;
            addEscapeSet(set, c);
            ++m_at;
            emitSet(set, false);
            return Last::Atom;
        }
        if (c == u'k' && !m_names.isEmpty()) {
            const QStringView rest = m_pattern.mid(m_at + 1);
            const auto close = rest.indexOf(u'>');
            if (!rest.startsWith(u'<') || close < 0
                || !m_names.contains(rest.mid(1, close - 1).toString()))
                refusePattern();
            const QString name = rest.mid(1, close - 1).toString();
            emitBackreference(u"<"_s + name + u">"_s, u"\\k<"_s + name + u">"_s);
            m_at += close + 2;
            return Last::Atom;
        }
        if (c >= u'1' && c <= u'9') {
            qsizetype end = m_at;
            qint64 number = 0;
            while (end < m_pattern.size() && m_pattern.at(end) >= u'0'
                   && m_pattern.at(end) <= u'9') {
                number = std::min<qint64>(number * 10 + (m_pattern.at(end).unicode() - u'0'),
                                          qint64(1) << 40);
                ++end;
            }
            if (number <= m_groupCount) {
                emitBackreference(QString::number(number),
                                  u"\\g{"_s + QString::number(number) + u"}"_s);
                m_at = end;
                return Last::Atom;
            }
        }
        emitUnit(characterEscape(false));
        return Last::Atom;
    }

    // A backreference to a group that has not matched matches the empty text in the engine,
    // and fails in PCRE2; the condition makes PCRE2 do the same.
    void emitBackreference(const QString &condition, const QString &reference)
    {
        const QString matched = m_ignoreCase ? u"(?i:"_s + reference + u")"_s : reference;
        m_out += u"(?("_s + condition + u")"_s + matched + u")"_s;
    }

    // The escape after a backslash that stands for one unit (m_at is past the backslash).
    char16_t characterEscape(bool inClass)
    {
        const QChar c = m_pattern.at(m_at);
        const auto following = [this](qsizetype offset) {
            return m_at + offset < m_pattern.size() ? m_pattern.at(m_at + offset) : QChar();
        };
        switch (c.unicode()) {
        case u'f':
            ++m_at;
            return 0x0C;
        case u'n':
            ++m_at;
            return 0x0A;
        case u'r':
            ++m_at;
            return 0x0D;
        case u't':
            ++m_at;
            return 0x09;
        case u'v':
            ++m_at;
            return 0x0B;
        case u'c': {
            const QChar letter = following(1);
            const bool control =
                isAsciiLetter(letter)
                || (inClass && ((letter >= u'0' && letter <= u'9') || letter == u'_'));
            if (!control)
                return u'\\'; // "\c" without a letter is a backslash; "c" is read next
            m_at += 2;
            return letter.unicode() % 32;
        }
        case u'x':
        case u'u': {
            const int digits = c == u'x' ? 2 : 4;
            char16_t value = 0;
            for (int i = 1; i <= digits; ++i) {
                const int digit = hexValue(following(i));
                if (digit < 0) {
                    ++m_at; // not a full escape: the letter itself
                    return c.unicode();
                }
                value = static_cast<char16_t>(value * 16 + digit);
            }
            m_at += 1 + digits;
            return value;
        }
        default:
            break;
        }
        if (c >= u'0' && c <= u'7') {
            // Legacy octal: up to three digits while the value stays within 0377.
            const int most = c <= u'3' ? 3 : 2;
            int value = 0;
            int taken = 0;
            while (taken < most && following(taken) >= u'0' && following(taken) <= u'7') {
                value = value * 8 + (following(taken).unicode() - u'0');
                ++taken;
            }
            m_at += taken;
            return static_cast<char16_t>(value);
        }
        if (c == u'k' && inClass && !m_names.isEmpty())
            refusePattern();
        // Every other escaped unit stands for itself: "\p{L}" is "p{L}", "\z" is "z", "\A" is "A".
        ++m_at;
        return c.unicode();
    }

    ClassAtom classAtom()
    {
        const QChar c = m_pattern.at(m_at);
        if (c != u'\\') {
            ++m_at;
            return {c.unicode(), QChar()};
        }
        ++m_at;
        if (m_at >= m_pattern.size())
            refusePattern();
        const QChar escaped = m_pattern.at(m_at);
        if (escaped == u'b') {
            ++m_at;
            return {0x08, QChar()};
        }
        if (isClassEscapeLetter(escaped)) {
            ++m_at;
            return {0, escaped};
        }
        return {characterEscape(true), QChar()};
    }

    void parseClass()
    {
        ++m_at;
        bool invert = false;
        if (m_at < m_pattern.size() && m_pattern.at(m_at) == u'^') {
            invert = true;
            ++m_at;
        }
        UnitSet set;
        const auto add = [&set](const ClassAtom &atom) {
            if (atom.setLetter.isNull())
                set.set(atom.unit);
            else
                addEscapeSet(set, atom.setLetter);
        };
        while (true) {
            if (m_at >= m_pattern.size())
                refusePattern();
            if (m_pattern.at(m_at) == u']') {
                ++m_at;
                break;
            }
            const ClassAtom first = classAtom();
            const bool range = m_at + 1 < m_pattern.size() && m_pattern.at(m_at) == u'-'
                               && m_pattern.at(m_at + 1) != u']';
            if (!range) {
                add(first);
                continue;
            }
            ++m_at;
            const ClassAtom second = classAtom();
            if (!first.setLetter.isNull() || !second.setLetter.isNull()) {
                // A range with a class escape at either end is its parts and a "-".
                add(first);
                set.set(u'-');
                add(second);
            } else if (first.unit > second.unit) {
                refusePattern();
            } else {
                addRange(set, first.unit, second.unit);
            }
        }
        emitSet(set, invert);
    }

    void emitUnit(char16_t unit)
    {
        if (!m_ignoreCase) {
            m_out += codePointEscape(standInFor(unit));
            return;
        }
        UnitSet set;
        set.set(unit);
        emitSet(set, false);
    }

    // Written out unit by unit so that PCRE2's own case folding and class rules never apply; an
    // inverted class is inverted after case folding, as the engine does.
    void emitSet(UnitSet set, bool invert)
    {
        if (m_ignoreCase)
            set = caseClosure(set);
        if (invert)
            set.flip();
        QString ranges;
        int count = 0;
        char32_t unit = 0;
        while (unit < kUnitCount) {
            if (!set[unit]) {
                ++unit;
                continue;
            }
            const char32_t first = unit;
            // Runs end at the surrogate block's edges, where the stand-ins begin and end.
            while (unit + 1 < kUnitCount && set[unit + 1]
                   && isSurrogateUnit(unit + 1) == isSurrogateUnit(first))
                ++unit;
            ranges += codePointEscape(standInFor(first));
            if (unit != first)
                ranges += u"-"_s + codePointEscape(standInFor(unit));
            count += unit == first ? 1 : 2;
            ++unit;
        }
        if (count == 0)
            m_out += u"(?!)"_s;
        else if (count == 1)
            m_out += ranges;
        else
            m_out += u"["_s + ranges + u"]"_s;
    }

    QStringView m_pattern;
    bool m_ignoreCase = false;
    qsizetype m_at = 0;
    int m_groupCount = 0;
    QStringList m_names;
    QString m_out;
};

} // namespace

ScriptRegex::ScriptRegex(QRegularExpression expression)
    : m_expression(std::move(expression))
{}

std::optional<ScriptRegex> ScriptRegex::compile(const QString &pattern, bool ignoreCase)
{
    // Flags are evaluated on every check, and case folding a pattern takes a few milliseconds.
    static std::mutex mutex;
    static QHash<QPair<QString, bool>, std::optional<ScriptRegex>> cache;
    const QPair<QString, bool> key(pattern, ignoreCase);
    {
        const std::lock_guard lock(mutex);
        if (const auto it = cache.constFind(key); it != cache.constEnd())
            return *it;
    }
    std::optional<ScriptRegex> compiled = translate(pattern, ignoreCase);
    const std::lock_guard lock(mutex);
    if (cache.size() >= 256) // payload patterns are few; a flood only costs speed
        cache.clear();
    cache.insert(key, compiled);
    return compiled;
}

std::optional<ScriptRegex> ScriptRegex::translate(const QString &pattern, bool ignoreCase)
{
    QString translated;
    try {
        translated = PatternTranslator(pattern, ignoreCase).translate();
    } catch (const RefusedPattern &) {
        return std::nullopt;
    }
    QRegularExpression expression(translated);
    if (!expression.isValid())
        return std::nullopt;
    return ScriptRegex(std::move(expression));
}

bool ScriptRegex::test(const QString &subject) const
{
    QString units;
    units.reserve(subject.size() * 2);
    for (const QChar unit : subject) {
        if (!unit.isSurrogate()) {
            units += unit;
            continue;
        }
        const char32_t standIn = standInFor(unit.unicode());
        units += QChar(QChar::highSurrogate(standIn));
        units += QChar(QChar::lowSurrogate(standIn));
    }
    return m_expression.match(units).hasMatch();
}

} // namespace dazz
