#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoroTask>
#include <QString>

#include "utils/error.h"
#include "utils/owner_guard.h"

namespace dazz::engine {
class BinaryMessenger;
class MethodChannel;
class MethodResult;
class Value;
struct MethodCall;
} // namespace dazz::engine

namespace dazz {

class WaitCanceller;

// The host's updater channel: the build's channel prefix and "/updater".
std::string desktopUpdaterChannelName();

// An error answer of a host channel: its code and its message. Prints as "ChannelError: "
// followed by description().
class ChannelError : public Error
{
public:
    ChannelError(QString code, QString message);
    QString typeName() const override;

    const QString &code() const { return m_code; }

    const QString &channelMessage() const { return m_channelMessage; }

    // The code and the message, those of the two that are not empty, joined by ": ".
    QString description() const;

private:
    QString m_code;
    QString m_channelMessage;
};

// The host's answer to "status".
struct DesktopUpdaterStatus
{
    bool installed = false; // installed by the installer, so the update framework works
    std::optional<QString> currentVersion;
    std::optional<QString> downloadedVersion; // a downloaded update waits to be installed
    bool operator==(const DesktopUpdaterStatus &) const = default;
};

// The module's side of the host's updater channel. Every call carries the feed address and,
// while someone is signed in, the user's id as the X-DazzLoom-Uid header. Calls throw
// ChannelError for an error answer and dazz::Error when the host does not serve the method.
// The messenger must outlive it. Calls still waiting when it goes end with ChannelError
// ("closed"). UI thread.
class DesktopUpdater
{
public:
    using ProgressListener = std::function<void(int percent)>;

    DesktopUpdater(engine::BinaryMessenger &messenger,
                   QString feedUrl,
                   const std::string &channelName = desktopUpdaterChannelName());
    ~DesktopUpdater();
    DesktopUpdater(const DesktopUpdater &) = delete;
    DesktopUpdater &operator=(const DesktopUpdater &) = delete;

    const QString &feedUrl() const { return m_feedUrl; }

    QCoro::Task<DesktopUpdaterStatus> status(std::optional<QString> userId);
    // The newer version the host found, or none.
    QCoro::Task<std::optional<QString>> check(std::optional<QString> userId);
    // `listener` gets the host's progress reports (0 to 100) while this call is in flight only.
    QCoro::Task<> download(ProgressListener listener, std::optional<QString> userId);
    // On success the host closes the window and installs the update.
    QCoro::Task<> restart(std::optional<QString> userId);

private:
    QCoro::Task<engine::Value> invoke(std::string method, std::optional<QString> userId);
    void handleNativeCall(const engine::MethodCall &call,
                          std::unique_ptr<engine::MethodResult> result);

    QString m_feedUrl;
    std::unique_ptr<engine::MethodChannel> m_channel;
    ProgressListener m_progress;
    // before the token: the waits end once it reads dead, while the other members live
    std::unique_ptr<WaitCanceller> m_waits;
    LifeToken m_lifeToken;
};

} // namespace dazz
