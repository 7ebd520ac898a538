#pragma once

#include <map>
#include <memory>

#include <QThreadPool>

#include "utils/preferences_store.h"

namespace dazz {

// The preferences kept as one JSON object in a file: each key holds a JSON boolean, integer,
// number with a fraction, text or array of texts, so every value reads back with its type.
// Every write stores the whole object through QSaveFile on a worker thread (a crash leaves
// the old file or the new one, never half of one); writes reach the disk in the order they
// were made. UI thread only; destruction waits for writes that have started.
class JsonPreferencesStore final : public PreferencesStore
{
public:
    explicit JsonPreferencesStore(QString filePath);
    ~JsonPreferencesStore() override;

    // A missing file is an empty store. A damaged one is logged, kept beside as
    // "<file>.damaged" and read as empty; the next write replaces it.
    QCoro::Task<> load() override;

    std::optional<PreferenceValue> value(const QString &key) const override;
    QStringList keys() const override;
    QCoro::Task<> setValue(QString key, PreferenceValue value) override;
    QCoro::Task<> remove(QString key) override;

    const QString &filePath() const { return m_filePath; }

    // Blocks until every started write is on disk; their awaiters resume from the event loop.
    void waitForWrites() { m_writer->waitForDone(); }

private:
    QCoro::Task<> persist();
    void readFile();

    QString m_filePath;
    std::map<QString, PreferenceValue> m_values;
    std::unique_ptr<QThreadPool> m_writer;
};

// "<user config folder>/DazzLoom/preferences.json", beside the app's config file.
QString defaultPreferencesFilePath();

} // namespace dazz
