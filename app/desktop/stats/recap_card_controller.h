#pragma once

#include <chrono>
#include <memory>

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

// moc cannot parse the C++20 headers QCoro pulls in
#ifndef Q_MOC_RUN
#include <QCoroTask>

#include "desktop/stats/recap_card.h"
#include "services/statistics/stats_recap.h"
#include "sync/async_once.h"
#endif

namespace dazz {

class AppLocalizations;
class Clock;
class RecapCoverFiles;

// The size a cover is decoded at: its shorter side at most 256, never enlarged.
QSize recapCoverDecodeSize(QSize picture);

// The state behind one recap picture: the recap, the covers and hours options, the decoded
// covers and the making of the PNG. Notifies `changed` after every visible change, never
// after dispose(). A cover that is not decoded 15 s after its load began is left out, so a
// stalled download never holds the picture back. UI thread; loads may outlive it.
class RecapCardController final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kCoverDeadline{15};

    // `files` and `clock` serve the loads, which may outlive the controller: the clock must
    // outlive them. `footerAddress` is the web address the picture's footer shows.
    RecapCardController(StatsRecap recap,
                        std::shared_ptr<RecapCoverFiles> files,
                        Clock &clock,
                        QString footerAddress,
                        QObject *parent = nullptr);
    ~RecapCardController() override;

    const StatsRecap &recap() const { return m_recap; }

    // Keeps the covers and their load when the cover addresses stay the same, in order.
    void setRecap(StatsRecap recap);

    bool showCovers() const { return m_showCovers; }

    void setShowCovers(bool show);

    bool showHours() const { return m_showHours; }

    void setShowHours(bool show);

    // True until a load finished without any cover.
    bool offersCovers() const { return !m_coversReady || !m_covers.isEmpty(); }

    bool offersHours() const;

    bool coversReady() const { return m_coversReady; }

    const QList<QImage> &covers() const { return m_covers; }

    // The one load of the current covers, started by the first call.
    QCoro::Task<> loadCovers();

    RecapCard card(const AppLocalizations &l10n) const;

    // The PNG in the language `localeName`, once the covers are loaded. Throws
    // RecapRenderError, also when the controller goes away meanwhile.
    QCoro::Task<QByteArray> png(QString localeName);

    // "dazzloom-2025.png"
    QString fileName() const;

    void dispose();

    bool isDisposed() const { return m_disposed; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<bool> loadAll(int generation);
    void notify();

    StatsRecap m_recap;
    std::shared_ptr<RecapCoverFiles> m_files;
    Clock &m_clock;
    QString m_footerAddress;
    bool m_showCovers = true;
    bool m_showHours = true;
    int m_generation = 0;
    QList<QImage> m_covers;
    bool m_coversReady = false;
    std::shared_ptr<AsyncOnce<bool>> m_loading;
    bool m_disposed = false;
};

} // namespace dazz
