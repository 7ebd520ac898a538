#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QRectF>
#include <QString>

#include "services/feature_backend_client.h"
#include "utils/error.h"

class QImage;

namespace dazz {

class Clock;
class HttpClient;
class PhotoEncoder;

enum class LegendScanSource
{
    File,
    Paste,
    Drop,
};

enum class LegendScanStatus
{
    Ok,
    TooSmall,
    NothingFound,
};

enum class LegendRowMark
{
    Corrected,
    Check,
    NotRead,
    Unknown,
};

enum class LegendSymbolMark
{
    Check,
    NotRead,
};

enum class LegendScanFailure
{
    Offline,
    Server,
    Limit,
    BadImage,
};

enum class LegendOutcomeResult
{
    Added,
    Closed,
};

enum class LegendOutcomeHow
{
    InKit,
    LeftOut,
    Unticked,
    Picked,
    Typed,
    Custom,
};

// The texts that travel in requests, answers and analytics.
QString wireText(LegendScanSource source);
QString wireText(LegendScanStatus status);
QString wireText(LegendRowMark mark);
QString wireText(LegendSymbolMark mark);
QString wireText(LegendOutcomeHow how);
QString wireText(LegendOutcomeResult result);   // "added", "closed"
QString failureName(LegendScanFailure failure); // "offline", "server", "limit", "badImage"

// A scan that gave no usable answer, with the one kind the screens show.
class LegendScanException : public Error
{
public:
    explicit LegendScanException(LegendScanFailure failure);
    QString typeName() const override;

    LegendScanFailure failure() const { return m_failure; }

private:
    LegendScanFailure m_failure;
};

// The symbol printed on a legend line.
struct LegendSymbol
{
    std::optional<QString> character;
    std::optional<QString> outline;
    std::optional<QByteArray> picture; // PNG or JPEG, at most kMaxPictureBytes, decodable
    std::optional<LegendSymbolMark> mark;

    static constexpr qsizetype kMaxPictureBytes = 64 * 1024;

    // None unless `json` is an object holding "mark". Never throws.
    static std::optional<LegendSymbol> fromJson(const nlohmann::ordered_json &json);

    friend bool operator==(const LegendSymbol &, const LegendSymbol &) = default;
};

// One line of the legend as the backend read it.
struct LegendRow
{
    std::optional<QString> code;       // the corrected code when mark is Corrected
    std::optional<QString> read;       // what the photo shows, before any correction
    std::optional<LegendRowMark> mark; // none: the backend is sure
    QList<QString> candidates;
    QRectF box; // fractions 0..1 of the picture, left/top/right/bottom; empty when none
    std::optional<LegendSymbol> symbol;

    // Throws nlohmann's errors for a field of the wrong type.
    static LegendRow fromJson(const nlohmann::ordered_json &json);

    friend bool operator==(const LegendRow &, const LegendRow &) = default;
};

struct LegendScanAnswer
{
    std::optional<QString> scanId; // none: no outcome is reported
    LegendScanStatus status = LegendScanStatus::Ok;
    QList<LegendRow> rows;

    // Throws on any unreadable part; no partial answer.
    static LegendScanAnswer fromJson(const nlohmann::ordered_json &json);

    friend bool operator==(const LegendScanAnswer &, const LegendScanAnswer &) = default;
};

// What became of one row, for the outcome report.
struct LegendOutcomeRow
{
    int index = 0;
    std::optional<QString> finalCode;
    LegendOutcomeHow how = LegendOutcomeHow::InKit;

    QString toString() const; // "LegendOutcomeRow(3, X12, typed)"

    friend bool operator==(const LegendOutcomeRow &, const LegendOutcomeRow &) = default;
};

size_t qHash(const LegendOutcomeRow &row, size_t seed = 0) noexcept;
void to_json(nlohmann::ordered_json &json, const LegendOutcomeRow &row);

// The client of the backend's legend reader: one scan request per photo and, afterwards, the
// report of what the user did with the rows. Keeps no state between calls. UI thread.
class LegendScanApi
{
public:
    using TokenProvider = FeatureBackendClient::TokenProvider;
    using VersionProvider = FeatureBackendClient::VersionProvider;

    static constexpr std::chrono::milliseconds kScanTimeout{60'000};
    static constexpr std::chrono::milliseconds kOutcomeTimeout{20'000};

    // `http`, `clock` outlive the api. `backendUrl` is the base ("https://host").
    LegendScanApi(HttpClient &http,
                  Clock &clock,
                  QString backendUrl,
                  TokenProvider token,
                  VersionProvider version);

    // Throws LegendScanException only.
    QCoro::Task<LegendScanAnswer> scan(QByteArray jpeg, QString projectId, LegendScanSource source);
    // Never throws; logs a warning when the report is not delivered.
    QCoro::Task<>
    reportOutcome(QString scanId, LegendOutcomeResult result, QList<LegendOutcomeRow> rows);

private:
    FeatureBackendClient m_calls;
};

// The cropped legend as the JPEG that is sent: written to a temporary "legend_scan_<µs>.png",
// encoded by `encoder` (a new one when null) at most 2400 px long, the file deleted in every
// case. Throws what the encoder throws.
QCoro::Task<QByteArray> encodeLegendPicture(QImage picture, const PhotoEncoder *encoder = nullptr);

} // namespace dazz
