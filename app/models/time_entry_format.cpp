/*
 * Formats a local date and time for one locale. The clock text and the twelve-hour answer both
 * rest on clockPattern(), so they cannot disagree. The day texts take their field order from a
 * fixed table chosen by language, while QLocale supplies the month and weekday names.
 */
#include "models/time_entry_format.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

struct DayPatterns
{
    QLatin1StringView language;
    QLatin1StringView day;
    QLatin1StringView shortDay;
};

// Qt has no date skeletons; these are the common forms of each interface language
constexpr DayPatterns kDayPatterns[] = {
    {"en"_L1, "dddd, MMMM d"_L1, "ddd, MMM d"_L1},
    {"de"_L1, "dddd, d. MMMM"_L1, "ddd, d. MMM"_L1},
    {"es"_L1, "dddd, d 'de' MMMM"_L1, "ddd, d MMM"_L1},
    {"fr"_L1, "dddd d MMMM"_L1, "ddd d MMM"_L1},
    {"nl"_L1, "dddd d MMMM"_L1, "ddd d MMM"_L1},
    {"uk"_L1, "dddd, d MMMM"_L1, "ddd, d MMM"_L1},
};

const DayPatterns &dayPatternsOf(const QLocale &locale)
{
    // QLocale::name() joins language and territory with an underscore, so "de_DE" is looked up as
    // "de".
    const QString language = locale.name().section(u'_', 0, 0);
    for (const DayPatterns &patterns : kDayPatterns) {
        if (patterns.language == language)
            return patterns;
    }
    // A language without a row gets the first one, so English has to stay at the top of the table.
    return kDayPatterns[0];
}

// The pattern without its quoted literals, where a letter is not a field.
QString withoutQuoted(const QString &pattern)
{
    static const QRegularExpression kQuoted(u"'[^']*'"_s);
    return QString(pattern).remove(kQuoted);
}

} // namespace

TimeEntryFormat::TimeEntryFormat(QLocale locale, bool alwaysUse24HourFormat)
    : m_locale(std::move(locale))
    , m_alwaysUse24HourFormat(alwaysUse24HourFormat)
{}

TimeEntryFormat TimeEntryFormat::of(const QString &languageTag, bool alwaysUse24HourFormat)
{
    return TimeEntryFormat(QLocale(languageTag), alwaysUse24HourFormat);
}

QString TimeEntryFormat::clockPattern() const
{
    if (m_alwaysUse24HourFormat)
        return u"HH:mm"_s;
    // Takes the seconds out together with the separator before them: "h:mm:ss AP" becomes "h:mm
    // AP".
    static const QRegularExpression kSeconds(u"[:.]ss?"_s);
    return m_locale.timeFormat(QLocale::ShortFormat).remove(kSeconds);
}

QString TimeEntryFormat::clock(const LocalDateTime &at) const
{
    return m_locale.toString(QTime(at.hour(), at.minute()), clockPattern());
}

bool TimeEntryFormat::isTwelveHour() const
{
    // Quoted text has to go first, or an "a" inside a literal word would pass for the day-period
    // field.
    const QString fields = withoutQuoted(clockPattern());
    return fields.contains(u'a', Qt::CaseInsensitive);
}

QString TimeEntryFormat::day(const LocalDateTime &at) const
{
    return m_locale.toString(at.date(), QString(dayPatternsOf(m_locale).day));
}

QString TimeEntryFormat::shortDay(const LocalDateTime &at) const
{
    return m_locale.toString(at.date(), QString(dayPatternsOf(m_locale).shortDay));
}

} // namespace dazz
