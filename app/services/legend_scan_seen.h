#pragma once

#include <QObject>
#include <QString>

namespace dazz {

class PreferencesStore;

// Whether this account has scanned a legend before: the preference "legend_scan_seen" of the
// account on this device, set by the first answer of a scan that counted. UI thread; never
// throws (a failed write is logged, the value stays set in memory).
class LegendScanSeen final : public QObject
{
    Q_OBJECT
public:
    LegendScanSeen(PreferencesStore &store, QString userId, QObject *parent = nullptr);

    bool isSeen() const;
    // Announces changed() the first time only.
    void markSeen();

    // The key under which the account's value is kept.
    static QString keyFor(const QString &userId);

Q_SIGNALS:
    void changed();

private:
    PreferencesStore &m_store;
    QString m_key;
};

} // namespace dazz
