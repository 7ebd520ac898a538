/*
 * Renders compiled texts, in which private-use characters mark arguments, settings and choices,
 * into strings for one language. renderMessage() picks the text by key and lets a Renderer walk
 * it; plural choices are settled by choosePluralForm(), select choices by chooseSelectCase(), and
 * numbers are written by formatInteger() and formatNumber(). The walk trusts the generator's
 * structure and checks only key, argument and category indexes. Nothing is kept between calls.
 */
#include "l10n/message_format.h"

#include <array>
#include <charconv>
#include <cmath>

#include <QLocale>

#include "l10n/message_codes.h"
#include "l10n/text_settings.h"

using namespace Qt::StringLiterals;

namespace dazz::l10n {
namespace {

namespace c = codes;

// The order must match the Language enumerators, because the index is cast to the enum and back.
constexpr std::array<const char16_t *, 6> kCodes = {u"de", u"en", u"es", u"fr", u"nl", u"uk"};

// Beyond this a double no longer holds every whole number, so it is written as digits of
// its own shortest form rather than through qint64.
constexpr double kExactWhole = 9.0e15;

bool isWhole(double number)
{
    return std::isfinite(number) && number == std::trunc(number);
}

// The buffer holds any finite double in fixed notation: the largest has 309 digits, and the
// smallest needs 324 after the point.
QString shortestFixed(double number)
{
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(
        buffer.data(), buffer.data() + buffer.size(), number, std::chars_format::fixed);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

// v of the plural rules: digits after the point in the shortest decimal form, at most 3.
int fractionDigits(double number)
{
    // 2.5 gives 1; 0.12345 gives 3, the same limit formatNumber() applies to decimal output.
    if (isWhole(number))
        return 0;
    const QString text = shortestFixed(number);
    const qsizetype dot = text.indexOf(u'.');
    return dot < 0 ? 0 : static_cast<int>(std::min<qsizetype>(3, text.size() - dot - 1));
}

// The marks are contiguous, so a range test is enough; index characters start higher, at kBase,
// and are consumed together with their mark.
bool isMark(char16_t ch)
{
    return ch >= c::kArg && ch <= c::kCaseNameEnd;
}

QLocale localeOf(Language language)
{
    return QLocale(languageCode(language));
}

// A recursive walker: run() copies literal text and hands choices to plural() or select(), which
// call run() again on the chosen body, so choices can nest. It borrows the argument array, which
// must outlive it.
class Renderer
{
public:
    Renderer(Language language, const Arg *args, int count)
        : m_language(language)
        , m_args(args)
        , m_count(count)
    {}

    // Appends the text from `p` up to the end of its body; returns where it stopped.
    const char16_t *run(const char16_t *p, QString &out) const
    {
        while (*p) {
            const char16_t ch = *p;
            // Left unconsumed: these marks end the current body, and the enclosing choice already
            // knows where to continue.
            if (ch == c::kForm || ch == c::kCase || ch == c::kEnd)
                return p;
            if (ch == c::kArg) {
                out += argText(p[1] - c::kBase);
                p += 2;
            } else if (ch == c::kSetting) {
                out += setting(p[1] - c::kBase);
                p += 2;
            } else if (ch == c::kPlural) {
                p = plural(p, out);
            } else if (ch == c::kSelect) {
                p = select(p, out);
            } else {
                const char16_t *start = p;
                while (*p && !isMark(*p))
                    ++p;
                out += QStringView(start, p - start);
            }
        }
        return p;
    }

private:
    // Skips one form's body, nested choices included, to the next form, case or end mark.
    static const char16_t *skipBody(const char16_t *p)
    {
        // Counts the choices opened inside this body. Their form, case and end marks are passed
        // over while depth is above 0; the first one met at depth 0 belongs to the enclosing
        // choice.
        int depth = 0;
        while (*p) {
            const char16_t ch = *p;
            if (ch == c::kPlural || ch == c::kSelect || ch == c::kArg || ch == c::kSetting) {
                depth += (ch == c::kPlural || ch == c::kSelect) ? 1 : 0;
                p += 2;
                continue;
            }
            if (ch == c::kEnd) {
                if (depth == 0)
                    return p;
                --depth;
            } else if ((ch == c::kForm || ch == c::kCase) && depth == 0) {
                return p;
            }
            ++p;
        }
        return p;
    }

    const char16_t *plural(const char16_t *p, QString &out) const
    {
        const int arg = p[1] - c::kBase;
        p += 2;
        // Bodies are only located here, since the choice depends on which forms exist. A text with
        // "one" and "other" sets bits 1 and 5, so `given` is 34.
        std::array<const char16_t *, 6> bodies{};
        unsigned given = 0;
        while (*p == c::kForm) {
            const unsigned category = p[1] - c::kBase;
            if (category < bodies.size()) {
                bodies[category] = p + 2;
                given |= 1U << category;
            }
            p = skipBody(p + 2);
        }
        const auto chosen = static_cast<size_t>(choosePluralForm(m_language, count(arg), given));
        // If the chosen form has no body, nothing is appended.
        if (bodies[chosen])
            run(bodies[chosen], out);
        // Steps over the end mark, so that the caller goes on with the text after the choice.
        return *p == c::kEnd ? p + 1 : p;
    }

    const char16_t *select(const char16_t *p, QString &out) const
    {
        // Cases are compared with the argument as it would be printed, so a number is matched by
        // its formatted digits.
        const QString choice = argText(p[1] - c::kBase);
        p += 2;
        QStringList names;
        std::vector<const char16_t *> bodies;
        while (*p == c::kCase) {
            const char16_t *name = p + 1;
            const char16_t *nameEnd = name;
            while (*nameEnd && *nameEnd != c::kCaseNameEnd)
                ++nameEnd;
            names.append(QString(reinterpret_cast<const QChar *>(name), nameEnd - name));
            // Pushed in step with `names`, so that one index finds both the name and its body.
            bodies.push_back(*nameEnd ? nameEnd + 1 : nameEnd);
            p = skipBody(bodies.back());
        }
        const qsizetype chosen = names.indexOf(chooseSelectCase(choice, names));
        if (chosen >= 0)
            run(bodies[static_cast<size_t>(chosen)], out);
        return *p == c::kEnd ? p + 1 : p;
    }

    double count(int index) const
    {
        // A bad index counts as 0, and so does a Text argument that does not parse as a number.
        if (index < 0 || index >= m_count)
            return 0;
        const Arg &arg = m_args[index];
        switch (arg.kind) {
        case Arg::Kind::Integer:
            return static_cast<double>(arg.integerValue);
        case Arg::Kind::Real:
            return arg.realValue;
        case Arg::Kind::Text:
            return arg.textValue.toDouble();
        }
        return 0;
    }

    QString argText(int index) const
    {
        // Debug builds stop on a bad index; release builds print nothing in its place.
        Q_ASSERT(index >= 0 && index < m_count);
        if (index < 0 || index >= m_count)
            return {};
        const Arg &arg = m_args[index];
        switch (arg.kind) {
        case Arg::Kind::Integer:
            return formatInteger(m_language, arg.integerValue, arg.decimal);
        case Arg::Kind::Real:
            return formatNumber(m_language, arg.realValue, arg.decimal);
        case Arg::Kind::Text:
            return arg.textValue;
        }
        return {};
    }

    // The index follows the order of kSettingNames; a new name there needs its own case here, or
    // it would print the support address.
    static QString setting(int index)
    {
        const TextSettings &settings = textSettings();
        return index == 0 ? settings.websiteAddress : settings.supportEmail;
    }

    Language m_language;
    const Arg *m_args;
    int m_count;
};

} // namespace

// The match is exact: "DE" or "de-AT" gives no language, so callers pass a bare lower-case code.
std::optional<Language> languageFromCode(QStringView code)
{
    for (size_t i = 0; i < kCodes.size(); ++i)
        if (code == QStringView(kCodes[i]))
            return static_cast<Language>(i);
    return std::nullopt;
}

QString languageCode(Language language)
{
    return QString::fromUtf16(kCodes[static_cast<size_t>(language)]);
}

Arg Arg::integer(qint64 number, bool decimal)
{
    Arg arg;
    arg.kind = Kind::Integer;
    arg.decimal = decimal;
    arg.integerValue = number;
    return arg;
}

Arg Arg::real(double number, bool decimal)
{
    Arg arg;
    arg.kind = Kind::Real;
    arg.decimal = decimal;
    arg.realValue = number;
    return arg;
}

Arg Arg::text(const QString &text)
{
    Arg arg;
    arg.textValue = text;
    return arg;
}

// The value becomes plain text, so a number passed this way gets no language formatting; as a
// plural count it is parsed back from that text.
Arg Arg::value(const QVariant &value)
{
    return text(value.toString());
}

PluralCategory pluralCategory(Language language, double count)
{
    if (!std::isfinite(count))
        return PluralCategory::Other;
    const int v = fractionDigits(count);
    const double i = std::round(count); // halves away from zero
    const double a = std::fabs(i);
    // Spanish and French have a form for whole millions: 2000000 qualifies, while 0, 1500000 and
    // 1000000.5 do not.
    const bool million = i != 0 && std::fmod(a, 1e6) == 0 && v == 0;
    switch (language) {
    case Language::De:
    case Language::En:
    case Language::Nl:
        // The check on v keeps 1.2, which rounds to 1, out of the singular.
        return i == 1 && v == 0 ? PluralCategory::One : PluralCategory::Other;
    case Language::Es:
        if (count == 1)
            return PluralCategory::One;
        return million ? PluralCategory::Many : PluralCategory::Other;
    case Language::Fr:
        if (i == 0 || i == 1)
            return PluralCategory::One;
        return million ? PluralCategory::Many : PluralCategory::Other;
    case Language::Uk: {
        if (v != 0)
            return PluralCategory::Other;
        // The last digit decides, except for the teens: 1 and 21 are One, 2 and 24 are Few, and 0,
        // 5, 11, 12 and 25 are Many.
        const double mod10 = std::fmod(a, 10);
        const double mod100 = std::fmod(a, 100);
        if (mod10 == 1 && mod100 != 11)
            return PluralCategory::One;
        if (mod10 >= 2 && mod10 <= 4 && !(mod100 >= 12 && mod100 <= 14))
            return PluralCategory::Few;
        return PluralCategory::Many;
    }
    }
    return PluralCategory::Other;
}

PluralCategory choosePluralForm(Language language, double count, unsigned givenForms)
{
    const auto has = [givenForms](PluralCategory category) {
        return (givenForms & formBit(category)) != 0;
    };
    // A form given for exactly 0, 1 or 2 wins over the language's rule: English puts 0 in Other,
    // yet a text with a "zero" form shows that form.
    if (count == 0 && has(PluralCategory::Zero))
        return PluralCategory::Zero;
    if (count == 1 && has(PluralCategory::One))
        return PluralCategory::One;
    if (count == 2 && has(PluralCategory::Two))
        return PluralCategory::Two;
    const PluralCategory category = pluralCategory(language, count);
    if (has(category))
        return category;
    if (category == PluralCategory::Two && has(PluralCategory::Few))
        return PluralCategory::Few;
    // Returned even when the text gives no such form, so the caller must cope with a missing body.
    return PluralCategory::Other;
}

QString chooseSelectCase(const QString &choice, const QStringList &cases)
{
    if (cases.contains(choice))
        return choice;
    // Accepts a qualified name by its last part: "Plan.yearly" selects the case "yearly" if no
    // case has the full name.
    const qsizetype dot = choice.lastIndexOf(u'.');
    if (dot >= 0) {
        const QString name = choice.mid(dot + 1);
        if (cases.contains(name))
            return name;
    }
    // This may be absent from `cases`; select() then finds no index and appends nothing.
    return u"other"_s;
}

QString formatNumber(Language language, double number, bool decimal)
{
    // 3.0 is written as "3". The size limit also keeps the cast to qint64 in range.
    if (isWhole(number) && std::fabs(number) < kExactWhole)
        return formatInteger(language, static_cast<qint64>(number), decimal);
    // The plain form has a point in every language and keeps all its digits.
    if (!decimal)
        return shortestFixed(number);
    if (!std::isfinite(number))
        return localeOf(language).toString(number);
    // At most three decimals, without trailing zeros: 1234.5678 becomes 1234.568, which German
    // writes as "1.234,568".
    const double rounded = std::round(number * 1000.0) / 1000.0;
    return localeOf(language).toString(rounded, 'f', QLocale::FloatingPointShortest);
}

QString formatInteger(Language language, qint64 number, bool decimal)
{
    // With `decimal`, German writes 1234567 as "1.234.567"; without it the digits stay ungrouped,
    // as an identifier or a year needs.
    return decimal ? localeOf(language).toString(number) : QString::number(number);
}

QString renderMessage(const LanguageTable &table, int key, const Arg *args, int count)
{
    Q_ASSERT(key >= 0 && key < table.count);
    if (key < 0 || key >= table.count)
        return {};
    const char16_t *text = table.texts[key];
    QString out;
    Renderer(table.language, args, count).run(text, out);
    return out;
}

} // namespace dazz::l10n
