/*
 * Holds preferences in a map and hands back tasks that are already finished. setValue() and
 * remove() change the map first and then pass through written(), which records the key and may
 * fail; seed() skips that step.
 */
#include "in_memory_preferences.h"

#include "utils/error.h"

using namespace Qt::StringLiterals;

namespace dazz::test {

InMemoryPreferences::InMemoryPreferences(std::map<QString, PreferenceValue> initial)
    : m_values(std::move(initial))
{}

QCoro::Task<> InMemoryPreferences::load()
{
    ++m_loadCount;
    co_return;
}

std::optional<PreferenceValue> InMemoryPreferences::value(const QString &key) const
{
    const auto found = m_values.find(key);
    if (found == m_values.end())
        return std::nullopt;
    return found->second;
}

QStringList InMemoryPreferences::keys() const
{
    QStringList result;
    for (const auto &entry : m_values)
        result.append(entry.first);
    return result;
}

QCoro::Task<> InMemoryPreferences::setValue(QString key, PreferenceValue value)
{
    m_values.insert_or_assign(key, std::move(value));
    return written(key);
}

QCoro::Task<> InMemoryPreferences::remove(QString key)
{
    // Removing an absent key changes nothing here but is still recorded as a write.
    m_values.erase(key);
    return written(key);
}

void InMemoryPreferences::seed(const QString &key, PreferenceValue value)
{
    m_values.insert_or_assign(key, std::move(value));
}

// QCoro tasks start at once and this one never suspends, so the reference to the caller's `key`
// stays valid throughout; suspending before its last use would leave it dangling. A thrown Error
// surfaces when the task is awaited.
QCoro::Task<> InMemoryPreferences::written(const QString &key)
{
    m_writtenKeys.append(key);
    if (m_failWrites)
        throw Error(u"preferences write failed: in memory: disk full"_s);
    co_return;
}

} // namespace dazz::test
