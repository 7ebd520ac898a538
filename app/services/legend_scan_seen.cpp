/*
 * Remembers per user, in the preferences store, whether the legend scan has been seen, and signals
 * when that changes.
 */
#include "services/legend_scan_seen.h"

#include "utils/fire_and_forget.h"
#include "utils/preferences_store.h"

using namespace Qt::StringLiterals;

namespace dazz {

LegendScanSeen::LegendScanSeen(PreferencesStore &store, QString userId, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_key(keyFor(userId))
{}

QString LegendScanSeen::keyFor(const QString &userId)
{
    return u"legend_scan_seen:"_s + userId;
}

// A missing value or one that is not a bool counts as not seen.
bool LegendScanSeen::isSeen() const
{
    const auto value = m_store.value(m_key);
    const bool *seen = value ? std::get_if<bool>(&*value) : nullptr;
    return seen && *seen;
}

void LegendScanSeen::markSeen()
{
    if (isSeen())
        return;
    // The write is not awaited: changed() goes out without waiting for it.
    fireAndForget(m_store.setValue(m_key, true), u"legend scan seen"_s);
    Q_EMIT changed();
}

} // namespace dazz
