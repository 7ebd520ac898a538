#pragma once

#include <optional>
#include <variant>

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

namespace dazz {

// One stored preference: boolean, 64-bit integer, floating-point number, text or list of texts.
using PreferenceValue = std::variant<bool, qint64, double, QString, QStringList>;

// The device's key-value preferences. Reads come from memory and never wait; writes change
// memory at once and return the completion of the write to storage, which throws dazz::Error
// when it fails. Callers that do not wait for a write hand it to fireAndForget. UI thread only.
class PreferencesStore
{
public:
    PreferencesStore() = default;
    PreferencesStore(const PreferencesStore &) = delete;
    PreferencesStore &operator=(const PreferencesStore &) = delete;
    virtual ~PreferencesStore() = default;

    // Loads the stored preferences into memory; called once before the first read.
    virtual QCoro::Task<> load() = 0;

    virtual std::optional<PreferenceValue> value(const QString &key) const = 0;
    virtual QStringList keys() const = 0;
    virtual QCoro::Task<> setValue(QString key, PreferenceValue value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;

    bool contains(const QString &key) const { return value(key).has_value(); }

    // Typed reads: nothing when the key is absent. A value of another type (a damaged or
    // foreign file) also reads as nothing, logged once per key, so one bad entry cannot stop
    // whoever reads it.
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<qint64> intValue(const QString &key) const;
    // An integer also reads as a number.
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<QStringList> stringListValue(const QString &key) const;

private:
    template <typename T>
    std::optional<T> typed(const QString &key, const char *typeName) const;

    mutable QSet<QString> m_reportedWrongType;
};

// The name of a value's type as logs and the preferences file show it.
QString preferenceTypeName(const PreferenceValue &value);

} // namespace dazz
