/*
 * Gives photo tests a kit repository and an upload service that need neither disk nor network. The
 * repository keeps its kits in the lists of its base class, and photo and cover writes go back out
 * through publishModified, so whoever follows the repository sees the change. The fixture's
 * scripted client answers deletes and photo downloads at once and holds other requests open. A
 * test usually acts on the service, releases the held requests, then reads writes or
 * releasedUrls() to see what happened.
 */
#pragma once

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include "fake_clock.h"
#include "repos/projects_repository.h"
#include "scripted_http_client.h"
#include "services/analytics_manager.h"
#include "services/photos/image_uploads_service.h"
#include "services/photos/photo_outbox.h"
#include "utils/error.h"

namespace dazz::test {

// Kits in memory whose photo and cover writes really change the stored kit; writes can be
// told to fail.
class PhotosTestRepository final : public ProjectsRepository
{
public:
    void setKits(QList<Project> kits) { onNewProjectItems(std::move(kits)); }

    void setWishlist(QList<Project> items) { onNewWishlistItems(std::move(items)); }

    void store(const Project &kit) { publishModified(kit); }

    // Hands the project straight back: nothing is stored or counted, and failWrites has no effect
    // here.
    QCoro::Task<InsertResult> insertProject(Project project) override { co_return project; }

    QCoro::Task<> modifyProjectData(Project project) override
    {
        // Thrown before the count and the publish, so a failed write leaves both the kits and
        // writes as they were. The caller meets the error when it awaits the task.
        if (failWrites)
            throw Error(QStringLiteral("disk full"));
        ++writes;
        publishModified(project);
        co_return;
    }

    QCoro::Task<> deleteProject(QString projectId) override
    {
        // Edits a copy and publishes the whole list again. An id that no kit has simply publishes
        // the same kits.
        ProjectList kits = projectItems();
        kits.removeIf([&](const Project &p) { return p.documentID() == projectId; });
        onNewProjectItems(std::move(kits));
        co_return;
    }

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

    QCoro::Task<> updateProjectProgressImages(QString projectId,
                                              QList<ProgressImageRecord> images) override
    {
        if (failWrites)
            throw Error(QStringLiteral("disk full"));
        const auto kit = projectByDocumentId(projectId);
        // An unknown id throws before writes goes up, so the counter holds successful writes only.
        if (!kit)
            throw ProjectNotFoundError(projectId);
        ++writes;
        publishModified(kit->copyWith({.progressImages = images}));
        co_return;
    }

    bool failWrites = false;
    int writes = 0;
};

inline QByteArray pngBytes(QSize size, Qt::GlobalColor colour = Qt::darkCyan)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    // The buffer writes straight into bytes, so the encoded image is there as soon as save()
    // returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QCoro::Task<std::optional<QString>> fixedPhotoToken()
{
    co_return QStringLiteral("token");
}

// The photo service and the outbox over a scripted client: releases are answered, uploads
// wait until the test answers them.
struct PhotoServicesFixture
{
    QTemporaryDir dir;
    FakeClock clock;
    ScriptedHttpClient http{[](const HttpRequest &request) -> std::optional<HttpResponse> {
        if (request.method == HttpMethod::Delete)
            return HttpResponse{202, {}, {}, {}};
        // the stored photos (and their thumbnails), each in a colour of its own
        if (request.url.host() == QStringLiteral("photos.example.com")) {
            static const Qt::GlobalColor colours[] = {
                Qt::darkCyan, Qt::darkMagenta, Qt::darkYellow, Qt::darkGreen, Qt::darkBlue};
            // Dropping "_t" gives a photo and its thumbnail the same hash, so x.png and x_t.png
            // come back in one colour.
            const auto pick = qHash(request.url.fileName().remove(QStringLiteral("_t"))) % 5;
            return HttpResponse{200, {}, pngBytes({320, 240}, colours[pick]), {}};
        }
        return std::nullopt;
    }};
    // Must stay below clock and http: members are built in declaration order, and this one takes
    // both.
    ImageUploadsService uploads{http,
                                [] { return fixedPhotoToken(); },
                                ClientHeadersSource{},
                                clock,
                                QStringLiteral("http://127.0.0.1:9"),
                                AnalyticsManager::instance()};

    // The bodies of the delete requests, in the order the client lists them.
    QStringList releasedUrls() const
    {
        QStringList urls;
        for (const HttpRequest &request : http.requests()) {
            if (request.method == HttpMethod::Delete)
                urls.append(QString::fromUtf8(request.body));
        }
        return urls;
    }
};

} // namespace dazz::test
