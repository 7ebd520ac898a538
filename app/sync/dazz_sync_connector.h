#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <QString>

#include "sync/sync_connector.h"
#include "utils/http_client.h"
#include "utils/owner_guard.h"

namespace dazz {

class AuthTokenSource;
struct CrudBatch;
struct CrudEntry;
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
// uploads of the queue to the backend in batches of 50 entries and at most 4 MB. Entries the
// backend refuses for good (named in its answer, or a 4xx for an entry alone; a refused batch
// is halved until it is) and entries that cannot be read are kept as refused writes with the
// reason, logged and reported once. UI thread. Throws StateError when
// the signed-in user is not the pinned one or the connector went during a call,
// HttpClientError for a failure status.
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
    // Throws StateError once the connector is gone: its clients may be gone with it.
    static void requireAlive(const OwnerGuard &alive);
    // Adds the entries the answer's "errors" name to `refused`; throws InvalidResponseError
    // when the answer is no object.
    static void refusedEntries(const QString &answerText,
                               const std::vector<const CrudEntry *> &sent,
                               std::vector<std::pair<std::int64_t, QString>> &refused);
    void reportRefused(const CrudBatch &batch,
                       const std::vector<std::pair<std::int64_t, QString>> &refused);

    QString m_userId;
    SyncConnectorSettings m_settings;
    AuthTokenSource &m_auth;
    HttpClient &m_http;
    ClientIdentity &m_identity;
    UploadErrorReporter m_reportError;
    LifeToken m_life;
};

} // namespace dazz
