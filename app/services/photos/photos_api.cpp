/*
 * Uploads a photo with its thumbnail to addresses the backend hands out, and asks the backend to
 * release photos by URL. upload runs uploadOnce, and once more when a PUT is answered with 403;
 * uploadOnce posts type and sizes, checks the two targets in the answer, runs both PUTs side by
 * side and returns the photo's URL. withNetworkRetry sits around the targets request and each PUT,
 * repeats after a connection error and turns other errors into PhotoUploadException with the
 * stage's name. The free coroutines take pointers to client and clock and copies of the rest, so
 * they do not depend on the PhotosApi object.
 */
#include "services/photos/photos_api.h"

#include <memory>

#include <nlohmann/json.hpp>

#include <QHostAddress>

#include "services/event_collector.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/with_timeout.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace dazz {
namespace {

// Each limit covers one try: a retry after a connection error starts with a full one. A PUT that
// loses its connection after 100 s may thus run for another 120 s.
constexpr std::chrono::milliseconds kBackendDeadline{15'000};
constexpr std::chrono::milliseconds kPutDeadline{120'000};

// Also compared in upload, which uses it to tell a 403 of the backend from a 403 of a PUT.
const QString kRequestUrls = u"request_urls"_s;

// uploadUrl only receives the bytes; url is the address that upload hands back to its caller.
struct UploadTarget
{
    QString url;
    QUrl uploadUrl;
    Json uploadHeaders; // checked when the PUT is built
};

struct Targets
{
    UploadTarget photo;
    UploadTarget thumbnail;
};

QString nullable(const std::optional<QString> &text)
{
    return text.value_or(u"null"_s);
}

QString causeOf(const std::exception &e)
{
    return describeException(e);
}

// Runs `action`; a connection error gets one more run. Everything that is no
// PhotoUploadException comes out as one of `stage`.
template <typename T>
QCoro::Task<T> withNetworkRetry(QString stage, std::function<QCoro::Task<T>()> action)
{
    // The action may run twice, so it must not use up what it captured. It is a by-value parameter
    // and lives in the coroutine frame, which keeps its captures alive while a run is suspended.
    for (int attempt = 0;; ++attempt) {
        try {
            co_return co_await action();
        } catch (const PhotoUploadException &) {
            // Rethrown unchanged ahead of the general handler, which would replace the stage and
            // drop the status that upload and isTransientUploadFailure decide by.
            throw;
        } catch (const NetworkError &e) {
            // On the first run a connection error only logs and falls through to the next round;
            // on the second it leaves with the stage and no status.
            if (attempt > 0)
                throw PhotoUploadException(stage, std::nullopt, causeOf(e));
            logger().warning(u"Photo %1 failed, retrying once: %2"_s.arg(stage, e.toString()));
        } catch (const std::exception &e) {
            throw PhotoUploadException(stage, std::nullopt, causeOf(e));
        }
    }
}

bool isLoopback(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// Checks one target of the answer. Its InvalidResponseError is turned by uploadOnce into a failure
// of the request_urls stage.
UploadTarget targetFrom(const Json &answer, const char *name)
{
    const auto member = answer.find(name);
    if (member == answer.end() || !member->is_object())
        throw InvalidResponseError(u"the answer has no \"%1\" object"_s.arg(QLatin1String(name)));
    const auto url = member->find("url");
    const auto uploadUrl = member->find("uploadUrl");
    const auto headers = member->find("uploadHeaders");
    if (url == member->end() || !url->is_string() || uploadUrl == member->end()
        || !uploadUrl->is_string() || headers == member->end() || !headers->is_object())
        throw InvalidResponseError(u"the \"%1\" target is incomplete"_s.arg(QLatin1String(name)));
    const QUrl address(QString::fromStdString(uploadUrl->get<std::string>()), QUrl::StrictMode);
    // A relative address such as "/put/1" parses as a valid QUrl, so the scheme and the host have
    // to be tested as well.
    if (!address.isValid() || address.isRelative() || address.host().isEmpty())
        throw InvalidResponseError(
            u"the \"%1\" upload address does not parse"_s.arg(QLatin1String(name)));
    // the bytes go where the answer says: never in the clear except to this machine
    const bool secure =
        address.scheme() == u"https"_s || (address.scheme() == u"http"_s && isLoopback(address));
    if (!secure)
        throw InvalidResponseError(
            u"the \"%1\" upload address is not https"_s.arg(QLatin1String(name)));
    return {QString::fromStdString(url->get<std::string>()), address, *headers};
}

Targets targetsFrom(const HttpResponse &response)
{
    const Json answer = response.json();
    if (!answer.is_object())
        throw InvalidResponseError(u"the answer is no object"_s);
    // Both targets must be usable before a byte is sent; one bad target fails the whole answer.
    return {targetFrom(answer, "photo"), targetFrom(answer, "thumbnail")};
}

// The PUT's headers exactly as the backend named them.
HttpHeaders putHeaders(const UploadTarget &target, const QString &stage)
{
    HttpHeaders headers;
    for (const auto &[name, value] : target.uploadHeaders.items()) {
        // A bad header throws before the request is sent, and as a PhotoUploadException it passes
        // through withNetworkRetry without a second run.
        if (!value.is_string())
            throw PhotoUploadException(stage, std::nullopt, u"an upload header is no text"_s);
        const QString headerName = QString::fromStdString(name);
        const QString headerValue = QString::fromStdString(value.get<std::string>());
        // a line break would let the answer add headers or a second request of its own
        if (hasLineBreak(headerName) || hasLineBreak(headerValue) || headerName.isEmpty())
            throw PhotoUploadException(stage, std::nullopt, u"an upload header is malformed"_s);
        headers.append({headerName.toUtf8(), headerValue.toUtf8()});
    }
    return headers;
}

// Byte counts of both PUTs of one attempt, reported as one fraction.
struct TransferProgress
{
    qint64 total = 0;
    qint64 photoSent = 0;
    qint64 thumbnailSent = 0;
    ProgressCallback report;

    void update()
    {
        // With a photo of 900,000 bytes and a thumbnail of 100,000, 450,000 photo bytes sent
        // report 0.45. A total of zero reports nothing, which avoids dividing by zero.
        if (report && total > 0)
            report(static_cast<double>(photoSent + thumbnailSent) / static_cast<double>(total));
    }
};

// The outcome of one PUT; `order` says which failure came first.
struct PutOutcomes
{
    // An order of 1 marks the first failure and 2 the second; 0 means that PUT did not fail.
    std::exception_ptr photoError;
    std::exception_ptr thumbnailError;
    int failures = 0;
    int photoOrder = 0;
    int thumbnailOrder = 0;
};

QCoro::Task<> sendPut(HttpClient *client,
                      Clock *clock,
                      UploadTarget target,
                      QByteArray bytes,
                      QString stage,
                      std::function<void(qint64)> onSent)
{
    HttpRequest request = HttpRequest::put(target.uploadUrl);
    request.headers = putHeaders(target, stage);
    request.body = std::move(bytes);
    request.timeout = kPutDeadline;
    request.onBodySent = std::move(onSent);
    // A redirect comes back as its own status and fails the test below, so the photo goes to no
    // address but the one targetFrom checked.
    request.followRedirects = false;
    const HttpResponse response = co_await withTimeout(
        client->send(std::move(request)), kPutDeadline, *clock, u"Photo "_s + stage);
    // Only 200 counts as stored; other success codes such as 201 are failures too. The status
    // travels in the exception, where upload looks for 403.
    if (response.status != 200)
        throw PhotoUploadException(stage, response.status, std::nullopt);
}

QCoro::Task<> put(HttpClient *client,
                  Clock *clock,
                  UploadTarget target,
                  QByteArray bytes,
                  QString stage,
                  std::function<void(qint64)> onSent)
{
    // Captures copies and passes copies on, so a second run still has its bytes and headers.
    // Copying the QByteArray shares its data and does not duplicate the picture.
    const std::function<QCoro::Task<>()> action = [=] {
        return sendPut(client, clock, target, bytes, stage, onSent);
    };
    co_await withNetworkRetry<void>(stage, action);
}

QCoro::Task<> recordPut(QCoro::Task<> task, std::shared_ptr<PutOutcomes> outcomes, bool photo)
{
    // The failure is stored instead of thrown. uploadOnce can then wait for both PUTs; an
    // exception from the first would make it leave while the second was still running.
    try {
        co_await std::move(task);
    } catch (...) {
        const int order = ++outcomes->failures;
        if (photo) {
            outcomes->photoError = std::current_exception();
            outcomes->photoOrder = order;
        } else {
            outcomes->thumbnailError = std::current_exception();
            outcomes->thumbnailOrder = order;
        }
    }
}

QCoro::Task<HttpResponse> sendTargetsRequest(HttpClient *client,
                                             Clock *clock,
                                             PhotoTokenSource tokens,
                                             ClientHeadersSource clientHeaders,
                                             QUrl endpoint,
                                             Json body)
{
    // Fetched inside the retried action, so a second run asks for a token again. This wait and the
    // one for the client headers come before withTimeout and are not covered by its limit.
    const std::optional<QString> token = co_await tokens();
    // Thrown without a status, which isTransientUploadFailure reads as worth another try, so an
    // outbox entry waits for sign-in and does not fail for good.
    if (!token)
        throw PhotoUploadException(kRequestUrls, std::nullopt, u"signed out"_s);
    HttpRequest request = HttpRequest::post(endpoint);
    request.withBearer(*token).withJson(body).withTimeout(kBackendDeadline);
    // The source may be an empty function; the request then goes out without these headers.
    if (clientHeaders) {
        const HttpHeaders identity = co_await clientHeaders();
        request.headers.append(identity);
    }
    request.followRedirects = false;
    co_return co_await withTimeout(
        client->send(std::move(request)), kBackendDeadline, *clock, u"Photo request_urls"_s);
}

QCoro::Task<>
releaseOnce(HttpClient *client, Clock *clock, PhotoTokenSource tokens, QUrl endpoint, QString url)
{
    // Standard exceptions end in the log, so a failed release does not disturb the caller. There
    // is a single try, with no retry on a connection error.
    try {
        const std::optional<QString> token = co_await tokens();
        if (!token) {
            logger().warning(u"Photo release skipped while signed out: "_s + url);
            co_return;
        }
        HttpRequest request = HttpRequest::del(endpoint);
        request.withBearer(*token).withJson(Json{{"url", url.toStdString()}});
        request.withTimeout(kBackendDeadline).followRedirects = false;
        const HttpResponse response = co_await withTimeout(
            client->send(std::move(request)), kBackendDeadline, *clock, u"Photo release"_s);
        // Both answers end the release quietly; the others are logged, with a 403 only as a
        // warning.
        if (response.status == 202 || response.status == 400)
            co_return;
        if (response.status == 403)
            logger().warning(u"Photo release refused, another account owns "_s + url);
        else
            logger().error(u"Photo release answered %1 for %2"_s.arg(response.status).arg(url));
    } catch (const std::exception &e) {
        logger().error(u"Photo release failed for %1: %2"_s.arg(url, describeException(e)));
    }
}

} // namespace

// The base class is built before the members, so the message reads stage and cause before they are
// moved from. A PUT answered with 403 gives "put, status: 403, cause: null".
PhotoUploadException::PhotoUploadException(QString stage,
                                           std::optional<int> status,
                                           std::optional<QString> cause)
    : Error(u"%1, status: %2, cause: %3"_s.arg(
        stage, status ? QString::number(*status) : u"null"_s, nullable(cause)))
    , m_stage(std::move(stage))
    , m_status(status)
    , m_cause(std::move(cause))
{}

QString PhotoUploadException::typeName() const
{
    return u"PhotoUploadException"_s;
}

bool isTransientUploadFailure(const PhotoUploadException &e)
{
    // Tested before the status, since a compress failure without one would otherwise count as
    // transient.
    if (e.stage() == u"compress"_s)
        return false;
    const auto status = e.status();
    // No status means that no answer was judged, as after a connection error. 408, 429 and 503 are
    // worth another try; 403 and 404 are not. Neither is the 200 that uploadOnce sets when the
    // targets in the answer cannot be used.
    return !status || *status == 408 || *status == 429 || *status >= 500;
}

PhotoTokenSource photoTokenSource(AuthTokenSource &auth)
{
    // The returned function keeps only this pointer, so auth must outlive each copy of it.
    AuthTokenSource *const source = &auth;
    return [source] { return signedInIdToken(source); };
}

PhotosApi::PhotosApi(HttpClient &client,
                     PhotoTokenSource tokens,
                     ClientHeadersSource clientHeaders,
                     Clock &clock,
                     const QString &backendUrl)
    : m_client(client)
    , m_tokens(std::move(tokens))
    , m_clientHeaders(std::move(clientHeaders))
    , m_clock(clock)
    , m_uploadsEndpoint(backendUrl + u"/api/photos/uploads"_s)
    , m_releaseEndpoint(backendUrl + u"/api/photos"_s)
{}

QCoro::Task<QString> PhotosApi::upload(PhotoRenditions renditions, ProgressCallback onProgress)
{
    try {
        // Passes copies, because the second call below may need both arguments again.
        co_return co_await uploadOnce(renditions, onProgress);
    } catch (const PhotoUploadException &e) {
        // Only a 403 from a PUT earns new addresses. A 403 to the request for addresses, another
        // status or none goes straight to the caller.
        if (e.status() != 403 || e.stage() == kRequestUrls)
            throw;
        logger().warning(u"Photo upload URL rejected, requesting new ones: "_s + e.toString());
    }
    // Stands outside the handler because C++ allows no co_await inside one. Both pictures are sent
    // again to the new targets, and a second 403 reaches the caller.
    co_return co_await uploadOnce(std::move(renditions), std::move(onProgress));
}

QCoro::Task<QString> PhotosApi::uploadOnce(PhotoRenditions renditions, ProgressCallback onProgress)
{
    const Json body{{"contentType", renditions.contentType.toStdString()},
                    {"size", renditions.photo.size()},
                    {"thumbnailSize", renditions.thumbnail.size()}};
    // Members are copied to locals so that the lambda captures values and no this.
    const QUrl endpoint = m_uploadsEndpoint;
    HttpClient *const client = &m_client;
    Clock *const clock = &m_clock;
    const PhotoTokenSource tokens = m_tokens;
    const ClientHeadersSource identity = m_clientHeaders;
    const std::function<QCoro::Task<HttpResponse>()> ask = [=] {
        return sendTargetsRequest(client, clock, tokens, identity, endpoint, body);
    };
    const HttpResponse response = co_await withNetworkRetry<HttpResponse>(kRequestUrls, ask);
    // withNetworkRetry reacts to exceptions only, so an answer with an error status arrives here
    // as a normal response.
    if (response.status != 200)
        throw PhotoUploadException(kRequestUrls, response.status, std::nullopt);
    Targets targets;
    try {
        targets = targetsFrom(response);
    } catch (const Error &e) {
        throw PhotoUploadException(kRequestUrls, 200, e.toString());
    }

    // Shared by both callbacks and kept alive by them, so the counts exist for as long as a
    // request still holds a callback.
    const auto progress = std::make_shared<TransferProgress>();
    progress->total = renditions.photo.size() + renditions.thumbnail.size();
    progress->report = std::move(onProgress);
    const auto onPhotoSent = [progress](qint64 sent) {
        // The value is taken as the bytes sent so far, not as a step, so it replaces the old
        // count. When a PUT is retried its count starts over and the reported fraction can fall.
        progress->photoSent = sent;
        progress->update();
    };
    const auto onThumbnailSent = [progress](qint64 sent) {
        progress->thumbnailSent = sent;
        progress->update();
    };
    const auto outcomes = std::make_shared<PutOutcomes>();
    // both start at once (tasks run eagerly); each records its failure and when it came
    QCoro::Task<> photoPut = recordPut(
        put(client, clock, targets.photo, renditions.photo, u"put"_s, onPhotoSent), outcomes, true);
    QCoro::Task<> thumbnailPut = recordPut(put(client,
                                               clock,
                                               targets.thumbnail,
                                               renditions.thumbnail,
                                               u"put_thumbnail"_s,
                                               onThumbnailSent),
                                           outcomes,
                                           false);
    co_await std::move(photoPut);
    co_await std::move(thumbnailPut);
    // Reports the failure that came first: if the thumbnail failed first (order 1) and the photo
    // second (order 2), this test is false and the thumbnail's error is thrown below. Its status
    // then decides in upload whether new addresses are requested.
    if (outcomes->photoError
        && (!outcomes->thumbnailError || outcomes->photoOrder < outcomes->thumbnailOrder))
        std::rethrow_exception(outcomes->photoError);
    if (outcomes->thumbnailError)
        std::rethrow_exception(outcomes->thumbnailError);
    co_return targets.photo.url;
}

QCoro::Task<> PhotosApi::releasePhoto(QString url)
{
    // all it needs is copied: a release left running at exit touches no destroyed object
    return releaseOnce(&m_client, &m_clock, m_tokens, m_releaseEndpoint, std::move(url));
}

} // namespace dazz
