#pragma once

#include <algorithm>

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>

#include "account_api.h"
#include "backend_fixture.h"
#include "log_capture.h"
#include "photo_test_support.h"
#include "repo_test_database.h"
#include "repos/projects_repository_powersync.h"
#include "services/analytics_manager.h"
#include "services/photos/image_uploads_service.h"
#include "services/photos/photo_outbox.h"

namespace dazz::test {

using namespace Qt::StringLiterals;

// A port nothing listens on: connections are refused at once.
inline int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The user's kits in a real local database, the photo store of the stand-in backend, and the
// outbox between them. `up` says whether the uploads reach the backend or a closed port.
class PhotoOutboxFixture : public RepoTestDatabase
{
protected:
    void SetUp() override
    {
        RepoTestDatabase::SetUp();
        m_network.setProxy(QNetworkProxy::NoProxy);
        useFastPasswordHashing(m_backend);
        m_account = m_api.signUp("alice@example.com");
        m_repository = std::make_unique<PowerSyncProjectsRepository>(m_db);
        settle();
        m_picture = m_dir.filePath(u"pasted_1700000000000.png"_s);
        writeNoisyJpeg(m_picture, 640, 480);
    }

    void TearDown() override
    {
        // A release runs unawaited: the stand-in may have removed the objects before its answer
        // arrives. Let every request end, so no task stays suspended on a reply.
        pumpUntil([this] {
            const auto replies = m_network.findChildren<QNetworkReply *>();
            return std::none_of(replies.begin(), replies.end(), [](const QNetworkReply *reply) {
                return reply->isRunning();
            });
        });
        QCoreApplication::processEvents();
        m_outbox.reset();
        m_uploads.reset();
        m_repository.reset();
        settle();
        RepoTestDatabase::TearDown();
    }

    // A fresh outbox over the same folder, as after a restart.
    PhotoOutbox &restartOutbox(bool backendUp)
    {
        m_outbox.reset();
        const QString base =
            backendUp ? m_backend.baseUrl() : u"http://127.0.0.1:%1"_s.arg(closedPort());
        const QString token = QString::fromStdString(m_account.idToken);
        m_uploads = std::make_unique<ImageUploadsService>(
            m_client,
            [token] { return fixedToken(token); },
            ClientHeadersSource{},
            m_clock,
            base,
            m_analytics);
        m_outbox = std::make_unique<PhotoOutbox>(PhotoOutbox::folderFor(m_dir.path(), u"alice"_s),
                                                 *m_uploads,
                                                 *m_repository,
                                                 m_analytics,
                                                 m_clock);
        return *m_outbox;
    }

    QString storedKit()
    {
        const Project kit(DrillType::Round,
                          FullOrPartialDrillType::Full,
                          ProjectStatusTypes::Started,
                          Project::Changes{.projectName = u"Kit"_s});
        const auto result = runTask(m_repository->insertProject(kit));
        settle();
        return *std::get<Project>(result).documentID();
    }

    // The objects the photo store holds for the account.
    int storedObjects() const
    {
        QDirIterator it(m_backend.dataDir() + u"/photo-store/objects"_s,
                        QDir::Files,
                        QDirIterator::Subdirectories);
        int count = 0;
        for (; it.hasNext(); it.next())
            ++count;
        return count;
    }

    BackendFixture m_backend;
    AccountApi m_api{m_backend};
    AccountApi::Account m_account;
    QNetworkAccessManager m_network;
    NetworkHttpClient m_client{m_network, m_clock};
    EventNames m_events;
    AnalyticsManager m_analytics{m_events, m_clock};
    std::unique_ptr<PowerSyncProjectsRepository> m_repository;
    std::unique_ptr<ImageUploadsService> m_uploads;
    std::unique_ptr<PhotoOutbox> m_outbox;
    QString m_picture;
    LogCapture m_log;
};

} // namespace dazz::test
