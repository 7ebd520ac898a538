#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "services/kit_autofill/kit_autofill_api.h"
#include "utils/http_client.h"

class QNetworkAccessManager;
class QUrl;

namespace dazz {

class Clock;
class HttpClient;
class ShopAddressPolicy;

// Where a read's pages and covers come from: the fetcher, or a fake in tests.
class KitAutofillPages
{
public:
    virtual ~KitAutofillPages() = default;
    virtual QCoro::Task<KitAutofillFetched> fetch(KitAutofillFetch page) = 0;
    virtual QCoro::Task<std::optional<QString>> downloadCover(QString url, QString folder) = 0;
};

// Fetches the shop pages of a fetch plan and the cover pictures of results over its own
// network access (no cookies, cache or credentials). Every address and redirect hop must pass
// `policy`. UI thread.
class KitAutofillFetcher final : public KitAutofillPages
{
public:
    static constexpr std::chrono::milliseconds kPageTimeout{15'000};
    static constexpr std::chrono::milliseconds kCoverTimeout{30'000};
    // A plan may ask for more than the default, but never for more than this.
    static constexpr qint64 kMaxPageBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxCoverBytes = 20 * 1024 * 1024;

    // `policy` and `clock` outlive the fetcher.
    KitAutofillFetcher(const ShopAddressPolicy &policy, Clock &clock);
    ~KitAutofillFetcher() override;
    KitAutofillFetcher(const KitAutofillFetcher &) = delete;
    KitAutofillFetcher &operator=(const KitAutofillFetcher &) = delete;

    // Never throws: every problem becomes the result's error.
    QCoro::Task<KitAutofillFetched> fetch(KitAutofillFetch page) override;
    // The picture saved in `folder` as "kit_link_cover_<ms><ext>"; none when the address is
    // refused or the answer is not a 200 with 1 byte to 20 MiB. Throws NetworkError,
    // HttpTimeoutError, RedirectRefusedError, and Error when the file cannot be written.
    QCoro::Task<std::optional<QString>> downloadCover(QString url, QString folder) override;

private:
    // Sends `request` to the address the policy admits for it, and each redirect hop (at
    // most five) to the address admitted for that hop; `restart` runs before each hop. The
    // request's timeout is the deadline of all hops. None when the first address is refused;
    // throws what sendStreamed throws and RedirectRefusedError for a refused hop.
    QCoro::Task<std::optional<HttpStreamed>>
    sendPinned(HttpRequest request, HttpStream stream, std::function<void()> restart);

    const ShopAddressPolicy &m_policy;
    Clock &m_clock;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<HttpClient> m_http;
};

// The plan's headers without those that carry credentials or pick the host, and without any
// name or value that could end the header line.
HttpHeaders shopRequestHeaders(const QMap<QString, QString> &planned);
// The cover file's extension: the address path's, lower case, or ".jpg" when it has none or
// one longer than five characters with its dot.
QString coverExtension(const QUrl &url);

} // namespace dazz
