/*
 * Implements the typed reads on top of the virtual value(), which a concrete store supplies. Each
 * public read names its type and passes through typed(), which tells an absent key from a value of
 * the wrong type and logs the latter.
 */
#include "utils/preferences_store.h"

#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

QString preferenceTypeName(const PreferenceValue &value)
{
    // The cases follow the order of the alternatives in PreferenceValue; reordering the variant
    // means reordering them.
    switch (value.index()) {
    case 0:
        return u"bool"_s;
    case 1:
        return u"int"_s;
    case 2:
        return u"double"_s;
    case 3:
        return u"string"_s;
    default:
        return u"string list"_s;
    }
}

template <typename T>
std::optional<T> PreferencesStore::typed(const QString &key, const char *typeName) const
{
    const auto stored = value(key);
    if (!stored)
        return std::nullopt;
    if (const auto *found = std::get_if<T>(&*stored))
        return *found;
    // Only this direction converts: a stored 2 reads as 2.0, but intValue gives nothing for a
    // stored 2.5.
    if constexpr (std::is_same_v<T, double>) {
        if (const auto *integer = std::get_if<qint64>(&*stored))
            return static_cast<double>(*integer);
    }
    // The set is never cleared, so a key stays quiet after its first report, even if it is
    // rewritten with another wrong type.
    if (!m_reportedWrongType.contains(key)) {
        m_reportedWrongType.insert(key);
        logger().error(u"preference %1: stored %2, expected %3; read as absent"_s.arg(
            key, preferenceTypeName(*stored), QString::fromLatin1(typeName)));
    }
    return std::nullopt;
}

std::optional<bool> PreferencesStore::boolValue(const QString &key) const
{
    return typed<bool>(key, "bool");
}

std::optional<qint64> PreferencesStore::intValue(const QString &key) const
{
    return typed<qint64>(key, "int");
}

std::optional<double> PreferencesStore::doubleValue(const QString &key) const
{
    return typed<double>(key, "double");
}

std::optional<QString> PreferencesStore::stringValue(const QString &key) const
{
    return typed<QString>(key, "string");
}

std::optional<QStringList> PreferencesStore::stringListValue(const QString &key) const
{
    return typed<QStringList>(key, "string list");
}

} // namespace dazz
