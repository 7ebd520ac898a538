#pragma once

#include <chrono>
#include <functional>

#include <QString>

#include "sync/sync_connector.h"
#include "utils/http_client.h"

namespace dazz {

class AuthTokenSource;
class ClientIdentity;

// Where the connector sends and points the sync client.
struct SyncConnectorSettings
{
    QString backendUrl; // base of /api/sync/upload
    QString syncUrl;    // the sync service, handed to the sync client as its endpoint
    // Total limit of one upload request: a hung request would hold every later upload.
    std::chrono::milliseconds uploadDeadline{std::chrono::seconds(60)};
};

// Sends rejected upload entries to the crash reporter: error, stack trace, reason.
using UploadErrorReporter =
    std::function<void(const QString &error, const QString &stackTrace, const QString &reason)>;

// The sync client's connector for exactly one user: credentials from the signed-in user and
// uploads of the queue to the backend in batches of 50. UI thread. Throws StateError when
// the signed-in user is not the pinned one, HttpClientError for a failure status.
class DazzSyncConnector final : public SyncConnector
{
public:
    DazzSyncConnector(QString userId,
                      SyncConnectorSettings settings,
                      AuthTokenSource &auth,
                      HttpClient &http,
                      ClientIdentity &identity,
                      UploadErrorReporter reportError);

    const QString &userId() const { return m_userId; }

    QCoro::Task<SyncCredentials> fetchCredentials() override;
    QCoro::Task<> uploadData(SyncDatabase &database) override;

    // The upload request: content-type, authorization, then the client headers, in this order.
    HttpRequest uploadRequest(const QString &token,
                              const HttpHeaders &clientHeaders,
                              const QByteArray &body) const;

private:
    void requirePinnedUser() const;

    QString m_userId;
    SyncConnectorSettings m_settings;
    AuthTokenSource &m_auth;
    HttpClient &m_http;
    ClientIdentity &m_identity;
    UploadErrorReporter m_reportError;
};

} // namespace dazz
