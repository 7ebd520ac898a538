#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "utils/clock.h"

namespace dazz {

class SyncDatabase;

// Where and as whom the sync client downloads.
struct SyncCredentials
{
    // Absolute http or https address of the sync service.
    QString endpoint;
    QString token;
    std::optional<Instant> expiresAt;
    QString userId;
};

// What the sync client needs from the app: credentials, and the upload of its queue.
// Called on the UI thread, never two uploads at once. The database lets go of its connector
// when it disconnects, even with a call under way, so each call checks after every co_await
// that the connector still lives before touching it.
class SyncConnector
{
public:
    virtual ~SyncConnector() = default;
    virtual QCoro::Task<SyncCredentials> fetchCredentials() = 0;
    // Sends queued entries (SyncDatabase::nextCrudBatch / completeBatch); throws on failure.
    virtual QCoro::Task<> uploadData(SyncDatabase &database) = 0;
};

} // namespace dazz
