/*
 * Turns a cropped legend into the JPEG that is sent, asks the backend to read it, builds rows from
 * the JSON answer and later reports what became of them. The wireText overloads serve both
 * directions: requests and reports write these texts, and fromWireText matches an answer's text
 * against them. Reading is strict about the status, the lists and the code texts, where a wrong
 * type throws, and lenient about marks, boxes and symbols, which fall back to a cautious value or
 * to none. Both backend calls go through the one FeatureBackendClient.
 */
#include "services/legend_scan_api.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHashFunctions>
#include <QImage>
#include <QImageReader>
#include <QUrl>

#include "services/feature_backend_client.h"
#include "services/photos/photo_encoder.h"
#include "utils/bounded_json.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace dazz {
namespace {

// A symbol picture is a thumbnail of one glyph; this is far above what one needs to decode.
constexpr int kSymbolAllocationLimitMb = 4;

// Missing and null both give none, while any other value that is not text throws and so ends the
// reading of the whole answer: a code sent as the number 310 is an error, not the text "310".
std::optional<QString> optionalText(const Json &json, const char *key)
{
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw std::runtime_error(std::string("\"") + key + "\" is not text");
    return QString::fromStdString(found->get<std::string>());
}

// The lenient counterpart of optionalText: a wrong type or an empty text counts as none, so a
// flawed symbol does not cost the rows around it.
std::optional<QString> nonEmptyText(const Json &json, const char *key)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string() || found->get_ref<const std::string &>().empty())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// Compares against wireText itself, so reading and writing share one spelling. Only the listed
// values are tried: a new enumerator needs both a text in wireText and a place in the caller's
// array, or its text reads as none.
template <typename E, std::size_t N>
std::optional<E> fromWireText(const Json &value, const std::array<E, N> &values)
{
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get<std::string>());
    for (const E candidate : values) {
        if (wireText(candidate) == text)
            return candidate;
    }
    return std::nullopt;
}

// The picture of an answer's symbol, kept only when it is a small PNG or JPEG that decodes.
std::optional<QByteArray> symbolPicture(const Json &json)
{
    const auto found = json.find("picture");
    if (found == json.end() || !found->is_string() || found->get_ref<const std::string &>().empty())
        return std::nullopt;
    // With the abort flag a character outside the base64 alphabet makes the decoding fail instead
    // of being skipped.
    const auto decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromStdString(found->get<std::string>()),
                                       QByteArray::AbortOnBase64DecodingErrors);
    // The size is checked before any image code sees the bytes: 65,536 bytes pass, 65,537 do not.
    if (!decoded || decoded.decoded.isEmpty()
        || decoded.decoded.size() > LegendSymbol::kMaxPictureBytes) {
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(decoded.decoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The limit counts decoded pixels, not file size. A PNG of a few kilobytes can hold 2000 x
    // 2000 pixels, about 15 MB at 4 bytes each, and is refused here.
    reader.setAllocationLimit(kSymbolAllocationLimitMb);
    // No format was set on the reader, so this one is found from the bytes. Other formats that Qt
    // could decode are turned away.
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg")
        return std::nullopt;
    // Decoding is only a test: the image is dropped and the received bytes are what the symbol
    // keeps.
    if (reader.read().isNull())
        return std::nullopt;
    return decoded.decoded;
}

// Gives an empty box unless there are exactly four numbers; one bad side discards all four. For
// example [-0.1, 0.2, 0.5, 1.3] is clamped to 0, 0.2, 0.5, 1, a box 0.5 wide and 0.8 high.
QRectF rowBox(const Json &json)
{
    const auto found = json.find("box");
    if (found == json.end() || !found->is_array() || found->size() != 4)
        return {};
    std::array<double, 4> sides{};
    for (std::size_t i = 0; i < 4; ++i) {
        const Json &value = (*found)[i];
        if (!value.is_number())
            return {};
        // the screens cut and mark the picture with these: keep them inside it
        sides[i] = std::clamp(value.get<double>(), 0.0, 1.0);
    }
    return QRectF(QPointF(sides[0], sides[1]), QPointF(sides[2], sides[3]));
}

// Ties the shared client to this feature's failures: two fixed kinds, and a function instantiated
// with BadImage, Limit and Server.
constexpr BackendCallKinds<LegendScanFailure> kCallKinds{
    LegendScanFailure::Offline,
    LegendScanFailure::Server,
    &pictureUploadKind<LegendScanFailure,
                       LegendScanFailure::BadImage,
                       LegendScanFailure::Limit,
                       LegendScanFailure::Server>};
constexpr FeatureCallNames kNames{u"Legend scan", u"legend-scan"};

} // namespace

// The switches here have no default, so a compiler that warns about unhandled enumerators can
// point at a missing text. The return after the switch serves only values outside the enumerators.
QString wireText(LegendScanSource source)
{
    switch (source) {
    case LegendScanSource::File:
        return u"file"_s;
    case LegendScanSource::Paste:
        return u"paste"_s;
    case LegendScanSource::Drop:
        return u"drop"_s;
    }
    return u"file"_s;
}

// Used by fromWireText to recognise the answer's status, so changing a text here changes which
// answers are accepted.
QString wireText(LegendScanStatus status)
{
    switch (status) {
    case LegendScanStatus::Ok:
        return u"ok"_s;
    case LegendScanStatus::TooSmall:
        return u"too_small"_s;
    case LegendScanStatus::NothingFound:
        return u"nothing_found"_s;
    }
    return u"ok"_s;
}

QString wireText(LegendRowMark mark)
{
    switch (mark) {
    case LegendRowMark::Corrected:
        return u"corrected"_s;
    case LegendRowMark::Check:
        return u"check"_s;
    case LegendRowMark::NotRead:
        return u"not_read"_s;
    case LegendRowMark::Unknown:
        return u"unknown"_s;
    }
    return u"check"_s;
}

QString wireText(LegendSymbolMark mark)
{
    return mark == LegendSymbolMark::NotRead ? u"not_read"_s : u"check"_s;
}

QString wireText(LegendOutcomeHow how)
{
    switch (how) {
    case LegendOutcomeHow::InKit:
        return u"in_kit"_s;
    case LegendOutcomeHow::LeftOut:
        return u"left_out"_s;
    case LegendOutcomeHow::Unticked:
        return u"unticked"_s;
    case LegendOutcomeHow::Picked:
        return u"picked"_s;
    case LegendOutcomeHow::Typed:
        return u"typed"_s;
    case LegendOutcomeHow::Custom:
        return u"custom"_s;
    }
    return u"in_kit"_s;
}

QString wireText(LegendOutcomeResult result)
{
    return result == LegendOutcomeResult::Added ? u"added"_s : u"closed"_s;
}

// Also becomes the message of LegendScanException, through its constructor.
QString failureName(LegendScanFailure failure)
{
    switch (failure) {
    case LegendScanFailure::Offline:
        return u"offline"_s;
    case LegendScanFailure::Server:
        return u"server"_s;
    case LegendScanFailure::Limit:
        return u"limit"_s;
    case LegendScanFailure::BadImage:
        return u"badImage"_s;
    }
    return u"server"_s;
}

LegendScanException::LegendScanException(LegendScanFailure failure)
    : Error(failureName(failure))
    , m_failure(failure)
{}

QString LegendScanException::typeName() const
{
    return u"LegendScanException"_s;
}

// A missing "mark" means no symbol at all, while a null one means a symbol the reader is sure of.
std::optional<LegendSymbol> LegendSymbol::fromJson(const Json &json)
{
    if (!json.is_object() || !json.contains("mark"))
        return std::nullopt;
    LegendSymbol symbol;
    symbol.character = nonEmptyText(json, "char");
    symbol.outline = nonEmptyText(json, "outline");
    symbol.picture = symbolPicture(json);
    const Json &mark = json.at("mark");
    if (!mark.is_null()) {
        // A mark that is not recognised becomes Check rather than none, because none would pass
        // the symbol off as sure and the review would no longer hold it back for the user.
        symbol.mark =
            fromWireText(mark, std::array{LegendSymbolMark::Check, LegendSymbolMark::NotRead})
                .value_or(LegendSymbolMark::Check);
    }
    return symbol;
}

LegendRow LegendRow::fromJson(const Json &json)
{
    LegendRow row;
    row.code = optionalText(json, "code");
    row.read = optionalText(json, "read");
    if (const auto mark = json.find("mark"); mark != json.end() && !mark->is_null()) {
        // The same caution as for symbols: an unfamiliar mark, or one that is not text, asks for a
        // check instead of counting as sure.
        row.mark = fromWireText(mark.value(),
                                std::array{LegendRowMark::Corrected,
                                           LegendRowMark::Check,
                                           LegendRowMark::NotRead,
                                           LegendRowMark::Unknown})
                       .value_or(LegendRowMark::Check);
    }
    // Missing or null leaves the list empty and another type throws, but single entries that are
    // not text are just skipped.
    if (const auto candidates = json.find("candidates");
        candidates != json.end() && !candidates->is_null()) {
        if (!candidates->is_array())
            throw std::runtime_error("\"candidates\" is not a list");
        for (const Json &candidate : *candidates) {
            if (candidate.is_string())
                row.candidates.append(QString::fromStdString(candidate.get<std::string>()));
        }
    }
    row.box = rowBox(json);
    // Null needs no test of its own: LegendSymbol::fromJson gives none for whatever is not an
    // object.
    if (const auto symbol = json.find("symbol"); symbol != json.end())
        row.symbol = LegendSymbol::fromJson(symbol.value());
    return row;
}

// The status is settled first, so an answer with an unknown one throws before its rows are looked
// at. Missing or null rows leave an empty list, whatever the status.
LegendScanAnswer LegendScanAnswer::fromJson(const Json &json)
{
    if (!json.is_object())
        throw std::runtime_error("the answer is not an object");
    LegendScanAnswer answer;
    const auto status = json.find("status");
    const auto known = status == json.end()
                           ? std::nullopt
                           : fromWireText(status.value(),
                                          std::array{LegendScanStatus::Ok,
                                                     LegendScanStatus::TooSmall,
                                                     LegendScanStatus::NothingFound});
    if (!known) {
        // Shows the offending value in the error: text as it is, other types as JSON, a missing
        // status as null.
        const std::string shown = status == json.end()  ? std::string("null")
                                  : status->is_string() ? status->get<std::string>()
                                                        : status->dump();
        throw std::runtime_error("Unknown status " + shown);
    }
    answer.status = *known;
    answer.scanId = optionalText(json, "scanId");
    if (const auto rows = json.find("rows"); rows != json.end() && !rows->is_null()) {
        if (!rows->is_array())
            throw std::runtime_error("\"rows\" is not a list");
        for (const Json &row : *rows) {
            if (!row.is_object())
                throw std::runtime_error("a row is not an object");
            answer.rows.append(LegendRow::fromJson(row));
        }
    }
    return answer;
}

QString LegendOutcomeRow::toString() const
{
    // The last two values go in with one arg call, so a code that itself contains "%3" is not
    // filled in with the outcome text.
    return u"LegendOutcomeRow(%1, %2, %3)"_s.arg(index).arg(finalCode.value_or(u"null"_s),
                                                            wireText(how));
}

// Covers the same fields as operator==, so equal rows hash alike. has_value is mixed in to tell a
// missing code from an empty one, which compare as different.
size_t qHash(const LegendOutcomeRow &row, size_t seed) noexcept
{
    return qHashMulti(seed,
                      row.index,
                      row.finalCode.value_or(QString()),
                      row.finalCode.has_value(),
                      static_cast<int>(row.how));
}

// Found by nlohmann through the argument's namespace whenever a row is turned into JSON, as in
// reportOutcome. Row 3 typed as X12 gives index 3, final "X12", how "typed"; without a code, final
// is written as null, not left out.
void to_json(Json &json, const LegendOutcomeRow &row)
{
    json = Json::object();
    json["index"] = row.index;
    json["final"] = row.finalCode ? Json(row.finalCode->toStdString()) : Json(nullptr);
    json["how"] = wireText(row.how).toStdString();
}

LegendScanApi::LegendScanApi(HttpClient &http,
                             Clock &clock,
                             QString backendUrl,
                             TokenProvider token,
                             VersionProvider version)
    : m_calls(http, clock, std::move(backendUrl), std::move(token), std::move(version), kNames)
{}

QCoro::Task<LegendScanAnswer>
LegendScanApi::scan(QByteArray jpeg, QString projectId, LegendScanSource source)
{
    const QString base = m_calls.backendUrl();
    // The builder owns copies of all it needs and does not refer to this object, as the client
    // calls it with the token and version. It leaves its captures unchanged, so it can build the
    // same request more than once.
    FeatureBackendClient::RequestBuilder build = [base,
                                                  jpeg = std::move(jpeg),
                                                  projectId = std::move(projectId),
                                                  source](const QString &token,
                                                          const QString &version) {
        const QByteArray query = "projectId=" + queryValue(projectId)
                                 + "&source=" + queryValue(wireText(source))
                                 + "&platform=windows&version=" + queryValue(version);
        return pictureUpload(
            base + u"/api/legend-scan?"_s + QString::fromLatin1(query), token, jpeg, kScanTimeout);
    };
    return m_calls.call<LegendScanException>(
        std::move(build), kScanTimeout, kRowJsonBytes, &LegendScanAnswer::fromJson, kCallKinds);
}

QCoro::Task<> LegendScanApi::reportOutcome(QString scanId,
                                           LegendOutcomeResult result,
                                           QList<LegendOutcomeRow> rows)
{
    Json body = Json::object();
    body["result"] = wireText(result).toStdString();
    // Starting from an array keeps an empty report as [] instead of null.
    Json list = Json::array();
    for (const LegendOutcomeRow &row : rows)
        list.push_back(row);
    body["rows"] = std::move(list);
    return m_calls.reportOutcome(
        u"/api/legend-scan"_s, std::move(scanId), std::move(body), kOutcomeTimeout);
}

QCoro::Task<QByteArray> encodeLegendPicture(QImage picture, const PhotoEncoder *encoder)
{
    // The picture goes through PNG, which is lossless, so the JPEG step is the only one that costs
    // quality. The inner scope ends the buffer before its bytes are used.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "PNG"))
            throw FileReadError(u"the legend picture could not be written as PNG"_s);
    }
    const QString path = QDir::tempPath() + u"/legend_scan_"_s
                         + QString::number(std::chrono::duration_cast<std::chrono::microseconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count())
                         + u".png"_s;
    // A failure is kept here and thrown again only after the removal below, so that step runs on
    // both paths.
    std::exception_ptr failure;
    QByteArray jpeg;
    try {
        QFile file(path);
        // A short write counts as a failure, and flush brings out errors that QFile's buffering
        // would otherwise hold back. The file is closed before the encoder opens it by its path.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(png) != png.size()
            || !file.flush()) {
            throw FileReadError(u"the legend picture could not be written: "_s
                                + file.errorString());
        }
        file.close();
        // Lives in the coroutine across the co_await, as the encoding may still be using it. An
        // encoder passed in must likewise outlive the returned task.
        const PhotoEncoder own{};
        jpeg = co_await (encoder ? *encoder : own).encodeForLegendScan(path);
    } catch (...) {
        failure = std::current_exception();
    }
    // The error_code overload keeps a failed removal from throwing, so the JPEG or the saved
    // failure still reaches the caller.
    std::error_code ignored;
    std::filesystem::remove(path.toStdString(), ignored);
    if (failure)
        std::rethrow_exception(failure);
    co_return jpeg;
}

} // namespace dazz
