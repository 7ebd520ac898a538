#pragma once

#include <functional>
#include <memory>

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>

#include "services/kit_symbols.h"

namespace dazz {

// The legend symbols of each kit, one file per kit outside the synced database.
class KitSymbolsStore
{
public:
    virtual ~KitSymbolsStore() = default;
    // Never fails: no file, or one that cannot be read, gives no symbols.
    virtual QCoro::Task<KitSymbols> read(QString kitId) = 0;
    // Merges `symbols` into the kit's file; throws Error when it cannot be written.
    virtual QCoro::Task<> put(QString kitId, KitSymbols symbols) = 0;
    // Drops the symbols of `colorIds`; writes only when one was there; throws Error.
    virtual QCoro::Task<> remove(QString kitId, QSet<QString> colorIds) = 0;
};

// Keeps each kit's symbols in "<folder>/kit_symbols/<encoded kit id>.json". Process-wide;
// UI thread; the files are read and written on a worker. Writes of one kit run one after
// another in call order. A file that cannot be read is copied aside (".unreadable") and
// reported before a write replaces it.
class LocalKitSymbolsStore final : public KitSymbolsStore
{
public:
    using FolderProvider = std::function<QString()>;
    // Told of an unreadable file that was copied aside: the error, the reason. The
    // process-wide crash reporter when empty.
    using UnreadableReporter = std::function<void(const QString &error, const QString &reason)>;

    explicit LocalKitSymbolsStore(FolderProvider folder, UnreadableReporter report = {});
    ~LocalKitSymbolsStore() override;

    QCoro::Task<KitSymbols> read(QString kitId) override;
    QCoro::Task<> put(QString kitId, KitSymbols symbols) override;
    QCoro::Task<> remove(QString kitId, QSet<QString> colorIds) override;

    // The kit's file: the folder, "/kit_symbols/", the id encoded as a URI component, ".json".
    QString filePath(const QString &kitId) const;

private:
    struct KitQueue;
    using Change = std::function<bool(KitSymbols &)>; // true when the file must be written
    QCoro::Task<> change(QString kitId, Change apply);

    FolderProvider m_folder;
    UnreadableReporter m_report;
    QHash<QString, std::shared_ptr<KitQueue>> m_queues;
};

} // namespace dazz
