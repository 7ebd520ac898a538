#include "sync/dazz_sync_connector.h"

#include "services/auth_token_source.h"
#include "sync/client_identity.h"
#include "sync/http_reply.h"
#include "sync/sync_database.h"
#include "sync/sync_errors.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace dazz {
namespace {

constexpr int kBatchSize = 50;

ordered_json entryJson(const CrudEntry &entry)
{
    ordered_json item{{"op", entry.op.toStdString()},
                      {"table", entry.table.toStdString()},
                      {"id", entry.id.toStdString()}};
    if (entry.data)
        item["data"] = *entry.data;
    return item;
}

} // namespace

DazzSyncConnector::DazzSyncConnector(QString userId,
                                     SyncConnectorSettings settings,
                                     AuthTokenSource &auth,
                                     HttpClient &http,
                                     ClientIdentity &identity,
                                     UploadErrorReporter reportError)
    : m_userId(std::move(userId))
    , m_settings(std::move(settings))
    , m_auth(auth)
    , m_http(http)
    , m_identity(identity)
    , m_reportError(std::move(reportError))
{}

void DazzSyncConnector::requirePinnedUser() const
{
    if (m_auth.signedInUserId() != m_userId)
        throw StateError(u"Auth user changed under the sync connector"_s);
}

QCoro::Task<SyncCredentials> DazzSyncConnector::fetchCredentials()
{
    requirePinnedUser();
    const IdTokenResult token = co_await m_auth.idToken(false);
    if (token.token.isEmpty())
        throw StateError(u"No Firebase ID token available"_s);
    SyncCredentials credentials;
    credentials.endpoint = m_settings.syncUrl;
    credentials.token = token.token;
    credentials.expiresAt = token.expirationTime;
    co_return credentials;
}

HttpRequest DazzSyncConnector::uploadRequest(const QString &token,
                                             const HttpHeaders &clientHeaders,
                                             const QByteArray &body) const
{
    HttpRequest request = HttpRequest::post(QUrl(m_settings.backendUrl + u"/api/sync/upload"_s));
    request.headers.append(std::pair<QByteArray, QByteArray>("content-type", "application/json"));
    request.headers.append(
        std::pair<QByteArray, QByteArray>("authorization", "Bearer " + token.toUtf8()));
    request.headers.append(clientHeaders);
    request.body = body;
    request.timeout = m_settings.uploadDeadline;
    return request;
}

QCoro::Task<> DazzSyncConnector::uploadData(SyncDatabase &database)
{
    requirePinnedUser();
    for (;;) {
        const auto batch = co_await database.nextCrudBatch(kBatchSize);
        if (!batch)
            co_return;
        ordered_json entries = ordered_json::array();
        for (const auto &entry : batch->entries)
            entries.push_back(entryJson(entry));
        const ordered_json payload{{"batch", entries}};
        const IdTokenResult token = co_await m_auth.idToken(false);
        if (token.token.isEmpty())
            throw StateError(u"No Firebase ID token available"_s);
        const HttpHeaders identity = co_await m_identity.clientHeaders();
        HttpRequest request =
            uploadRequest(token.token, identity, QByteArray::fromStdString(payload.dump()));
        const HttpResponse response = co_await m_http.send(std::move(request));
        const QString text = decodeText(response.header("content-type"), response.body);
        if (!response.isSuccess())
            throw HttpClientError(u"sync/upload responded %1: %2"_s.arg(response.status).arg(text),
                                  response.status);
        const auto answer = ordered_json::parse(text.toStdString(), nullptr, false);
        if (!answer.is_object())
            throw InvalidResponseError(u"sync/upload answered something other than an object"_s);
        if (const auto errors = answer.find("errors");
            errors != answer.end() && errors->is_array() && !errors->empty()) {
            const QString list = QString::fromStdString(errors->dump());
            logger().error(u"sync/upload entry errors: "_s + list);
            if (m_reportError)
                m_reportError(u"sync/upload entry errors: "_s + list,
                              QString(),
                              u"PowerSync upload entries rejected by the server"_s);
        }
        co_await database.completeBatch(*batch);
    }
}

} // namespace dazz
