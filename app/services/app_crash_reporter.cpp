/*
 * Turns Qt warnings and criticals, background task errors and explicitly recorded errors into
 * crash events for the crash client. All three sources build a Capture and pass it to dispatch,
 * which moves it to the thread of m_context; capture then adds the release, user id and tags and
 * starts the send without waiting for it. start installs two process-wide hooks and the destructor
 * takes them down again, so the reporter must stay alive in between.
 */
#include "services/app_crash_reporter.h"

#include <cstdio>
#include <mutex>

#include <QCoroFuture>
#include <QFuture>
#include <QMetaObject>
#include <QPromise>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

#include "engine/method_channel.h"
#include "runner/host_channels.h"
#include "sync/client_identity.h"
#include "utils/clock.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;

namespace dazz {

void handleQtMessageForReporter(AppCrashReporter *reporter,
                                int type,
                                const char *category,
                                const QString &where,
                                const QString &message);

namespace {

// recursive: a message Qt raises while one is being reported comes back on the same thread
std::recursive_mutex &handlerMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

AppCrashReporter *g_reporter = nullptr; // guarded by handlerMutex()
QtMessageHandler g_previous = nullptr;  // guarded by handlerMutex()
// Kept per thread, so one thread being inside a report does not stop another thread's messages
// from being reported.
thread_local bool t_inMessageHandler = false;

// Fallback for when no previous handler is held. The flush matters for fatal messages, because Qt
// ends the process once the handler returns.
void printAsQtDoes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString line = qFormatLogMessage(type, context, message);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

void qtMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QtMessageHandler previous = nullptr;
    {
        // Only the pointer is copied under the lock; the previous handler runs after its release,
        // so slow output on one thread does not block the others.
        const std::lock_guard lock(handlerMutex());
        previous = g_previous;
    }
    if (previous)
        previous(type, context, message);
    else
        printAsQtDoes(type, context, message);

    // a message raised while reporting one (e.g. by the network) is printed, not reported
    if ((type != QtWarningMsg && type != QtCriticalMsg) || t_inMessageHandler)
        return;
    t_inMessageHandler = true;
    {
        // Held until the message is handed over: the destructor clears g_reporter under the same
        // mutex, so the reporter cannot go away halfway through.
        const std::lock_guard lock(handlerMutex());
        if (g_reporter) {
            QString where;
            if (context.function)
                where = QString::fromUtf8(context.function);
            else if (context.file)
                where = u"%1:%2"_s.arg(QString::fromUtf8(context.file)).arg(context.line);
            handleQtMessageForReporter(g_reporter, type, context.category, where, message);
        }
    }
    t_inMessageHandler = false;
}

// "TypeName: message" as our errors print, else the whole text under a generic type.
std::pair<QString, QString> splitError(const QString &error)
{
    // The type part allows colons but no spaces, so "Net::Timeout: no reply: retry" splits into
    // "Net::Timeout" and "no reply: retry", while "could not open: x" does not match and becomes
    // an "Error". The dot also matches line breaks, which keeps multi-line messages whole.
    static const QRegularExpression typed(u"^([A-Za-z_][A-Za-z0-9_:]*): (.*)$"_s,
                                          QRegularExpression::DotMatchesEverythingOption);
    if (const auto match = typed.match(error); match.hasMatch())
        return {match.captured(1), match.captured(2)};
    return {u"Error"_s, error};
}

} // namespace

void handleQtMessageForReporter(AppCrashReporter *reporter,
                                int type,
                                const char *category,
                                const QString &where,
                                const QString &message)
{
    // An unknown place is sent as JSON null rather than as an empty string.
    nlohmann::ordered_json context{
        {"library", category ? category : "default"},
        {"context",
         where.isEmpty() ? nlohmann::ordered_json() : nlohmann::ordered_json(where.toStdString())}};
    // The prefix has the "Type: message" form that splitError takes apart, so the event's type
    // becomes QtCriticalMsg or QtWarningMsg.
    reporter->dispatch(AppCrashReporter::Capture{
        (type == QtCriticalMsg ? u"QtCriticalMsg: "_s : u"QtWarningMsg: "_s) + message,
        {},
        std::nullopt,
        CrashMechanism{QString::fromLatin1(AppCrashReporter::kQtMessageMechanism), true},
        std::pair(QString::fromLatin1(AppCrashReporter::kQtMessageContext), std::move(context)),
        type == QtCriticalMsg ? u"error"_s : u"warning"_s});
}

std::string crashReportingChannelName()
{
    return runner::kCrashReportingChannelName;
}

// Gives an empty string when there is no messenger, when the call does not succeed or when the
// answer is not text, so the caller has a single "no DSN" case to handle.
QCoro::Task<QString> hostCrashDsn(engine::BinaryMessenger *messenger, std::string channelName)
{
    if (!messenger)
        co_return QString();
    // Shared with the reply callback, which keeps the promise alive until the answer has been
    // stored.
    auto answer = std::make_shared<QPromise<QString>>();
    answer->start();
    QFuture<QString> dsn = answer->future();
    engine::MethodChannel(*messenger, channelName)
        .invokeMethod("getDsn", {}, [answer](engine::MethodReply reply) {
            QString value;
            if (const auto *success = std::get_if<engine::MethodSuccess>(&reply)) {
                if (const auto *text = success->value.getIf<std::string>())
                    value = QString::fromStdString(*text);
            }
            answer->addResult(value);
            answer->finish();
        });
    co_return co_await dsn;
}

QString crashRelease(const PackageInfo &package)
{
    QString release = u"dazzloom-windows@"_s + package.version;
    if (!package.buildNumber.isEmpty())
        release += u'+' + package.buildNumber;
    return release;
}

AppCrashReporter::AppCrashReporter(HttpClient &http,
                                   Clock &clock,
                                   const QString &dsn,
                                   const PackageInfo &package,
                                   engine::BinaryMessenger *messenger,
                                   const std::string &channelName)
    : m_clock(clock)
    , m_client(http, dsn, u"dazzloom-desktop/"_s + package.version)
    , m_release(crashRelease(package))
{
    if (messenger)
        m_channel = std::make_unique<engine::MethodChannel>(*messenger, channelName);
}

AppCrashReporter::~AppCrashReporter()
{
    if (!m_started)
        return;
    setBackgroundErrorReporter({});
    const std::lock_guard lock(handlerMutex());
    g_reporter = nullptr;
    qInstallMessageHandler(g_previous);
}

void AppCrashReporter::start()
{
    // A second installation would store qtMessageHandler as its own predecessor, and each message
    // would then call itself without end.
    if (m_started)
        return;
    m_started = true;
    {
        // Held across the installation, so a message arriving on another thread waits until
        // g_previous is set.
        const std::lock_guard lock(handlerMutex());
        g_reporter = this;
        g_previous = qInstallMessageHandler(qtMessageHandler);
    }
    setBackgroundErrorReporter([this](const QString &what, const QString &error) {
        dispatch(Capture{error,
                         {},
                         std::nullopt,
                         CrashMechanism{QString::fromLatin1(kBackgroundMechanism), false},
                         std::pair(QString::fromLatin1(kBackgroundMechanism),
                                   nlohmann::ordered_json{{"task", what.toStdString()}})});
    });
}

void AppCrashReporter::recordError(QString error, QString stackTrace, QString reason)
{
    // The reason is set even when empty, and capture then uses the error text as the message; the
    // other two sources pass nullopt and leave the message unset.
    dispatch(Capture{std::move(error), std::move(stackTrace), std::move(reason), {}, {}});
}

void AppCrashReporter::setCustomKey(QString key, QString value)
{
    // m_tags has no lock and is read by capture, so call this on the thread of m_context.
    m_tags[key] = value;
    if (m_channel) {
        m_channel->invokeMethod(
            "setTag", engine::ValueMap{{"key", key.toStdString()}, {"value", value.toStdString()}});
    }
}

void AppCrashReporter::setUserIdentifier(QString userId)
{
    m_userId = userId;
    if (m_channel)
        m_channel->invokeMethod("setUser", engine::ValueMap{{"id", userId.toStdString()}});
}

// On the thread of m_context the report is made at once. From elsewhere it is queued, so it
// carries the tags and user id current when it is delivered, not when the error occurred.
void AppCrashReporter::dispatch(Capture capture)
{
    if (QThread::currentThread() == m_context.thread()) {
        this->capture(capture);
        return;
    }
    // With m_context as the receiver, Qt drops calls still queued when that object is destroyed,
    // so they never reach a dead reporter.
    QMetaObject::invokeMethod(
        &m_context,
        [this, held = std::move(capture)] { this->capture(held); },
        Qt::QueuedConnection);
}

void AppCrashReporter::capture(const Capture &capture)
{
    if (!m_client.isEnabled())
        return;
    auto [type, value] = splitError(capture.error);
    CrashEvent event;
    // Id128 gives 32 hex digits without braces or dashes.
    event.eventId = QUuid::createUuid().toString(QUuid::Id128);
    event.timestamp = m_clock.now();
    event.release = m_release;
    event.errorType = std::move(type);
    event.errorValue = std::move(value);
    event.stackTrace = capture.stackTrace;
    // a report without a reason still says what failed
    event.message = capture.reason && capture.reason->isEmpty() ? capture.error : capture.reason;
    event.level = capture.level;
    event.mechanism = capture.mechanism;
    event.userId = m_userId;
    event.tags = m_tags;
    event.context = capture.context;
    fireAndForget(m_client.send(std::move(event)), u"crash report"_s);
}

} // namespace dazz
