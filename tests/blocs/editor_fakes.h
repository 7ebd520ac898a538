#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

#include <QStringList>

#include "repos/projects_repository.h"
#include "services/kit_check/kit_cover_checker.h"
#include "services/photos/editor_photo_service.h"
#include "services/photos/photos_api.h"

namespace dazz::test {

// One answer the test gives later: the coroutine waiting for it resumes inside give().
template <typename T>
struct PendingAnswer
{
    std::optional<T> value;
    std::exception_ptr error;
    // Room for one coroutine: a second one awaiting the same answer would overwrite the first
    // handle.
    std::coroutine_handle<> waiter;
    bool answered = false;

    void give(T answer)
    {
        value = std::move(answer);
        // Set before the resume and never cleared, so an answer given before anyone waits is
        // picked up by await_ready() without suspending.
        answered = true;
        // The handle is taken out first because the coroutine may run to its end inside resume();
        // a later give() then finds no waiter and cannot resume it again.
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }

    template <typename E>
    void fail(E exception)
    {
        error = std::make_exception_ptr(std::move(exception));
        answered = true;
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
};

// Trivially destructible: g++ 12 may destroy a co_await temporary twice.
template <typename T>
struct AnswerAwaiter
{
    // Not owned: the answer has to stay at this address until the coroutine has resumed.
    PendingAnswer<T> *pending;

    bool await_ready() const noexcept { return pending->answered; }

    void await_suspend(std::coroutine_handle<> handle) const { pending->waiter = handle; }

    T await_resume() const
    {
        if (pending->error)
            std::rethrow_exception(pending->error);
        return *pending->value;
    }
};

// Uploads that finish when the test says, releases and queued covers recorded.
class FakeEditorPhotos final : public EditorPhotoService
{
public:
    struct Upload
    {
        QString path;
        PendingAnswer<QString> answer;
    };

    struct QueuedCover
    {
        QString projectId;
        QString path;
        std::optional<QString> replacing;
        bool operator==(const QueuedCover &) const = default;
    };

    QCoro::Task<QString> uploadCover(QString picturePath) override
    {
        // Shared by the list and this coroutine, so the answer keeps its address when uploads
        // grows and stays alive if the test clears the list.
        auto upload = std::make_shared<Upload>();
        upload->path = picturePath;
        uploads.push_back(upload);
        co_return co_await AnswerAwaiter<QString>{&upload->answer};
    }

    void releasePhoto(const std::optional<QString> &url) override
    {
        if (url)
            released.append(*url);
    }

    void queueCover(const QString &projectId,
                    const QString &picturePath,
                    const std::optional<QString> &replacing) override
    {
        queued.push_back({projectId, picturePath, replacing});
    }

    // The index follows the order in which uploads were started; at() throws std::out_of_range if
    // there was no such upload.
    void finish(std::size_t index, const QString &url) { uploads.at(index)->answer.give(url); }

    void failOffline(std::size_t index)
    {
        uploads.at(index)->answer.fail(PhotoUploadException(
            QStringLiteral("request_urls"), std::nullopt, QStringLiteral("connection refused")));
    }

    // Differs from failOffline() in the stage and in carrying no message.
    void failUnreadable(std::size_t index)
    {
        uploads.at(index)->answer.fail(
            PhotoUploadException(QStringLiteral("compress"), std::nullopt, std::nullopt));
    }

    std::vector<std::shared_ptr<Upload>> uploads;
    QStringList released;
    std::vector<QueuedCover> queued;
};

// Cover checks answered by the test; feedback and actions recorded.
class FakeCoverChecker final : public KitCoverChecker
{
public:
    struct Check
    {
        QString path;
        std::optional<QString> exclude;
        // No match is an answer too: give(std::nullopt) fills the outer optional of PendingAnswer
        // with an empty inner one.
        PendingAnswer<std::optional<KitMatch>> answer;
    };

    QCoro::Task<std::optional<KitMatch>>
    strongMatchFor(QString picturePath, std::optional<QString> excludeProjectId) override
    {
        auto check = std::make_shared<Check>();
        check->path = picturePath;
        check->exclude = excludeProjectId;
        checks.push_back(check);
        co_return co_await AnswerAwaiter<std::optional<KitMatch>>{&check->answer};
    }

    void logAction(const QString &action, const std::optional<KitMatch> &match) override
    {
        actions.append(action + (match ? QStringLiteral(":match") : QStringLiteral(":none")));
    }

    void logFeedback(const KitMatch &, bool same) override { feedback.push_back(same); }

    std::vector<std::shared_ptr<Check>> checks;
    QStringList actions;
    std::vector<bool> feedback;
};

// Kits in memory; inserts give "kit-<n>"; writes can be told to fail.
class EditorTestRepository final : public ProjectsRepository
{
public:
    // Both lists are published, so a call without a wishlist sends an empty one.
    void setKits(QList<Project> collection, QList<Project> wishlist = {})
    {
        onNewProjectItems(std::move(collection));
        onNewWishlistItems(std::move(wishlist));
    }

    // Filters copies of both lists and publishes both, even when neither holds the id.
    void removeKit(const QString &projectId)
    {
        ProjectList collection = projectItems();
        collection.removeIf([&](const Project &p) { return p.documentID() == projectId; });
        onNewProjectItems(std::move(collection));
        ProjectList wishlist = wishlistItems();
        wishlist.removeIf([&](const Project &p) { return p.documentID() == projectId; });
        onNewWishlistItems(std::move(wishlist));
    }

    QCoro::Task<InsertResult> insertProject(Project project) override
    {
        // A refusal comes back as the result, whereas failWrites throws. It also leaves the
        // counter alone, so the next accepted insert still gets the next number.
        if (refuseInserts)
            co_return FirestoreError::insufficientPermissions();
        const Project stored =
            project.copyWith({.documentID = QStringLiteral("kit-%1").arg(++m_inserted)});
        inserted.append(stored);
        if (stored.isWishList())
            onNewWishlistItems(wishlistItems() + ProjectList{stored});
        else
            onNewProjectItems(projectItems() + ProjectList{stored});
        co_return stored;
    }

    QCoro::Task<> modifyProjectData(Project project) override
    {
        // Thrown inside the coroutine, so the caller meets it on awaiting the task; nothing has
        // been recorded or published by then.
        if (failWrites)
            throw Error(QStringLiteral("disk full"));
        modified.append(project);
        publishModified(project);
        co_return;
    }

    QCoro::Task<> deleteProject(QString projectId) override
    {
        if (failWrites)
            throw Error(QStringLiteral("disk full"));
        deleted.append(projectId);
        removeKit(projectId);
        co_return;
    }

    // From here on the overrides complete at once and neither change nor record anything.
    QCoro::Task<> changeProjectColourIssues(QString, ColourIssuesChange) override { co_return; }

    QCoro::Task<> changeProjectLeftovers(QString, LeftoversChange) override { co_return; }

    QCoro::Task<QMap<QString, QStringList>> changeProjectTags(QStringList, TagsChange) override
    {
        co_return {};
    }

    QCoro::Task<> addProjectWorkInterval(QString, WorkLogRecord) override { co_return; }

    QCoro::Task<> modifyProjectWorkInterval(
        QString, QString, LocalDateTime, LocalDateTime, std::optional<Duration>) override
    {
        co_return;
    }

    QCoro::Task<> removeProjectWorkInterval(QString, QString) override { co_return; }

    QCoro::Task<> updateProjectProgressImages(QString, QList<ProgressImageRecord>) override
    {
        co_return;
    }

    bool refuseInserts = false;
    bool failWrites = false;
    QList<Project> inserted;
    QList<Project> modified;
    QStringList deleted;

private:
    int m_inserted = 0;
};

} // namespace dazz::test
