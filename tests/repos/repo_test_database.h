#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include "fake_clock.h"
#include "run_task.h"
#include "sync/sync_database.h"

namespace dazz::test {

// A user's sync database in a temporary folder, with a fake clock for the watch throttle.
class RepoTestDatabase : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = runTask(SyncDatabase::open(
            m_dir.filePath(u"user.db"_qs), dazzSyncSchema(), SyncDatabaseOptions{&m_clock}));
    }

    void TearDown() override
    {
        runTask(m_db->close());
        const std::weak_ptr<SyncDatabase> weak = m_db;
        m_db.reset();
        pumpUntil([&] { return weak.expired(); });
    }

    // Lets every statement finish and every watch query re-run.
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            pumpUntil([this] { return m_db->sql().busyCount() == 0; });
            QCoreApplication::processEvents();
            m_clock.advance(std::chrono::milliseconds(100));
            QCoreApplication::processEvents();
        }
        pumpUntil([this] { return m_db->sql().busyCount() == 0; });
        QCoreApplication::processEvents();
    }

    // Runs the event loop until `done`; `guard` only ends a hung test.
    static void pumpUntil(const std::function<bool()> &done)
    {
        bool expired = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&expired] { expired = true; });
        // generous: on a loaded machine the stand-in reads pictures slowly
        guard.start(std::chrono::seconds(90));
        QEventLoop loop;
        while (!done()) {
            if (expired) {
                ADD_FAILURE() << "condition not reached";
                return;
            }
            loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        }
    }

    void exec(const QString &sql, const SqlParams &params = {})
    {
        runTask(m_db->execute(sql, params));
    }

    std::vector<CrudEntry> queued()
    {
        const auto batch = runTask(m_db->nextCrudBatch(1000));
        return batch ? batch->entries : std::vector<CrudEntry>{};
    }

    void clearQueue()
    {
        if (const auto batch = runTask(m_db->nextCrudBatch(1000)))
            runTask(m_db->completeBatch(*batch));
    }

    QTemporaryDir m_dir;
    FakeClock m_clock;
    std::shared_ptr<SyncDatabase> m_db;
};

} // namespace dazz::test
