/*
 * Keeps preferences in a map in memory and mirrors them to one JSON file. load() replaces the map
 * with the file's content, so it belongs before the first change, which would otherwise write a
 * file without the stored values. A change takes effect in memory at once; then a snapshot of the
 * whole map goes to a single worker thread. The outcome returns through the application's event
 * loop, where the waiting task ends or throws.
 */
#include "utils/json_preferences_store.h"

#include <coroutine>
#include <limits>

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "utils/bounded_json.h"
#include "utils/error.h"
#include "utils/logger.h"
#include "utils/owner_only_file.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace dazz {
namespace {

// Far more than any preferences take; a larger file is damaged, not read.
constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;

// Lives in the frame of the coroutine that waits for one write.
struct PendingWrite
{
    // The outcome is stored by the application's thread, not the pool's, so a caller on that
    // thread needs no lock.
    std::coroutine_handle<> waiter;
    QString error;
    bool done = false;
};

// g++ 12 may destroy a co_await temporary twice: this one holds only a pointer.
class PendingWriteAwaiter
{
public:
    explicit PendingWriteAwaiter(PendingWrite *pending)
        : m_pending(pending)
    {}

    // If the outcome came before the await, suspending would leave nobody to resume the coroutine.
    bool await_ready() const noexcept { return m_pending->done; }

    void await_suspend(std::coroutine_handle<> waiter) const noexcept
    {
        m_pending->waiter = waiter;
    }

    void await_resume() const noexcept {}

private:
    PendingWrite *m_pending;
};

QString writeFile(const QString &path, const QByteArray &data)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return u"cannot create folder %1"_s.arg(info.absolutePath());
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failure before
    // that leaves the old preferences as they were.
    QSaveFile file(path);
    // it holds the signed-in e-mail address
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnlyPermissions))
        return file.errorString();
    if (file.write(data) != data.size())
        return file.errorString();
    if (!file.commit())
        return file.errorString();
    // QSaveFile keeps the mode of a file it replaces
    if (!ensureOwnerOnlyFile(path))
        return u"cannot make %1 owner-only"_s.arg(path);
    // Empty means success; writeInBackground() throws for any other text.
    return {};
}

// Parameters by value and no `this`: the store may be gone when the write finishes.
QCoro::Task<> writeInBackground(QThreadPool *pool, QString path, QByteArray data)
{
    PendingWrite pending;
    // The worker's callback writes through this raw pointer, so the coroutine's frame must live
    // until the queued call has run.
    PendingWrite *const target = &pending;
    pool->start([target, path, data] {
        QString error = writeFile(path, data);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, error = std::move(error)] {
                target->error = error;
                target->done = true;
                if (target->waiter)
                    target->waiter.resume();
            },
            Qt::QueuedConnection);
    });
    co_await PendingWriteAwaiter(target);
    if (!pending.error.isEmpty())
        throw Error(u"preferences write failed: %1: %2"_s.arg(path, pending.error));
}

Json toJson(const PreferenceValue &value)
{
    return std::visit(
        [](const auto &v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) {
                return v.toStdString();
            } else if constexpr (std::is_same_v<T, QStringList>) {
                Json list = Json::array();
                for (const QString &item : v)
                    list.push_back(item.toStdString());
                return list;
            } else {
                // A double of 3 is dumped as 3.0 and so is read back as a double. NaN and infinity
                // are dumped as null, which fromJson() rejects.
                return v;
            }
        },
        value);
}

std::optional<PreferenceValue> fromJson(const Json &json)
{
    switch (json.type()) {
    case Json::value_t::boolean:
        return PreferenceValue(json.get<bool>());
    case Json::value_t::number_integer:
        return PreferenceValue(json.get<qint64>());
    // The parser gives non-negative integers this type, so a plain 5 arrives here.
    // 9,223,372,036,854,775,808 is one more than qint64 holds and is rejected instead of turning
    // negative.
    case Json::value_t::number_unsigned: {
        const auto number = json.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return PreferenceValue(static_cast<qint64>(number));
    }
    case Json::value_t::number_float:
        return PreferenceValue(json.get<double>());
    case Json::value_t::string:
        return PreferenceValue(QString::fromStdString(json.get<std::string>()));
    case Json::value_t::array: {
        QStringList list;
        for (const auto &item : json) {
            // One item of another type rejects the whole list instead of shortening it; an empty
            // array is a valid empty list.
            if (!item.is_string())
                return std::nullopt;
            list.append(QString::fromStdString(item.get<std::string>()));
        }
        return PreferenceValue(list);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

JsonPreferencesStore::JsonPreferencesStore(QString filePath)
    : m_filePath(std::move(filePath))
    , m_writer(std::make_unique<QThreadPool>())
{
    // one thread: the writes land in the order they were made, the newest last
    m_writer->setMaxThreadCount(1);
}

// Destroying the QThreadPool blocks until its queued writes are done, so a change made just before
// still gets its turn.
JsonPreferencesStore::~JsonPreferencesStore() = default;

QCoro::Task<> JsonPreferencesStore::load()
{
    // Cleared first, so a missing, unreadable or damaged file leaves the store empty instead of
    // with old values. The read runs on the calling thread.
    m_values.clear();
    readFile();
    co_return;
}

void JsonPreferencesStore::readFile()
{
    QFile file(m_filePath);
    // A missing file is no error: the store starts empty, without a log line.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        logger().error(u"preferences not readable: %1: %2"_s.arg(m_filePath, file.errorString()));
        return;
    }
    const QByteArray data = file.readAll();
    file.close();
    const Json json = parseBoundedJsonOrDiscarded(data, kMaxFileBytes, "preferences.json");
    // Catches text that did not parse and also valid JSON of another kind, such as [1].
    if (!json.is_object()) {
        const QString keptAs = m_filePath + u".damaged"_s;
        // QFile::copy() does not overwrite, so an earlier copy must go first. The copy is needed
        // because the next change replaces the damaged file.
        QFile::remove(keptAs);
        const bool kept = QFile::copy(m_filePath, keptAs);
        logger().error(u"preferences file damaged, starting empty: %1 (%2)"_s.arg(
            m_filePath, kept ? u"kept as "_s + keptAs : u"could not keep a copy"_s));
        return;
    }
    for (const auto &[key, stored] : json.items()) {
        const QString name = QString::fromStdString(key);
        if (auto value = fromJson(stored))
            m_values.insert_or_assign(name, std::move(*value));
        else
            logger().error(u"preference %1 has an unsupported value; skipped"_s.arg(name));
    }
}

std::optional<PreferenceValue> JsonPreferencesStore::value(const QString &key) const
{
    const auto found = m_values.find(key);
    if (found == m_values.end())
        return std::nullopt;
    return found->second;
}

QStringList JsonPreferencesStore::keys() const
{
    QStringList result;
    result.reserve(static_cast<qsizetype>(m_values.size()));
    for (const auto &entry : m_values)
        result.append(entry.first);
    return result;
}

QCoro::Task<> JsonPreferencesStore::setValue(QString key, PreferenceValue value)
{
    // The map changes before the write starts, so value() returns the new value at once and keeps
    // it even if the write fails.
    m_values.insert_or_assign(std::move(key), std::move(value));
    return persist();
}

QCoro::Task<> JsonPreferencesStore::remove(QString key)
{
    // Removing an absent key changes nothing in the map but still writes the file.
    m_values.erase(key);
    return persist();
}

QCoro::Task<> JsonPreferencesStore::persist()
{
    // The text is built before the worker gets it, so each write holds the map as it was at this
    // call and the worker does not touch m_values.
    Json json = Json::object();
    for (const auto &[key, value] : m_values)
        json[key.toStdString()] = toJson(value);
    const std::string text = json.dump(2);
    return writeInBackground(m_writer.get(), m_filePath, QByteArray::fromStdString(text));
}

QString defaultPreferencesFilePath()
{
    // GenericConfigLocation adds no application name, so the folder is spelled out here;
    // writeFile() creates it when it is missing.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + u"/DazzLoom/preferences.json"_s;
}

} // namespace dazz
