/*
 * Gives tests a tag store on top of the temporary sync database, and feature flags answered by a
 * scripted client. Each helper that changes data ends with settle(), so the store has taken in the
 * change when the helper returns. The store is built after the database and removed before it.
 */
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "models/tag.h"
#include "repo_test_database.h"
#include "repos/tags_repository_powersync.h"
#include "run_task.h"
#include "scripted_http_client.h"
#include "services/feature_flags.h"
#include "sync/sync_database.h"
#include "sync_test_support.h"

namespace dazz::test {

// Feature flags whose service answered with "dazzloom-tags" on or off.
inline std::unique_ptr<FeatureFlags> tagsFlags(ScriptedHttpClient &http, bool on)
{
    // With `on` true this is {"features":{"dazzloom-tags":{"defaultValue":true}}}. The handler
    // keeps its own copy, because it is called after this function's locals are gone.
    const nlohmann::ordered_json payload{{"features", {{"dazzloom-tags", {{"defaultValue", on}}}}}};
    http.setHandler([payload](const HttpRequest &) {
        return std::optional<HttpResponse>(
            HttpResponse{200, {}, QByteArray::fromStdString(payload.dump()), {}});
    });
    auto flags = FeatureFlags::start(
        false,
        QStringLiteral("u1"),
        {&http, QStringLiteral("http://127.0.0.1:9"), QStringLiteral("key"), {}, {}, {}, {}, {}});
    // Waits for the first answer, so callers can read the flags at once.
    pumpUntil([&] { return flags->isReady(); });
    return flags;
}

// A user's local database in a temporary folder with the tag store on it.
class TagsDatabaseTest : public RepoTestDatabase
{
protected:
    void SetUp() override
    {
        RepoTestDatabase::SetUp();
        m_store = std::make_unique<PowerSyncTagsRepository>(m_db);
        // Lets the store's first read of the table finish before the test body starts.
        settle();
    }

    void TearDown() override
    {
        // The base class waits until nobody owns the database any more, so the store built on it
        // has to go first.
        m_store.reset();
        settle();
        RepoTestDatabase::TearDown();
    }

    // Rows as another client's sync download brings them (not queued for upload).
    void syncTags(const std::vector<nlohmann::ordered_json> &rows)
    {
        // Each row needs a string "id": it becomes the change's own id and is taken out of the
        // data, which keeps the remaining columns.
        std::vector<DownloadedChange> changes;
        for (const auto &row : rows) {
            nlohmann::ordered_json data = row;
            const QString id = QString::fromStdString(data["id"].get<std::string>());
            data.erase("id");
            changes.push_back({QStringLiteral("PUT"), QStringLiteral("tags"), id, data});
        }
        const auto mark = runTask(m_db->queueMark());
        // The checkpoint grows with each download, starting at 1. The queue mark is taken just
        // before, with no local write in between.
        ASSERT_TRUE(runTask(m_db->applyDownload(changes, ++m_checkpoint, mark)));
        settle();
    }

    Tag created(const QString &label, TagColor color = TagColor::Gray)
    {
        const auto tag = runTask(m_store->createTag(label, color));
        settle();
        EXPECT_TRUE(tag.has_value());
        // A refused label is recorded as a failure and yields a default Tag, so the test goes on
        // without dereferencing an empty optional.
        return tag.value_or(Tag{});
    }

    static QStringList labelsOf(const QList<Tag> &tags)
    {
        QStringList labels;
        for (const Tag &tag : tags)
            labels.append(tag.label);
        return labels;
    }

    std::unique_ptr<PowerSyncTagsRepository> m_store;
    std::int64_t m_checkpoint = 0;
};

} // namespace dazz::test
