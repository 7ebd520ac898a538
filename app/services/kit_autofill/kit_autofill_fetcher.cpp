/*
 * Fetches shop pages and cover images over the network without cookies, connecting each time to an
 * address that the policy has admitted. fetch() and downloadCover() each set up a size-limited
 * buffer and pass it to sendPinned(), which follows redirects itself so that every new target is
 * checked first. Between hops it calls restart, which empties the buffer. fetch() turns a failed
 * request into an error text in its result, while downloadCover() lets exceptions reach its
 * caller.
 */
#include "services/kit_autofill/kit_autofill_fetcher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QSaveFile>

#include "services/kit_autofill/shop_address_policy.h"
#include "utils/clock.h"
#include "utils/http_client.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// Shop pages must not learn who the user is, nor one shop from another.
class NoCookies final : public QNetworkCookieJar
{
public:
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }

    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

qint64 millisSince(const Clock &clock, std::chrono::nanoseconds start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.elapsed() - start).count();
}

constexpr int kMaxShopRedirects = 5;

// Other 3xx answers, such as 304, are not followed and count as final.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

// Keeps the planned headers that may go to a shop. Names are compared in lower case, so "Cookie"
// is dropped like "cookie". A line break in a name or value, or a colon in a name, would change
// how the header lines are split, so such an entry is left out; a colon in a value is fine.
HttpHeaders shopRequestHeaders(const QMap<QString, QString> &planned)
{
    static const QStringList refused{
        u"authorization"_s, u"cookie"_s, u"proxy-authorization"_s, u"host"_s};
    HttpHeaders headers;
    for (auto it = planned.begin(); it != planned.end(); ++it) {
        const QString &name = it.key();
        const QString &value = it.value();
        if (name.isEmpty() || refused.contains(name.toLower()) || name.contains(u'\r')
            || name.contains(u'\n') || name.contains(u':') || value.contains(u'\r')
            || value.contains(u'\n')) {
            continue;
        }
        headers.append({name.toUtf8(), value.toUtf8()});
    }
    return headers;
}

// The limit of 5 includes the dot: "webp" gives ".webp", while a five-letter suffix falls back to
// ".jpg". Only the path is looked at, so "cover.PNG?x=1" gives ".png".
QString coverExtension(const QUrl &url)
{
    const QString suffix = QFileInfo(url.path()).suffix().toLower();
    if (suffix.isEmpty() || suffix.size() + 1 > 5)
        return u".jpg"_s;
    return u'.' + suffix;
}

KitAutofillFetcher::KitAutofillFetcher(const ShopAddressPolicy &policy, Clock &clock)
    : m_policy(policy)
    , m_clock(clock)
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    // The network manager takes ownership of the jar. It is set before the client is built on the
    // manager, so no request runs with the default jar.
    m_network->setCookieJar(new NoCookies);
    m_http = std::make_unique<NetworkHttpClient>(*m_network, m_clock);
}

KitAutofillFetcher::~KitAutofillFetcher() = default;

// Sends a request and follows its redirects, checking each address before connecting. Gives
// nothing when the first address is refused, and throws when a later one is. The request's timeout
// covers the whole chain, not each hop.
QCoro::Task<std::optional<HttpStreamed>> KitAutofillFetcher::sendPinned(
    HttpRequest request, HttpStream stream, std::function<void()> restart)
{
    const auto started = m_clock.elapsed();
    // Kept aside because request.timeout is overwritten with the remainder on each hop.
    const std::chrono::milliseconds total = request.timeout;
    for (int redirects = 0;; ++redirects) {
        // the check resolves the name once; the connection goes to what it checked
        const std::optional<QHostAddress> address = co_await m_policy.admittedAddress(request.url);
        if (!address) {
            if (redirects == 0)
                co_return std::nullopt;
            throw RedirectRefusedError(u"%1: redirect to %2 refused"_s.arg(
                describeRequest(request.method, request.url), request.url.host()));
        }
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.elapsed() - started);
        // The time for checking the address counts too. With a budget of 20 s and 12 s spent, the
        // next hop gets 8 s; with nothing left, the error names the full budget.
        if (spent >= total)
            throw HttpTimeoutError(describeRequest(request.method, request.url), total);
        request.connectTo = *address;
        request.timeout = total - spent;
        // Copies are moved into the call, because the request and the stream are needed again if
        // this hop redirects.
        HttpRequest hop = request;
        HttpStream sink = stream;
        HttpStreamed answer = co_await m_http->sendStreamed(std::move(hop), std::move(sink));
        const QByteArray location = answer.header("location");
        // A stopped answer is returned even if it is a redirect: restart() empties the body but
        // would leave fetch()'s tooBig set for the next hop.
        if (!isRedirect(answer.status) || location.isEmpty() || answer.stopped)
            co_return answer;
        // Counting starts at 0, so five redirects are followed and a sixth throws.
        if (redirects == kMaxShopRedirects) {
            throw NetworkError(u"%1 failed: too many redirects"_s.arg(
                                   describeRequest(request.method, request.url)),
                               QNetworkReply::TooManyRedirectsError);
        }
        // The location may be relative: "c" seen from "/a/b" leads to "/a/c". The new address is
        // checked at the top of the loop.
        request.url = request.url.resolved(QUrl::fromEncoded(location));
        restart();
    }
}

QCoro::Task<KitAutofillFetched> KitAutofillFetcher::fetch(KitAutofillFetch page)
{
    const QUrl url(page.url, QUrl::StrictMode);
    KitAutofillFetched result{page.id, {}, {}, {}, {}, {}, {}};
    // Decided before any network use. Pages that ask for rendering are turned down here as well.
    if (page.render || !url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty()) {
        result.error = u"unsupported"_s;
        co_return result;
    }
    const auto started = m_clock.elapsed();
    // The plan can lower the limit but not raise it above kMaxPageBytes. With 0, the first
    // non-empty chunk is already too big.
    const qint64 limit = std::clamp<qint64>(page.maxBytes, 0, kMaxPageBytes);
    HttpRequest request = HttpRequest::get(url);
    request.headers = shopRequestHeaders(page.headers);
    request.timeout = kPageTimeout;
    HttpStream stream;
    QByteArray body;
    bool tooBig = false;
    // The lambdas refer to locals of this coroutine, which stay alive in its frame until
    // sendPinned() has finished.
    stream.onChunk = [&body, &tooBig, limit](const QByteArray &chunk) {
        // Checked before appending, so the buffer never exceeds the limit. With a limit of 1000
        // and 900 held, a chunk of 100 fits and one of 101 ends the transfer.
        if (body.size() + chunk.size() > limit) {
            tooBig = true;
            body.clear();
            return false;
        }
        body.append(chunk);
        return true;
    };
    // a named local, moved in: g++ 12 mishandles a lambda built inside a co_await expression
    std::function<void()> restart = [&body] { body.clear(); };
    try {
        const std::optional<HttpStreamed> sent =
            co_await sendPinned(std::move(request), std::move(stream), std::move(restart));
        if (!sent) {
            logger().warning(
                u"Kit autofill did not fetch %1: not a public shop address"_s.arg(url.host()));
            result.error = u"unsupported"_s;
            co_return result;
        }
        const HttpStreamed &answer = *sent;
        result.status = answer.status;
        result.ms = millisSince(m_clock, started);
        // The status and time already set are kept, but no address, type or body is reported.
        if (tooBig) {
            result.error = u"too_big"_s;
            co_return result;
        }
        result.url = answer.url.toString();
        if (const QByteArray type = answer.header("content-type"); !type.isEmpty())
            result.contentType = QString::fromLatin1(type);
        // malformed sequences become U+FFFD: a page in another charset is still worth reading
        result.body = QString::fromUtf8(body);
    } catch (const HttpTimeoutError &) {
        // The result is built anew, so nothing from a partly read answer remains beside the error.
        result = {page.id, {}, u"timeout"_s, {}, {}, {}, millisSince(m_clock, started)};
    } catch (const std::exception &error) {
        logger().warning(u"Kit autofill could not fetch "_s + url.host() + u": "_s
                         + describeException(error));
        result = {page.id, {}, u"network"_s, {}, {}, {}, millisSince(m_clock, started)};
    }
    co_return result;
}

// Downloads a cover into the folder and gives the path of the new file. An address or answer that
// cannot be used gives nothing; a failed transfer, a refused redirect or a failed write throws.
QCoro::Task<std::optional<QString>> KitAutofillFetcher::downloadCover(QString address,
                                                                      QString folder)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https"_s)
        co_return std::nullopt;
    HttpRequest request = HttpRequest::get(url);
    request.timeout = kCoverTimeout;
    HttpStream stream;
    QByteArray body;
    stream.onChunk = [&body](const QByteArray &chunk) {
        if (body.size() + chunk.size() > kMaxCoverBytes) {
            body.clear();
            return false;
        }
        body.append(chunk);
        return true;
    };
    // a named local, moved in: g++ 12 mishandles a lambda built inside a co_await expression
    std::function<void()> restart = [&body] { body.clear(); };
    const std::optional<HttpStreamed> answer =
        co_await sendPinned(std::move(request), std::move(stream), std::move(restart));
    // A cover over the limit ends up here too, as its transfer was stopped and its buffer emptied.
    if (!answer || answer->status != 200 || answer->stopped || body.isEmpty())
        co_return std::nullopt;
    // the bar's thumbnail and the cover may land in the same millisecond: never one file
    QString path;
    // The empty path makes the body run at least once; after that the stamp goes up by one for as
    // long as the name is taken. There is no wait between this check and the commit, so another
    // download on the same thread cannot take the name in between.
    for (qint64 stamp = QDateTime::currentMSecsSinceEpoch(); path.isEmpty() || QFile::exists(path);
         ++stamp) {
        path = QDir(folder).filePath(u"kit_link_cover_"_s + QString::number(stamp)
                                     + coverExtension(url));
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed or short
    // write leaves no partial cover at the path.
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
        throw Error(u"the cover could not be written: "_s + file.errorString());
    co_return path;
}

} // namespace dazz
