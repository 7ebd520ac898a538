/*
 * Caches downloaded pictures on disk by address, with a JSON index of their sizes and last use.
 * fileFor returns a fresh cached file, joins a download already running for the same address, or
 * starts one; download limits how many run at once, checks the bytes in the background and adds
 * the entry. Stale entries go first, then the least recently used until the limits hold. The cache
 * may be destroyed while its coroutines are suspended, so each of them looks at the shared m_alive
 * flag before it touches a member again.
 */
#include "services/photos/app_image_cache.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include "utils/background_task.h"
#include "utils/bounded_json.h"
#include "utils/clock.h"
#include "utils/http_client.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

AppImageCacheManager *g_instance = nullptr;

// Changes within this time after the first one share a single write of the index.
constexpr std::chrono::milliseconds kSaveDelay{1000};
constexpr int kImageCacheAllocationLimitMb = 512;

// Trivially destructible on purpose: g++ 12 may destroy a co_await temporary twice.
struct Enqueue
{
    std::vector<std::coroutine_handle<>> *queue;

    bool await_ready() const { return false; }

    void await_suspend(std::coroutine_handle<> waiter) const { queue->push_back(waiter); }

    void await_resume() const {}
};

void resumeAll(std::vector<std::coroutine_handle<>> &queue)
{
    // The list is taken out first, because a resumed coroutine may add to the queue while this
    // loop runs.
    const auto waiting = std::exchange(queue, {});
    for (const auto handle : waiting)
        handle.resume();
}

// Matches what fileNameFor produces: a SHA-256 hash has 32 bytes, hence 64 lower-case hex digits.
bool isCacheFileName(const QString &name)
{
    if (name.size() != 64)
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

// Decodes the bytes fully (a header alone can lie) and writes them; returns the file's size.
qint64 checkAndWrite(const QByteArray &bytes, const QString &path)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // A picture that would need more memory than this to decode comes back null and is refused
    // below.
    reader.setAllocationLimit(kImageCacheAllocationLimitMb);
    if (reader.read().isNull())
        throw ImageCacheError(u"the answer is not a picture: "_s + reader.errorString());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ImageCacheError(u"cannot write the cached file: "_s + file.errorString());
    return bytes.size();
}

} // namespace

QString ImageCacheError::typeName() const
{
    return u"ImageCacheError"_s;
}

ImageCacheSettings ImageCacheSettings::standard()
{
    ImageCacheSettings settings;
    // The system may empty the temporary folder while the index, kept elsewhere, survives. That is
    // why an entry counts only if its file still exists.
    settings.filesFolder = QDir::temp().filePath(u"appImageCache"_s);
    settings.indexPath = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                         + u"/appImageCache.json"_s;
    return settings;
}

AppImageCacheManager::AppImageCacheManager(HttpClient &http,
                                           Clock &clock,
                                           ImageCacheSettings settings)
    : m_http(http)
    , m_clock(clock)
    , m_settings(std::move(settings))
{
    // The index must be read before clean(), which deletes files that have no entry. After an
    // unreadable index the folder is therefore emptied.
    readIndex();
    clean();
}

AppImageCacheManager::~AppImageCacheManager()
{
    // Order matters: m_alive turns false before any waiter is resumed, so each one throws instead
    // of using the dying object, and the index is written before that.
    if (g_instance == this)
        g_instance = nullptr;
    *m_alive = false;
    m_saveTimer.reset();
    flush();
    // the waiting tasks see the cache gone and fail
    resumeAll(m_slotQueue.handles);
    // Callers that joined a download have to be woken here, since fileFor leaves them alone once
    // the cache is closed.
    const auto pending = std::exchange(m_pending, {});
    for (const auto &p : pending)
        resumeAll(p->waiters.handles);
}

AppImageCacheManager *AppImageCacheManager::instance()
{
    return g_instance;
}

void AppImageCacheManager::setInstance(AppImageCacheManager *cache)
{
    g_instance = cache;
}

QString AppImageCacheManager::fileNameFor(const QString &url)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::int64_t AppImageCacheManager::nowUs() const
{
    return m_clock.now().time_since_epoch().count();
}

bool AppImageCacheManager::isFresh(const Entry &entry) const
{
    const auto stale = std::chrono::duration_cast<std::chrono::microseconds>(m_settings.staleAfter);
    // An entry exactly staleAfter old already counts as stale.
    return nowUs() - entry.lastUsedUs < stale.count();
}

QString AppImageCacheManager::pathOf(const Entry &entry) const
{
    return QDir(m_settings.filesFolder).filePath(entry.fileName);
}

void AppImageCacheManager::touch(Entry &entry)
{
    entry.lastUsedUs = nowUs();
    scheduleSave();
}

// A hit renews the last use, so an entry ages from its latest hit and not from its download. A
// stale entry or one without a file is dropped on the way.
std::optional<QString> AppImageCacheManager::cachedFile(const QString &url)
{
    const auto it = m_entries.find(url);
    if (it == m_entries.end())
        return std::nullopt;
    const QString path = pathOf(*it);
    // the temporary folder may have been emptied behind our back
    if (!isFresh(*it) || !QFileInfo(path).isFile()) {
        removeEntry(url);
        return std::nullopt;
    }
    touch(*it);
    return path;
}

QCoro::Task<QString> AppImageCacheManager::fileFor(QString url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != u"http"_s && scheme != u"https"_s)
        || parsed.host().isEmpty())
        throw ImageCacheError(u"not an http(s) address"_s);
    if (auto cached = cachedFile(url))
        co_return *cached;

    // After a suspension this object may no longer exist; the weak pointer lives in the coroutine
    // frame and can still be asked.
    const std::weak_ptr<bool> alive = m_alive;
    // not declared in the if: g++ 12 loses a condition's variable across the suspension
    const std::shared_ptr<Pending> running = m_pending.value(url);
    if (running) {
        Enqueue wait{&running->waiters.handles};
        co_await wait;
        if (alive.expired() || !*alive.lock())
            throw ImageCacheError(u"the image cache closed"_s);
        if (running->error)
            std::rethrow_exception(running->error);
        // a copy: QCoro moves from a non-const lvalue, and every waiter reads this path
        co_return QString(running->path);
    }

    auto pending = std::make_shared<Pending>();
    // Registered before the first suspension, so a second call for the same address finds it and
    // waits instead of downloading again.
    m_pending.insert(url, pending);
    QString path;
    std::exception_ptr error;
    try {
        path = co_await download(url);
    } catch (...) {
        // Kept so that the joined callers get the same error before it is rethrown to this one.
        error = std::current_exception();
    }
    pending->path = path;
    pending->error = error;
    if (!alive.expired() && *alive.lock()) {
        // Taken out of the map before the waiters run, so one that asks again after a failure
        // starts a new download.
        m_pending.remove(url);
        resumeAll(pending->waiters.handles);
    }
    if (error)
        std::rethrow_exception(error);
    co_return path;
}

QCoro::Task<QString> AppImageCacheManager::download(QString url)
{
    const std::weak_ptr<bool> alive = m_alive;
    const auto gone = [&alive] { return alive.expired() || !*alive.lock(); };
    // The limit is checked again after each wake-up. With maxDownloads at 2, a third call waits
    // here until one of the two has its answer.
    while (m_running >= m_settings.maxDownloads) {
        Enqueue wait{&m_slotQueue.handles};
        co_await wait;
        if (gone())
            throw ImageCacheError(u"the image cache closed"_s);
    }
    ++m_running;
    HttpResponse response;
    std::exception_ptr failure;
    try {
        response = co_await m_http.send(
            HttpRequest::get(QUrl(url)).withTimeout(m_settings.downloadTimeout));
    } catch (...) {
        // Held back so that a failed request also frees its slot and wakes the next one in line.
        failure = std::current_exception();
    }
    if (gone())
        throw ImageCacheError(u"the image cache closed"_s);
    --m_running;
    if (!m_slotQueue.handles.empty()) {
        // The longest waiting call goes first, and leaves the queue before it is resumed because
        // it may change the queue itself.
        const auto next = m_slotQueue.handles.front();
        m_slotQueue.handles.erase(m_slotQueue.handles.begin());
        next.resume();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!response.isSuccess())
        throw ImageCacheError(u"download answered %1"_s.arg(response.status));
    // A body of exactly maxFileBytes still passes.
    if (response.body.size() > m_settings.maxFileBytes)
        throw ImageCacheError(
            u"the picture is larger than %1 bytes"_s.arg(m_settings.maxFileBytes));

    if (!QDir().mkpath(m_settings.filesFolder))
        throw ImageCacheError(u"cannot make the cache folder"_s);
    const QString path = QDir(m_settings.filesFolder).filePath(fileNameFor(url));
    // The job captures the bytes and the path but not the cache, so it can finish after the cache
    // is gone. A file written then has no entry, and clean() removes it at the next start.
    auto work = [bytes = response.body, path] { return checkAndWrite(bytes, path); };
    const qint64 size = co_await runInBackground<qint64>(std::move(work));
    if (gone())
        throw ImageCacheError(u"the image cache closed"_s);
    add(url, size);
    co_return path;
}

void AppImageCacheManager::add(const QString &url, qint64 bytes)
{
    // The old size is taken off first to keep m_bytes equal to the sum over the entries: replacing
    // 300 bytes by 500 raises it by 200.
    if (const auto it = m_entries.constFind(url); it != m_entries.cend())
        m_bytes -= it->bytes;
    m_entries.insert(url, Entry{fileNameFor(url), bytes, nowUs()});
    m_bytes += bytes;
    evict();
    scheduleSave();
}

void AppImageCacheManager::removeEntry(const QString &url)
{
    const auto it = m_entries.find(url);
    if (it == m_entries.end())
        return;
    QFile::remove(pathOf(*it));
    m_bytes -= it->bytes;
    m_entries.erase(it);
    scheduleSave();
}

void AppImageCacheManager::evict()
{
    // Collected first, since removeEntry erases from the map this loop walks.
    QStringList stale;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (!isFresh(*it))
            stale.append(it.key());
    }
    for (const QString &url : stale)
        removeEntry(url);
    if (m_entries.size() <= m_settings.maxEntries && m_bytes <= m_settings.maxBytes)
        return;
    std::vector<std::pair<std::int64_t, QString>> byUse;
    byUse.reserve(std::size_t(m_entries.size()));
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        byUse.emplace_back(it->lastUsedUs, it.key());
    // Sorted by last use, then by address. With maxEntries at 3 and entries last used at 10, 20,
    // 30, 40 and 50, the ones at 10 and 20 go, provided the rest fits maxBytes.
    std::sort(byUse.begin(), byUse.end());
    for (const auto &[used, url] : byUse) {
        if (m_entries.size() <= m_settings.maxEntries && m_bytes <= m_settings.maxBytes)
            break;
        removeEntry(url);
    }
}

void AppImageCacheManager::clean()
{
    evict();
    const QDir folder(m_settings.filesFolder);
    if (!folder.exists())
        return;
    QSet<QString> known;
    for (const Entry &entry : std::as_const(m_entries))
        known.insert(entry.fileName);
    // Deletes each plain file without an entry, such as one written just before the cache closed,
    // so the folder must hold nothing else.
    for (const QString &name : folder.entryList(QDir::Files)) {
        if (!known.contains(name))
            QFile::remove(folder.filePath(name));
    }
}

void AppImageCacheManager::scheduleSave()
{
    // A running timer is not restarted, so steady use cannot put off the save; flush() clears it
    // and lets the next change start a new one.
    if (m_saveTimer)
        return;
    m_saveTimer = m_clock.startTimer(kSaveDelay, [this] { flush(); });
}

void AppImageCacheManager::flush()
{
    m_saveTimer.reset(); // also from inside its own callback
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        entries.push_back({{"url", it.key().toStdString()},
                           {"file", it->fileName.toStdString()},
                           {"bytes", it->bytes},
                           {"lastUsed", it->lastUsedUs}});
    }
    const nlohmann::ordered_json index{{"version", 1}, {"entries", std::move(entries)}};
    QDir().mkpath(QFileInfo(m_settings.indexPath).absolutePath());
    QSaveFile file(m_settings.indexPath);
    const QByteArray text = QByteArray::fromStdString(index.dump());
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        logger().warning(u"image cache index not written: "_s + file.errorString());
}

void AppImageCacheManager::readIndex()
{
    QFile file(m_settings.indexPath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        logger().warning(u"image cache index not readable: "_s + file.errorString());
        return;
    }
    std::string error;
    // One byte more than the limit is read, so that a file that is too large can be told from one
    // that just fits.
    const auto index = parseBoundedJsonOrDiscarded(
        file.read(qint64(kRowJsonBytes) + 1), kRowJsonBytes, "image cache index", &error);
    if (index.is_discarded() || !index.is_object() || !index.contains("entries")
        || !index["entries"].is_array()) {
        logger().warning(u"image cache index unreadable; starting empty"_s);
        return;
    }
    for (const auto &item : index["entries"]) {
        // A malformed item is skipped alone and the others are kept. A missing number reads as
        // null here and fails the integer check.
        if (!item.is_object() || !item.contains("url") || !item["url"].is_string()
            || !item.contains("file") || !item["file"].is_string()
            || !item.value("bytes", nlohmann::ordered_json()).is_number_integer()
            || !item.value("lastUsed", nlohmann::ordered_json()).is_number_integer())
            continue;
        const QString url = QString::fromStdString(item["url"].get<std::string>());
        Entry entry{QString::fromStdString(item["file"].get<std::string>()),
                    item["bytes"].get<qint64>(),
                    item["lastUsed"].get<std::int64_t>()};
        // the name must be ours: an edited index must not point outside the folder
        if (entry.fileName != fileNameFor(url) || !isCacheFileName(entry.fileName)
            || entry.bytes < 0)
            continue;
        if (!QFileInfo(pathOf(entry)).isFile())
            continue;
        m_bytes += entry.bytes;
        m_entries.insert(url, entry);
    }
}

} // namespace dazz
