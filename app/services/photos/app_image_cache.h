#pragma once

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>
#include <QHash>
#include <QString>

#include "utils/error.h"

namespace dazz {

class Clock;
class HttpClient;
class TimerHandle;

// A URL the cache will not fetch, an answer that is no picture, or a file it cannot keep.
class ImageCacheError : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

struct ImageCacheSettings
{
    QString filesFolder; // made with its parents on first use
    QString indexPath;
    std::chrono::seconds staleAfter{30 * 24 * 3600}; // since the entry was last used
    int maxEntries = 1000;
    qint64 maxBytes = qint64{1} << 30;
    int maxDownloads = 10;
    qint64 maxFileBytes = qint64{32} << 20;
    std::chrono::milliseconds downloadTimeout{60'000};

    // "appImageCache" in the temporary folder, "appImageCache.json" in the application
    // support folder.
    static ImageCacheSettings standard();
};

// The one cache of downloaded photos: each URL's picture as a file named by the SHA-256 of
// the URL, an index of what is kept and when it was last used (written through QSaveFile),
// entries unused for `staleAfter` and beyond `maxEntries` or `maxBytes` (least recently used
// first) removed. Only http(s) URLs are fetched (a synced URL must not read local files); an
// answer over `maxFileBytes` or that does not decode is refused. At most `maxDownloads` run at
// once, one per URL, the rest wait in order. UI thread; decoding and writing run on workers.
// The client and clock must outlive it; tasks still waiting when it goes fail.
class AppImageCacheManager
{
public:
    AppImageCacheManager(HttpClient &http, Clock &clock, ImageCacheSettings settings);
    ~AppImageCacheManager(); // writes the index
    AppImageCacheManager(const AppImageCacheManager &) = delete;
    AppImageCacheManager &operator=(const AppImageCacheManager &) = delete;

    // The cache the entry point installed, or null (tests, before start-up).
    static AppImageCacheManager *instance();
    static void setInstance(AppImageCacheManager *cache);

    // The URL's picture as a local file: the cached one while fresh, else downloaded first.
    // Throws ImageCacheError, NetworkError or HttpTimeoutError.
    QCoro::Task<QString> fileFor(QString url);
    // The fresh cached file of the URL, without downloading; marks it used.
    std::optional<QString> cachedFile(const QString &url);

    // Removes stale entries and files the index does not know. Runs at construction.
    void clean();
    // Writes the index now (otherwise shortly after a change).
    void flush();

    static QString fileNameFor(const QString &url);

    const ImageCacheSettings &settings() const { return m_settings; }

    int entryCount() const { return int(m_entries.size()); }

    qint64 byteCount() const { return m_bytes; }

    bool contains(const QString &url) const { return m_entries.contains(url); }

    int runningDownloads() const { return m_running; }

private:
    struct Entry
    {
        QString fileName;
        qint64 bytes = 0;
        std::int64_t lastUsedUs = 0;
    };

    // Coroutines waiting for a download slot or for another request's download.
    struct Waiters
    {
        std::vector<std::coroutine_handle<>> handles;
    };

    struct Pending
    {
        Waiters waiters;
        QString path;
        std::exception_ptr error;
    };

    QCoro::Task<QString> download(QString url);
    void add(const QString &url, qint64 bytes);
    void removeEntry(const QString &url);
    void evict();
    void touch(Entry &entry);
    void scheduleSave();
    void readIndex();
    std::int64_t nowUs() const;
    bool isFresh(const Entry &entry) const;
    QString pathOf(const Entry &entry) const;

    HttpClient &m_http;
    Clock &m_clock;
    ImageCacheSettings m_settings;
    QHash<QString, Entry> m_entries;
    qint64 m_bytes = 0;
    QHash<QString, std::shared_ptr<Pending>> m_pending;
    Waiters m_slotQueue;
    int m_running = 0;
    std::unique_ptr<TimerHandle> m_saveTimer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace dazz
