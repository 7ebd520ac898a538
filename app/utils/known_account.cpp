/*
 * Turns a KnownAccount into a JSON object and reads one back, with the dates carried as ISO-8601
 * text. Writing uses one fixed UTC form, while reading takes several forms through parseIso. The
 * member readers give nothing for a missing or mistyped member, and fromJson gathers their results
 * before it decides, so an entry is read whole or not at all.
 */
#include "utils/known_account.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace std::chrono;
using Json = nlohmann::ordered_json;

namespace dazz {
namespace {

std::string isoUtcText(Instant instant)
{
    // floor rounds towards the past, so an instant before 1970 still gets a time of day counted up
    // from 00:00.
    const auto day = floor<days>(instant);
    const year_month_day date(day);
    const hh_mm_ss time(instant - day);
    const auto micros = time.subseconds().count();
    QString text = u"%1-%2-%3T%4:%5:%6.%7"_s.arg(static_cast<int>(date.year()), 4, 10, QChar(u'0'))
                       .arg(static_cast<unsigned>(date.month()), 2, 10, QChar(u'0'))
                       .arg(static_cast<unsigned>(date.day()), 2, 10, QChar(u'0'))
                       .arg(time.hours().count(), 2, 10, QChar(u'0'))
                       .arg(time.minutes().count(), 2, 10, QChar(u'0'))
                       .arg(time.seconds().count(), 2, 10, QChar(u'0'))
                       .arg(micros / 1000, 3, 10, QChar(u'0'));
    // 120000 microseconds print as .120; 123456 print 123 above and 456 here.
    if (micros % 1000 != 0)
        text += u"%1"_s.arg(micros % 1000, 3, 10, QChar(u'0'));
    text += u'Z';
    return text.toStdString();
}

// Date, optional time with any fraction (kept to microseconds), then "Z", an offset, or
// nothing for local time.
std::optional<Instant> parseIso(const QString &text)
{
    static const QRegularExpression pattern(
        uR"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?)"
        uR"((Z|z|[+-]\d{2}(?::?\d{2})?)?$)"_s);
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(
        match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Groups that did not match convert to 0, so a date alone means midnight and missing seconds
    // mean :00.
    const QTime time(
        match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Padding on the right keeps the place value: "5" becomes 500000 microseconds. Digits after
    // the sixth are cut, not rounded.
    const QString fraction = match.captured(7).left(6).leftJustified(6, u'0');
    const qint64 micros = fraction.toLongLong();
    const QString zone = match.captured(8);
    qint64 msecs = 0;
    if (zone.isEmpty()) {
        msecs = QDateTime(date, time).toMSecsSinceEpoch();
    } else {
        msecs = QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch();
        if (zone != u"Z"_s && zone != u"z"_s) {
            // Without the colon, +05:30 and +0530 read alike; +05 is three characters long and has
            // no minutes.
            const QString digits = QString(zone).remove(u':');
            const int sign = digits.startsWith(u'-') ? -1 : 1;
            const int hours = digits.mid(1, 2).toInt();
            const int minutes = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
            // An offset tells how far the written time is ahead of UTC, so it is subtracted:
            // 12:00+05:30 loses 330 minutes and gives 06:30 UTC.
            msecs -= sign * (hours * 60 + minutes) * 60'000LL;
        }
    }
    return Instant(microseconds(msecs * 1000 + micros));
}

std::optional<QString> textMember(const Json &json, const char *name)
{
    const auto found = json.find(name);
    // The type is tested first because get would throw on a member that is not text.
    if (found == json.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

std::optional<Instant> dateMember(const Json &json, const char *name)
{
    const auto text = textMember(json, name);
    if (!text)
        return std::nullopt;
    return parseIso(*text);
}

} // namespace

Json KnownAccount::toJson() const
{
    return Json{{"uid", uid.toStdString()},
                {"type", type.toStdString()},
                {"first_seen", isoUtcText(firstSeen)},
                {"last_seen", isoUtcText(lastSeen)},
                {"source", source.toStdString()}};
}

std::optional<KnownAccount> KnownAccount::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    auto uid = textMember(json, "uid");
    auto type = textMember(json, "type");
    auto source = textMember(json, "source");
    const auto firstSeen = dateMember(json, "first_seen");
    const auto lastSeen = dateMember(json, "last_seen");
    if (!uid || uid->isEmpty() || !type || !source || !firstSeen || !lastSeen)
        return std::nullopt;
    // Filled by position, so this must follow the field order of KnownAccount; swapping two of the
    // texts would still compile.
    return KnownAccount{
        std::move(*uid), std::move(*type), *firstSeen, *lastSeen, std::move(*source)};
}

} // namespace dazz
