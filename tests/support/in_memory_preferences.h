#pragma once

#include <map>

#include "utils/preferences_store.h"

namespace dazz::test {

// A PreferencesStore in memory: writes complete at once (or fail when told to) and are
// recorded, so tests can tell which keys were written.
class InMemoryPreferences final : public PreferencesStore
{
public:
    InMemoryPreferences() = default;
    explicit InMemoryPreferences(std::map<QString, PreferenceValue> initial);

    QCoro::Task<> load() override;
    std::optional<PreferenceValue> value(const QString &key) const override;
    QStringList keys() const override;
    QCoro::Task<> setValue(QString key, PreferenceValue value) override;
    QCoro::Task<> remove(QString key) override;

    // Sets a value as if an earlier run had stored it: not recorded as a write.
    void seed(const QString &key, PreferenceValue value);

    // Keys written or removed, in order.
    const QStringList &writtenKeys() const { return m_writtenKeys; }

    void clearWrittenKeys() { m_writtenKeys.clear(); }

    // While set, writes change memory and then throw, as a full disk would.
    void setFailWrites(bool fail) { m_failWrites = fail; }

    int loadCount() const { return m_loadCount; }

private:
    QCoro::Task<> written(const QString &key);

    std::map<QString, PreferenceValue> m_values;
    QStringList m_writtenKeys;
    bool m_failWrites = false;
    int m_loadCount = 0;
};

} // namespace dazz::test
