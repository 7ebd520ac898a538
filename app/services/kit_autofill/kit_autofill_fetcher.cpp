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

HttpStream policedStream(const ShopAddressPolicy &policy)
{
    HttpStream stream;
    const ShopAddressPolicy *const checked = &policy;
    stream.allowRedirect = [checked](QUrl next) { return checked->admits(std::move(next)); };
    stream.maxRedirects = 5;
    return stream;
}

} // namespace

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
    m_network->setCookieJar(new NoCookies);
    m_http = std::make_unique<NetworkHttpClient>(*m_network, m_clock);
}

KitAutofillFetcher::~KitAutofillFetcher() = default;

QCoro::Task<KitAutofillFetched> KitAutofillFetcher::fetch(KitAutofillFetch page)
{
    const QUrl url(page.url, QUrl::StrictMode);
    KitAutofillFetched result{page.id, {}, {}, {}, {}, {}, {}};
    if (page.render || !url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty()) {
        result.error = u"unsupported"_s;
        co_return result;
    }
    const bool admitted = co_await m_policy.admits(url);
    if (!admitted) {
        logger().warning(
            u"Kit autofill did not fetch %1: not a public shop address"_s.arg(url.host()));
        result.error = u"unsupported"_s;
        co_return result;
    }
    const auto started = m_clock.elapsed();
    const qint64 limit = std::clamp<qint64>(page.maxBytes, 0, kMaxPageBytes);
    HttpRequest request = HttpRequest::get(url);
    request.headers = shopRequestHeaders(page.headers);
    request.timeout = kPageTimeout;
    HttpStream stream = policedStream(m_policy);
    QByteArray body;
    bool tooBig = false;
    stream.onChunk = [&body, &tooBig, limit](const QByteArray &chunk) {
        if (body.size() + chunk.size() > limit) {
            tooBig = true;
            body.clear();
            return false;
        }
        body.append(chunk);
        return true;
    };
    try {
        const HttpStreamed answer = co_await m_http->sendStreamed(request, std::move(stream));
        result.status = answer.status;
        result.ms = millisSince(m_clock, started);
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
        result = {page.id, {}, u"timeout"_s, {}, {}, {}, millisSince(m_clock, started)};
    } catch (const std::exception &error) {
        logger().warning(u"Kit autofill could not fetch "_s + url.host() + u": "_s
                         + describeException(error));
        result = {page.id, {}, u"network"_s, {}, {}, {}, millisSince(m_clock, started)};
    }
    co_return result;
}

QCoro::Task<std::optional<QString>> KitAutofillFetcher::downloadCover(QString address,
                                                                      QString folder)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https"_s)
        co_return std::nullopt;
    // named first: g++ 12 fails on a co_await inside || (internal compiler error)
    const bool admitted = co_await m_policy.admits(url);
    if (!admitted)
        co_return std::nullopt;
    HttpRequest request = HttpRequest::get(url);
    request.timeout = kCoverTimeout;
    HttpStream stream = policedStream(m_policy);
    QByteArray body;
    stream.onChunk = [&body](const QByteArray &chunk) {
        if (body.size() + chunk.size() > kMaxCoverBytes) {
            body.clear();
            return false;
        }
        body.append(chunk);
        return true;
    };
    const HttpStreamed answer = co_await m_http->sendStreamed(request, std::move(stream));
    if (answer.status != 200 || answer.stopped || body.isEmpty())
        co_return std::nullopt;
    // the bar's thumbnail and the cover may land in the same millisecond: never one file
    QString path;
    for (qint64 stamp = QDateTime::currentMSecsSinceEpoch(); path.isEmpty() || QFile::exists(path);
         ++stamp) {
        path = QDir(folder).filePath(u"kit_link_cover_"_s + QString::number(stamp)
                                     + coverExtension(url));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
        throw Error(u"the cover could not be written: "_s + file.errorString());
    co_return path;
}

} // namespace dazz
