/*
 * Turns durations, numbers, money and dates into display text, and reads typed or stored values
 * back. Both duration formats share split, and drillCountParser tries thousands separators before
 * handing over to doubleParser. The parsers answer none for unreadable text, so callers must check
 * the result; stringOrIntToInt also throws for a number that is not whole. The fixed patterns are
 * static and compiled once, on first use.
 */
#include "models/labels/formatting_helpers.h"

#include <cmath>

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include "l10n/app_localizations.h"
#include "models/currency.h"
#include "models/date_time.h"
#include "models/filter_options.h"
#include "utils/error.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

struct HoursMinutes
{
    qint64 hours = 0;
    qint64 minutes = 0;
};

HoursMinutes split(std::chrono::microseconds duration)
{
    // The cast cuts toward zero, so 119 seconds count as 1 minute. 9000 seconds give 150 minutes,
    // split into 2 hours and 30 minutes.
    const auto totalMinutes = std::chrono::duration_cast<std::chrono::minutes>(duration).count();
    return HoursMinutes{totalMinutes / 60, totalMinutes % 60};
}

} // namespace

QString formattedHoursDuration(std::chrono::microseconds duration)
{
    const auto [hours, minutes] = split(duration);
    QString text;
    if (hours >= 1)
        text = QString::number(hours) + (hours >= 2 ? u" Hours"_s : u" Hour"_s);
    // Either part is left out when it is below 1, and the space is added only after an hours part:
    // 60 minutes give "1 Hour" with nothing trailing.
    if (minutes >= 1) {
        if (!text.isEmpty())
            text += u' ';
        text += QString::number(minutes) + (minutes >= 2 ? u" Minutes"_s : u" Minute"_s);
    }
    return text;
}

QString shortDurationLabel(const AppLocalizations &l10n, std::chrono::microseconds duration)
{
    const auto [hours, minutes] = split(duration);
    // Zero hours are handled first, so a duration under one minute shows as 0 minutes here, where
    // formattedHoursDuration gives an empty text.
    if (hours == 0)
        return l10n.statsMinutesShort(QString::number(minutes));
    if (minutes == 0)
        return l10n.statsHoursShort(QString::number(hours));
    return l10n.statsHoursMinutes(QString::number(hours), QString::number(minutes));
}

std::optional<QString> formattedDouble(std::optional<double> value)
{
    if (!value)
        return std::nullopt;
    return formattedDouble(*value);
}

QString formattedBags(double bags)
{
    const double whole = std::trunc(bags);
    // Comparing exactly works because 0.5 has an exact binary form. 2.5 gives "2½" and 0.5 gives
    // "½" without a leading zero, while 2.49 goes to formattedDouble.
    if (std::abs(bags - whole) == 0.5) {
        const QString wholeText = whole == 0.0 ? QString() : QString::number(whole, 'f', 0);
        return wholeText + u"½"_s;
    }
    return formattedDouble(bags);
}

QString removeDecimalZeroFormat(std::optional<double> value)
{
    if (!value)
        return QString();
    // The default locale decides the decimal mark. The shortcut below needs its conditions: under
    // 1e15 the cast to qint64 is exact, the sign test keeps out -0.0, and the zero digit test
    // keeps out locales with digits other than those QString::number writes.
    QLocale locale;
    // Whole numbers (most sizes) need no rounding and no decimal mark: the kit lists format
    // thousands of them per screen.
    if (*value >= 0 && *value < 1e15 && !std::signbit(*value) && *value == std::floor(*value)
        && locale.zeroDigit() == u"0"_s)
        return QString::number(static_cast<qint64>(*value));
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(*value, 'f', 2);
    const QString mark = locale.decimalPoint();
    // Zeros may go only after a decimal mark, or "100" would shrink to "1". "12.50" becomes
    // "12.5"; "12.00" becomes "12." and then loses the mark too.
    if (text.contains(mark)) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(mark))
            text.chop(mark.size());
    }
    return text;
}

QString formatMoney(const Currency &currency, double amount)
{
    return currency.symbolBeforeAmount() + currency.formatNumber(amount);
}

std::optional<double> doubleParser(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString normalised = text->trimmed();
    // A comma becomes a point, so "2,5" reads as 2.5, but "1,500" reads as 1.5; drillCountParser
    // therefore looks for groups before calling this.
    normalised.replace(u',', u'.');
    static const QRegularExpression decimal(u"^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"_s);
    if (!decimal.match(normalised).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = normalised.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> drillCountParser(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    // one to three digits, then groups of three after one and the same separator
    static const QRegularExpression grouped(
        u"^[1-9]\\d{0,2}([,. '\u00A0\u202F\u2019])\\d{3}(?:\\1\\d{3})*$"_s);
    // The back reference demands one separator throughout: "1.500.000" gives 1500000, while
    // "1.500,000" does not match and ends as none. "0.500" starts with a zero, so it is read as
    // the decimal 0.5.
    if (grouped.match(trimmed).hasMatch()) {
        static const QRegularExpression nonDigits(QString::fromUtf16(kNonDigitsPattern));
        return QString(trimmed).remove(nonDigits).toDouble();
    }
    return doubleParser(trimmed);
}

std::optional<qint64> stringOrIntToInt(const LooseInteger &value)
{
    if (std::holds_alternative<std::monostate>(value))
        return std::nullopt;
    // Text must be a plain integer after trimming: " 42 " gives 42, but "4.0" gives none, although
    // the double 4.0 below gives 4.
    if (const auto *text = std::get_if<QString>(&value)) {
        bool ok = false;
        const qint64 number = text->trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(number) : std::nullopt;
    }
    if (const auto *number = std::get_if<qint64>(&value))
        return *number;
    const double real = std::get<double>(value);
    // Infinity equals its own truncation, so the finite test is needed beside the comparison. 4.5
    // throws.
    if (!std::isfinite(real) || real != std::trunc(real))
        throw Error(u"not a whole number: "_s + QString::number(real));
    return static_cast<qint64>(real);
}

std::optional<QString> capturedRegExpGroup(const QString &text, const QString &pattern)
{
    const QRegularExpression expression(pattern);
    // The pattern comes from the caller and is compiled on each call. A broken pattern, or one
    // without a group, gives none instead of an error.
    if (!expression.isValid() || expression.captureCount() < 1)
        return std::nullopt;
    const QRegularExpressionMatch match = expression.match(text);
    // A group that took no part in the match starts at -1 and gives none; a group that matched
    // nothing at a real position gives an empty string.
    if (!match.hasMatch() || match.capturedStart(1) < 0)
        return std::nullopt;
    return match.captured(1);
}

QString formatLongDate(const AppLocalizations &l10n, const LocalDateTime &date)
{
    // Uses the locale of the given localizations, not the default one, so month names follow the
    // interface language. The time of day is dropped.
    return QLocale(l10n.localeName())
        .toString(date.toQDateTime().date(), QStringView(kDatePattern));
}

// Works in three steps: a rough shape without spaces, a strict parse by QUrl, then a check of the
// host. Without a scheme, an "@" before the first slash is refused, so a mail address does not
// pass as a link.
bool validateUrl(const QString &text)
{
    static const QRegularExpression shape(
        u"^(?:(https?://)[^\\s/?#]+|[^\\s/?#@]+)(?:[/?#]\\S*)?$"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return false;
    const QString withScheme = match.capturedStart(1) >= 0 ? text : u"https://"_s + text;
    const QUrl url(withScheme, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    // The host needs at least two non-empty parts: "shop.com" passes, "localhost" and "shop..com"
    // do not.
    static const QRegularExpression host(u"^[^.]+(?:\\.[^.]+)+$"_s);
    return host.match(url.host()).hasMatch();
}

} // namespace dazz
