#pragma once

#include <chrono>
#include <optional>
#include <variant>

#include <QString>

namespace dazz {

class AppLocalizations;
class Currency;
class LocalDateTime;

// Shared display formats and parsers, the same in every feature. Plain functions; any thread.

// "MMMM dd, yyyy" and "MMM dd, yyyy" (March 05, 2024 / Mar 05, 2024).
inline constexpr auto kDatePattern = u"MMMM dd, yyyy";
inline constexpr auto kShortDatePattern = u"MMM dd, yyyy";
// Anything but a decimal digit; strips a colour code down to its number.
inline constexpr auto kNonDigitsPattern = u"[^0-9]";

// Whole hours and minutes in English, whatever the interface language: "2 Hours 30 Minutes",
// "1 Hour", "45 Minutes"; empty under one minute.
QString formattedHoursDuration(std::chrono::microseconds duration);
// "45 min", "2 h", "2 h 5 min" in the interface language.
QString shortDurationLabel(const AppLocalizations &l10n, std::chrono::microseconds duration);
// Whole values without decimals, others with one, rounded ("3", "2.5").
QString formattedDouble(double value);
// The same; none for none.
std::optional<QString> formattedDouble(std::optional<double> value);
// Like formattedDouble, with an exact half written "½" ("2½", "½").
QString formattedBags(double bags);
// Up to two decimals, no grouping ("12", "12.5", "12.35", "1234.5"); empty for none.
QString removeDecimalZeroFormat(std::optional<double> value);
// The date in kDatePattern with month names in the interface language ("März 05, 2024").
QString formatLongDate(const AppLocalizations &l10n, const LocalDateTime &date);
// The currency's symbol directly before its formatted amount.
QString formatMoney(const Currency &currency, double amount);

// A decimal number with "," or "." as the mark; none for none or anything else.
std::optional<double> doubleParser(const std::optional<QString> &text);
// A drill count: "1.500", "1,500", "12 345" with thousands separators give whole numbers,
// anything else is read as a decimal.
std::optional<double> drillCountParser(const std::optional<QString> &text);

// A text or a whole number, as stored in loosely typed documents.
using LooseInteger = std::variant<std::monostate, QString, qint64, double>;
// None for none or unreadable text; throws dazz::Error for a number that is not whole.
std::optional<qint64> stringOrIntToInt(const LooseInteger &value);
// The first capture group of the pattern's first match; none without a match or a group.
std::optional<QString> capturedRegExpGroup(const QString &text, const QString &pattern);

// Whether the text is an acceptable shop link (a host with a dot, with or without a scheme).
bool validateUrl(const QString &text);

} // namespace dazz
