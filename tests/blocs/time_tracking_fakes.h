/*
 * Stands in for the analytics sink and the project store in tests, keeping everything in memory. A
 * work-log write appends a Write entry, passes gate(), and then changeLog() looks up the kit,
 * computes the new log and publishes the replaced kit. After holdWrites(), later writes park at
 * the gate until release(), so a test can look at the state between request and outcome.
 * setFailWrites() and release(true) make the last step throw.
 */
#pragma once

#include <coroutine>
#include <vector>

#include <QStringList>

#include "repos/projects_repository.h"
#include "services/analytics_sink.h"

namespace dazz::test {

// Records events by name.
class RecordingAnalyticsSink final : public AnalyticsSink
{
public:
    void start() override {}

    void track(QString name, AnalyticsParameters parameters) override
    {
        names.append(name);
        last = std::move(parameters);
    }

    QCoro::Task<> flush() override { co_return; }

    QStringList names;
    // Overwritten on each track(), so it belongs to the last entry in names, which keeps repeats
    // and call order.
    AnalyticsParameters last;
};

// Kits in memory with work-log writes that behave like the stored repository's: a kit that
// is not there throws ProjectNotFoundError. Writes can be told to fail or to wait until
// released.
class FakeWorkLogRepository final : public ProjectsRepository
{
public:
    struct Write
    {
        QString kind; // "add", "modify", "remove"
        QString projectId;
        QString recordId;

        bool operator==(const Write &) const = default;
    };

    void setKits(QList<Project> kits) { onNewProjectItems(std::move(kits)); }

    // Writes started from now on wait until release().
    void holdWrites()
    {
        m_hold = true;
        // After release(true) the flag stays set and would fail later writes as well, so a new
        // hold starts by clearing it.
        m_failHeld = false;
    }

    // Resumes the held writes; with `fail` they throw.
    void release(bool fail = false)
    {
        // Cleared before anything resumes, so a write started by a resumed coroutine passes the
        // gate instead of parking again.
        m_hold = false;
        m_failHeld = fail;
        // The member is emptied before the loop: a resumed coroutine may cause new handles to be
        // pushed, which would invalidate iteration over m_held itself.
        auto held = std::exchange(m_held, {});
        for (auto handle : held)
            handle.resume();
    }

    void setFailWrites(bool fail) { m_fail = fail; }

    const QList<Write> &writes() const { return m_writes; }

    // An unknown kit gives an empty list, the same answer as a kit without records.
    QList<WorkLogRecord> workLogOf(const QString &projectId) const
    {
        const auto kit = projectByDocumentId(projectId);
        return kit ? kit->workLogRecords() : QList<WorkLogRecord>{};
    }

    QCoro::Task<InsertResult> insertProject(Project project) override { co_return project; }

    QCoro::Task<> modifyProjectData(Project project) override
    {
        emitReplacedProject(project);
        co_return;
    }

    QCoro::Task<> deleteProject(QString) override { co_return; }

    QCoro::Task<> changeProjectColourIssues(QString, ColourIssuesChange) override { co_return; }

    QCoro::Task<> changeProjectLeftovers(QString, LeftoversChange) override { co_return; }

    QCoro::Task<QMap<QString, QStringList>> changeProjectTags(QStringList, TagsChange) override
    {
        co_return {};
    }

    QCoro::Task<> addProjectWorkInterval(QString projectId, WorkLogRecord record) override
    {
        // Logged before the gate, so writes() also lists writes that are still held or that fail
        // later.
        m_writes.append({QStringLiteral("add"), projectId, record.recordId()});
        co_await gate();
        const auto change = [record](const QList<WorkLogRecord> &log) {
            return withWorkInterval(log, record);
        };
        co_await changeLog(projectId, change);
    }

    QCoro::Task<> modifyProjectWorkInterval(QString projectId,
                                            QString recordId,
                                            LocalDateTime timeStarted,
                                            LocalDateTime timeEnded,
                                            std::optional<Duration> activeDuration) override
    {
        m_writes.append({QStringLiteral("modify"), projectId, recordId});
        co_await gate();
        const auto change = [=](const QList<WorkLogRecord> &log) {
            // When there is no modified log to use, value_or() hands back the old one, and the kit
            // is still published, unchanged.
            return modifiedWorkLog(log, recordId, timeStarted, timeEnded, activeDuration)
                .value_or(log);
        };
        co_await changeLog(projectId, change);
    }

    QCoro::Task<> removeProjectWorkInterval(QString projectId, QString recordId) override
    {
        m_writes.append({QStringLiteral("remove"), projectId, recordId});
        co_await gate();
        // Takes the log by value so removeIf() edits a copy. An id that is not in the log removes
        // nothing and raises no error.
        const auto change = [recordId](QList<WorkLogRecord> log) {
            log.removeIf([&](const WorkLogRecord &r) { return r.recordId() == recordId; });
            return log;
        };
        co_await changeLog(projectId, change);
    }

    QCoro::Task<> updateProjectProgressImages(QString, QList<ProgressImageRecord>) override
    {
        co_return;
    }

private:
    // Trivially destructible: g++ 12 may destroy a co_await temporary twice.
    struct Gate
    {
        FakeWorkLogRepository *owner;

        // Without a hold the coroutine runs straight on and never reaches m_held.
        bool await_ready() const noexcept { return !owner->m_hold; }

        void await_suspend(std::coroutine_handle<> handle) const
        {
            owner->m_held.push_back(handle);
        }

        void await_resume() const noexcept {}
    };

    Gate gate() { return Gate{this}; }

    // Runs after the gate, so the failure flags and the kit are read when the write resumes, not
    // when it was requested. A failure flag wins over a missing kit: an unknown id then throws
    // "disk full".
    template <typename Change>
    QCoro::Task<> changeLog(QString projectId, Change change)
    {
        if (m_fail || m_failHeld)
            throw Error(QStringLiteral("disk full"));
        const auto kit = projectByDocumentId(projectId);
        if (!kit)
            throw ProjectNotFoundError(projectId);
        emitReplacedProject(kit->copyWith({.workLogRecords = change(kit->workLogRecords())}));
        co_return;
    }

    QList<Write> m_writes;
    // Handles in the order their writes reached the gate, which is also the order release()
    // resumes them.
    std::vector<std::coroutine_handle<>> m_held;
    bool m_hold = false;
    bool m_fail = false;
    bool m_failHeld = false;
};

} // namespace dazz::test
