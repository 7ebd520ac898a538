#pragma once

#include <vector>

#include "sync/sync_connector.h"
#include "sync/sync_database.h"
#include "sync/sync_errors.h"

namespace dazz::test {

// A connector that uploads into memory. Without credentials the download fails at once,
// so no test touches the network through it.
class FakeConnector final : public SyncConnector
{
public:
    QCoro::Task<SyncCredentials> fetchCredentials() override
    {
        ++credentialCalls;
        if (!credentials)
            throw SyncError(QStringLiteral("no credentials in this test"));
        co_return *credentials;
    }

    QCoro::Task<> uploadData(SyncDatabase &database) override
    {
        ++uploadCalls;
        if (failUploads)
            throw SyncError(QStringLiteral("service unreachable"));
        const auto batch = co_await database.nextCrudBatch(50);
        if (!batch || skipCompletion)
            co_return;
        uploaded.push_back(*batch);
        co_await database.completeBatch(*batch);
    }

    std::optional<SyncCredentials> credentials;
    bool failUploads = false;
    bool skipCompletion = false;
    int credentialCalls = 0;
    int uploadCalls = 0;
    std::vector<CrudBatch> uploaded;
};

} // namespace dazz::test
