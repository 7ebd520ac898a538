/*
 * Drives the host's updater over a method channel: each operation is one invoke call, and download
 * progress comes back as calls from the host on the same channel. invoke suspends on a slot shared
 * with the reply callback, so a late reply never touches the updater. The wait is also registered
 * with m_waits, and a cancelled one ends in a ChannelError with code "closed". The channel's
 * handler captures this, so the destructor removes it.
 */
#include "services/desktop_updater.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/method_channel.h"
#include "runner/host_channels.h"
#include "utils/wait_canceller.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// The reply is stored before finish() is called, so a waiter that resumes without being cancelled
// can rely on it being set.
struct ReplySlot : CancellableWait
{
    std::optional<engine::MethodReply> reply;
};

// The "headers" entry is present even without a user; it is then an empty map.
engine::Value argumentsFor(const QString &feedUrl, const std::optional<QString> &userId)
{
    engine::ValueMap headers;
    if (userId)
        headers.emplace("X-DazzLoom-Uid", userId->toStdString());
    return engine::ValueMap{{"feedUrl", feedUrl.toStdString()}, {"headers", std::move(headers)}};
}

// None when the key is absent or its value is not a string.
std::optional<QString> textOf(const engine::Value &map, std::string_view key)
{
    const engine::Value *value = map.find(key);
    const auto *text = value != nullptr ? value->getIf<std::string>() : nullptr;
    if (text == nullptr)
        return std::nullopt;
    return QString::fromStdString(*text);
}

// "busy" and "try later" give "busy: try later"; if either is empty, the other stands alone
// without a colon.
QString joinedDescription(const QString &code, const QString &message)
{
    if (code.isEmpty() || message.isEmpty())
        return code + message;
    return code + u": "_s + message;
}

} // namespace

std::string desktopUpdaterChannelName()
{
    return runner::kUpdaterChannelName;
}

// The base class is initialised first, so the joined text is built before code and message are
// moved away.
ChannelError::ChannelError(QString code, QString message)
    : Error(joinedDescription(code, message))
    , m_code(std::move(code))
    , m_channelMessage(std::move(message))
{}

QString ChannelError::typeName() const
{
    return u"ChannelError"_s;
}

QString ChannelError::description() const
{
    return message();
}

DesktopUpdater::DesktopUpdater(engine::BinaryMessenger &messenger,
                               QString feedUrl,
                               const std::string &channelName)
    : m_feedUrl(std::move(feedUrl))
    , m_channel(std::make_unique<engine::MethodChannel>(messenger, channelName))
    , m_waits(std::make_unique<WaitCanceller>())
{
    m_channel->setMethodCallHandler(
        [this](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
            handleNativeCall(call, std::move(result));
        });
}

DesktopUpdater::~DesktopUpdater()
{
    m_channel->setMethodCallHandler({});
}

QCoro::Task<engine::Value> DesktopUpdater::invoke(std::string method, std::optional<QString> userId)
{
    auto slot = std::make_shared<ReplySlot>();
    // the reply may come after this updater is gone; it only touches the slot
    auto onReply = [slot](engine::MethodReply reply) {
        // Ignores a reply for a wait that has already ended, so it is not finished twice.
        if (slot->done)
            return;
        slot->reply = std::move(reply);
        slot->finish();
    };
    m_channel->invokeMethod(method, argumentsFor(m_feedUrl, userId), std::move(onReply));
    m_waits->add(slot);
    // The awaiter gets a bare pointer; the local shared pointer in the coroutine frame keeps the
    // slot alive while suspended.
    co_await CancellableWaitAwaiter{slot.get()};
    // the host's answer may still be queued, or dropped with the engine, when the updater goes
    if (slot->cancelled)
        throw ChannelError(u"closed"_s, u"the updater was released before the host answered"_s);
    // Three outcomes are possible: a success returns its value, an error keeps the host's code and
    // message, and what remains is thrown as a method the host does not serve.
    engine::MethodReply reply = std::move(*slot->reply);
    if (auto *success = std::get_if<engine::MethodSuccess>(&reply))
        co_return std::move(success->value);
    if (const auto *error = std::get_if<engine::MethodError>(&reply))
        throw ChannelError(QString::fromStdString(error->code),
                           QString::fromStdString(error->message));
    throw Error(u"the host does not serve \"%1\" on the updater channel"_s.arg(
        QString::fromStdString(method)));
}

QCoro::Task<DesktopUpdaterStatus> DesktopUpdater::status(std::optional<QString> userId)
{
    const engine::Value answer = co_await invoke("status", std::move(userId));
    DesktopUpdaterStatus status;
    const engine::Value *installed = answer.find("installed");
    // A missing entry counts as not installed.
    status.installed = installed != nullptr && *installed == engine::Value(true);
    status.currentVersion = textOf(answer, "currentVersion");
    status.downloadedVersion = textOf(answer, "downloadedVersion");
    co_return status;
}

QCoro::Task<std::optional<QString>> DesktopUpdater::check(std::optional<QString> userId)
{
    const engine::Value answer = co_await invoke("check", std::move(userId));
    co_return textOf(answer, "version");
}

QCoro::Task<> DesktopUpdater::download(ProgressListener listener, std::optional<QString> userId)
{
    // Taken before the wait, because afterwards it is the only way to know whether this object
    // still exists; m_progress must not be touched if it does not.
    const OwnerGuard alive(m_lifeToken);
    // Set before the call goes out, so the first progress report already finds its listener. Both
    // endings below clear it, and later reports are then ignored.
    m_progress = std::move(listener);
    try {
        co_await invoke("download", std::move(userId));
    } catch (const std::exception &) {
        if (alive)
            m_progress = {};
        throw;
    }
    if (alive)
        m_progress = {};
}

QCoro::Task<> DesktopUpdater::restart(std::optional<QString> userId)
{
    co_await invoke("restart", std::move(userId));
}

void DesktopUpdater::handleNativeCall(const engine::MethodCall &call,
                                      std::unique_ptr<engine::MethodResult> result)
{
    if (call.method == "downloadProgress" && m_progress) {
        // Progress whose argument is not a 64-bit integer is skipped without an error.
        if (const auto *percent = call.arguments.getIf<std::int64_t>())
            m_progress(static_cast<int>(*percent));
    }
    // Reached for every call, including unknown methods and progress without a listener, so the
    // host gets a reply each time.
    result->success();
}

} // namespace dazz
