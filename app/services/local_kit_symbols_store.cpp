/*
 * Keeps each kit's symbols on disk as one JSON object with the colour ids as keys. File work runs
 * on the thread pool through onWorker, and the awaiting coroutine continues on the UI thread. put
 * and remove only express their edit as a function; change takes the kit's turn, reads, edits and
 * rewrites the file in one worker job, then wakes the next writer. read takes no turn, so it may
 * see the file as it was before a pending write. The queues are touched on the UI thread alone and
 * therefore need no lock.
 */
#include "services/local_kit_symbols_store.h"

#include <coroutine>
#include <deque>
#include <exception>

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <QtConcurrent>

#include "utils/bounded_json.h"
#include "utils/crash_reporter.h"
#include "utils/error.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using Json = nlohmann::ordered_json;

// Shared by the pool job and the waiting coroutine. The job fills value or error before it posts
// the event that sets done, so the coroutine reads them only once they are complete.
template <typename T>
struct WorkerState
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    std::coroutine_handle<> waiter;
};

// Trivially destructible on purpose: g++ 12 may destroy a co_await temporary twice.
template <typename T>
struct WorkerAwaiter
{
    WorkerState<T> *state;

    // This check, the storing of the waiter and the setting of done all happen on the UI thread,
    // so a result cannot slip in between and leave the coroutine asleep.
    bool await_ready() const noexcept { return state->done; }

    void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }

    void await_resume() const noexcept {}
};

// Runs `work` on the thread pool and resumes on the UI thread with its result.
template <typename T>
QCoro::Task<T> onWorker(std::function<T()> work)
{
    auto state = std::make_shared<WorkerState<T>>();
    [[maybe_unused]] const auto future = QtConcurrent::run([state, work = std::move(work)] {
        try {
            state->value.emplace(work());
        } catch (...) {
            // Carried over and rethrown in the coroutine, so the caller catches the original
            // exception type.
            state->error = std::current_exception();
        }
        // done and waiter are only touched on the UI thread
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state] {
                state->done = true;
                if (auto handle = std::exchange(state->waiter, {}))
                    handle.resume();
            },
            Qt::QueuedConnection);
    });
    co_await WorkerAwaiter<T>{state.get()};
    if (state->error)
        std::rethrow_exception(state->error);
    co_return std::move(*state->value);
}

// A missing file leaves all three members empty; a readable one fills symbols; a failure sets
// error and leaves symbols empty.
struct FileRead
{
    KitSymbols symbols;
    QByteArray unreadableBytes; // the content, when the file exists but cannot be read
    QString error;
};

FileRead readFile(const QString &path, const QString &kitId)
{
    FileRead result;
    QFile file(path);
    if (!file.exists())
        return result;
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw Error(file.errorString());
        const QByteArray bytes = file.readAll();
        // Parse and shape errors stop here first to save the raw bytes, then go on to the outer
        // handler, which turns them into text.
        try {
            const Json json = parseBoundedJson(bytes, kLargeJsonBytes, "the kit symbols file");
            if (!json.is_object())
                throw Error(u"the file holds no JSON object"_s);
            for (const auto &[colorId, value] : json.items()) {
                if (!value.is_object())
                    throw Error(
                        u"the symbol of %1 is no object"_s.arg(QString::fromStdString(colorId)));
                result.symbols.insert(QString::fromStdString(colorId), value.get<KitSymbol>());
            }
        } catch (const std::exception &) {
            result.unreadableBytes = bytes;
            throw;
        }
    } catch (const std::exception &e) {
        // One bad entry voids the whole file: if the third of ten is no object, the two already
        // inserted go as well.
        result.symbols.clear();
        result.error = describeException(e);
        logger().warning(u"The symbols of kit %1 could not be read: %2"_s.arg(kitId, result.error));
    }
    return result;
}

// Keeps an unreadable file's content under a name not yet taken, so that no write loses it.
QString backUp(const QString &path, const QByteArray &bytes)
{
    QString backup = path + u".unreadable"_s;
    // For "k.json" the names tried are "k.json.unreadable", "k.json.unreadable2",
    // "k.json.unreadable3" and so on.
    for (int n = 2; QFileInfo::exists(backup); ++n)
        backup = path + u".unreadable"_s + QString::number(n);
    QSaveFile file(backup);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(
            u"Cannot keep the unreadable symbols file %1: %2"_s.arg(backup, file.errorString()));
    return backup;
}

void writeFile(const QString &path, const KitSymbols &symbols)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(u"Cannot create the folder %1"_s.arg(folder));
    Json json = Json::object();
    for (auto it = symbols.constBegin(); it != symbols.constEnd(); ++it)
        json[it.key().toStdString()] = it.value();
    const QByteArray bytes = QByteArray::fromStdString(json.dump());
    // QSaveFile replaces the target only on commit, so a failed write leaves the previous file
    // whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(u"Cannot write the symbols file %1: %2"_s.arg(path, file.errorString()));
}

} // namespace

// Writes of one kit wait here for the one before them, first come first served.
struct LocalKitSymbolsStore::KitQueue
{
    // True from the moment a write takes its turn until it ends with nobody waiting.
    bool busy = false;
    std::deque<std::coroutine_handle<>> waiters;
};

namespace {

// Trivially destructible on purpose, see WorkerAwaiter.
template <typename Queue>
struct TurnAwaiter
{
    Queue *queue;

    bool await_ready() const noexcept { return !queue->busy; }

    void await_suspend(std::coroutine_handle<> handle) { queue->waiters.push_back(handle); }

    // Covers the write that found the queue idle; one that had to wait finds busy already set by
    // its predecessor.
    void await_resume() const noexcept { queue->busy = true; }
};

} // namespace

LocalKitSymbolsStore::LocalKitSymbolsStore(FolderProvider folder, UnreadableReporter report)
    : m_folder(std::move(folder))
    , m_report(std::move(report))
{}

LocalKitSymbolsStore::~LocalKitSymbolsStore() = default;

QString LocalKitSymbolsStore::filePath(const QString &kitId) const
{
    // Slashes are encoded too, so an id cannot lead into another folder: "a/b (1)" gives
    // "a%2Fb%20(1).json".
    const QByteArray encoded = QUrl::toPercentEncoding(kitId, "!*'()");
    return m_folder() + u"/kit_symbols/"_s + QString::fromLatin1(encoded) + u".json"_s;
}

QCoro::Task<KitSymbols> LocalKitSymbolsStore::read(QString kitId)
{
    // named first: g++ 12 mishandles a capturing lambda and a co_await in one expression
    const auto work = [path = filePath(kitId), kitId] { return readFile(path, kitId); };
    const FileRead stored = co_await onWorker<FileRead>(work);
    co_return stored.symbols;
}

QCoro::Task<> LocalKitSymbolsStore::put(QString kitId, KitSymbols symbols)
{
    if (symbols.isEmpty())
        co_return;
    const auto merge = [symbols = std::move(symbols)](KitSymbols &stored) {
        // A colour already in the file gets the new symbol; colours not named here keep theirs.
        stored.insert(symbols);
        return true;
    };
    co_await change(std::move(kitId), merge);
}

QCoro::Task<> LocalKitSymbolsStore::remove(QString kitId, QSet<QString> colorIds)
{
    const auto drop = [colorIds = std::move(colorIds)](KitSymbols &stored) {
        bool removed = false;
        // remove() stands left of the || so that it runs for each id, even after an earlier one
        // was found.
        for (const QString &colorId : colorIds)
            removed = stored.remove(colorId) > 0 || removed;
        return removed;
    };
    co_await change(std::move(kitId), drop);
}

QCoro::Task<> LocalKitSymbolsStore::change(QString kitId, Change apply)
{
    // The local shared pointer keeps the queue alive for the awaiter's raw pointer, even once the
    // map has dropped it.
    std::shared_ptr<KitQueue> queue = m_queues.value(kitId);
    if (!queue) {
        queue = std::make_shared<KitQueue>();
        m_queues.insert(kitId, queue);
    }
    co_await TurnAwaiter<KitQueue>{queue.get()};

    // An error is held back until the turn has been passed on; thrown at once, it would leave the
    // queue busy and block later writes of this kit.
    std::exception_ptr error;
    try {
        const QString path = filePath(kitId);
        const auto work = [path, kitId, apply = std::move(apply)] {
            FileRead stored = readFile(path, kitId);
            // Nothing to change: the file stays as it is, and the empty error means nothing is
            // reported.
            if (!apply(stored.symbols))
                return FileRead{};
            // The copy is made before the write. If it fails, the exception skips writeFile and
            // the old file remains.
            if (!stored.unreadableBytes.isEmpty())
                stored.error =
                    u"%1 (kept as %2)"_s.arg(stored.error, backUp(path, stored.unreadableBytes));
            else
                stored.error.clear();
            writeFile(path, stored.symbols);
            return stored;
        };
        const FileRead written = co_await onWorker<FileRead>(work);
        if (!written.error.isEmpty()) {
            const QString reason = u"Unreadable symbols of kit %1 replaced"_s.arg(kitId);
            if (m_report)
                m_report(written.error, reason);
            else
                crashReporter()->recordError(written.error, QString(), reason);
        }
    } catch (...) {
        error = std::current_exception();
    }

    // hand the turn to the next write of this kit, on a fresh stack
    queue->busy = false;
    if (!queue->waiters.empty()) {
        const auto next = queue->waiters.front();
        queue->waiters.pop_front();
        // Set again before the queued resume runs, so a write called in that gap lines up behind
        // the one just chosen.
        queue->busy = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
    } else if (m_queues.value(kitId) == queue) {
        m_queues.remove(kitId);
    }
    if (error)
        std::rethrow_exception(error);
}

} // namespace dazz
