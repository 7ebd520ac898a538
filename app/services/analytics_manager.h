#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>
#include <QString>

#include "services/analytics_sink.h"
#include "services/canvas_sizes/canvas_sizes_analytics.h"
#include "utils/known_account.h"

namespace dazz {

class Clock;
class CrashReporter;

// What a finished collection export reports.
struct ExportCompletion
{
    qint64 projectCount = 0;
    qint64 wishlistCount = 0;
    qint64 photoCount = 0;
    qint64 stockCount = 0;
    qint64 customColorCount = 0;
    qint64 sizeBytes = 0;
    qint64 durationMs = 0;
    QString outcome;
    qint64 photosMissing = 0;
};

// The analytics facade every feature calls: one method per event, each building the event's
// parameters with fixed keys in a fixed order and handing them to the sink. Event methods
// return at once and never throw. One per process (instance()); UI thread only.
// A sink that only traces events; the process-wide facade's until the event collector starts.
AnalyticsSink &tracingAnalyticsSink();

class AnalyticsManager final : public CanvasSizesAnalytics
{
public:
    // `clock` runs the start-up stopwatch; the sink and the clock must outlive the manager.
    AnalyticsManager(AnalyticsSink &sink, Clock &clock);

    // The process-wide facade, made on first use.
    static AnalyticsManager &instance();

    // Starts the stopwatch that appReady reads; the entry point's very first action.
    void startStopwatch();

    // Replaces the sink (the process-wide facade starts with one that only traces); before
    // startCollector. `sink` must outlive the manager or be replaced first.
    void setSink(AnalyticsSink &sink) { m_sink = &sink; }

    void startCollector();
    // Waits for the sink's flush at most 3 seconds; the upload goes on after that.
    QCoro::Task<> flushCollector();
    // Tags crash reports with the sync mode; sends no event.
    void setSyncMode(const QString &syncMode);

    // ms is read from the start-up stopwatch at the call.
    void appReady(bool firstLaunch, bool direct, const QString &syncMode);
    // The start-up figure that ends where the user's wait does: the collection's first drawn
    // page. Sent once per process, only after appReady (ms again from the stopwatch, direct as
    // appReady had it); later calls do nothing.
    void collectionDrawn(qint64 kits);
    void launchFirstTime();
    void syncOpenWithoutFallback(const QString &stage);
    void syncLogoutQueueNotDrained(qint64 pending);
    void desktopAccessBlocked(const QString &status);
    void desktopAccessRequested();
    void authSessionLost(const QString &accountType,
                         const std::vector<KnownAccount> &knownAccounts);
    void reloginAnonymousClicked();
    // The user id is not sent.
    void loginSuccess(const QString &userId);
    void signupSuccess();
    void sendResetPasswordEmail();
    void desktopSignUpPhoneAnswered(bool usesPhone);
    void passwordChanged();
    void accountDeletionFailed(const QString &reason);
    void accountDeleted(bool wasAnonymous);
    void supportTapped();
    void supportEmailSent();
    void facebookPageOpenTapped();
    void experimentViewed(const QString &experimentId, const QString &variationId);
    void switchTab(const QString &tabId);
    void statsOpened(const QString &source);
    void languageChanged(const QString &language);
    void themeChanged(const QString &theme);
    void currencyChanged(const QString &currency,
                         const QString &from,
                         const QString &olderKits,
                         qint64 count);
    void desktopUpdateFound(const QString &version);
    void desktopUpdateDownloaded(const QString &version);
    // An empty error is left out; a long one is cut to its first 300 characters.
    void desktopUpdateFailed(const QString &stage, const QString &error);
    void desktopUpdateRestart(const QString &version, bool forced);
    void addFormOpened(const QString &source, bool wishlist, bool firstKit = false);
    void addProjectSave();
    void addWishListSave();
    void addProjectCancel();
    void addWishListCancel();
    void editProjectSave();
    void editWishListSave();
    void editProjectCancel();
    void editWishListCancel();
    void switchedProjectToWishlist();
    void switchedWishListToProject();
    void kitCurrencyPicked(const QString &currency, const QString &source);
    void kitPhotoCropped(const QString &from) override;
    void finishPromptAnswered(const QString &answer, const QString &status);
    void hetznerPhotoUploaded(const QString &format);
    void hetznerPhotoUploadFailed(const QString &stage, std::optional<int> statusCode);
    void progressPhotoAdded();
    void progressPhotoDeleted();
    void progressPhotoEdited();
    void timeTrackTimerStarted();
    void timeTrackTimerPaused();
    void timeTrackTimerResumed();
    void timeTrackTimerStopped(qint64 minutes);
    void timeTrackTimerDiscarded();
    void timeTrackTimeAdded(qint64 minutes);
    void timeTrackAddHoursTapped(const QString &page);
    void timeTrackViewHours();
    void timeTrackSwitchMode(const QString &mode);
    void timeTrackEditLog();
    void timeTrackDeleteLog();
    void pickColorsApply(qint64 amount);
    void pickColorsCancel();
    void leftoversAdded(qint64 colours, double bags, const QString &from);
    void leftoversUndone();
    void stockDrillsEdited(const QString &location);
    void sparesMoved(qint64 colours, double bags, bool bulk);
    void colourRemoved(bool flagged);
    void colourIssueFlagged(const QString &issue, bool hasBagsShort);
    void colourIssueResolved(const QString &by);
    void tagCreated(const QString &source, qint64 tagsTotal);
    void tagUpdated(bool renamed, bool recoloured, bool described);
    void tagDeleted(qint64 usedOn);
    void tagsReordered();
    void tagsEditModeOpened();
    void
    projectTagsChanged(const QString &source, qint64 added, qint64 removed, qint64 tagsOnProject);
    void statsSectionViewed(const QString &section);
    void statsRecapShared(bool covers, bool hours, const QString &how);
    void statsHintOpened(const QString &kind);
    void statsMoneyHidden(bool hidden);
    void statsPeriodChanged(const QString &period, qint64 yearsBack);
    void canvasSizesOpened(const QString &source);
    void canvasSizesViewMoved(const QString &how) override;
    void canvasSizesSizeChanged(const QString &size, const QString &unit, bool other) override;
    void canvasSizesSizePicked(const QString &size, const QString &by) override;
    void canvasSizesShapeChanged(const QString &shape) override;
    void canvasSizesCompared() override;
    void canvasSizesAction(const QString &action) override;
    void canvasSizesCloseup(const QString &shape, bool shader) override;
    void canvasSizesShaderFailed(const QString &error) override;
    void legendScanStarted(const QString &source, const QString &entry);
    void legendScanResult(const QString &status,
                          qint64 rows,
                          qint64 ready,
                          qint64 toCheck,
                          qint64 unknown,
                          qint64 inKit,
                          qint64 ms);
    void legendScanFailed(const QString &reason);
    void legendScanRowFixed(const std::optional<QString> &mark, const QString &how);
    void legendScanApplied(qint64 added, qint64 fixed, qint64 leftOut, qint64 unticked);
    void legendScanUndone();
    void legendScanClosed(const QString &step);
    void kitCheckStarted(const QString &source);
    void kitCheckResult(const QString &source,
                        const QString &level,
                        qint64 checked,
                        qint64 preparing,
                        qint64 ms,
                        std::optional<double> topScore = {},
                        const std::optional<QString> &checkId = {});
    void kitCheckFailed(const QString &source, const QString &reason);
    void kitCheckFeedback(const QString &answer,
                          const QString &level,
                          double score,
                          const std::optional<QString> &checkId = {});
    void kitCheckAction(const QString &action,
                        const QString &level,
                        const std::optional<QString> &checkId = {});
    void kitAutofillStarted(const QString &source, const QString &entry);
    void kitAutofillResult(
        const QString &kind, const QString &shop, qint64 details, qint64 versions, qint64 ms);
    void kitAutofillFailed(const QString &reason);
    void kitAutofillSaved(const QString &shop, qint64 kept, qint64 changed);
    void kitAutofillUndone(qint64 details);
    void kitAutofillVersion(const QString &action);
    // The export events send the export context's parameters first.
    void exportStarted(const AnalyticsParameters &context);
    void exportCompleted(const AnalyticsParameters &context, const ExportCompletion &completion);
    void
    exportFailed(const AnalyticsParameters &context, const QString &stage, const QString &reason);

private:
    void send(QString name, AnalyticsParameters parameters = {});
    qint64 stopwatchMs() const;

    AnalyticsSink *m_sink;
    Clock &m_clock;
    std::optional<std::chrono::nanoseconds> m_stopwatchStart;
    // set by appReady: the start collectionDrawn ends
    std::optional<bool> m_startDirect;
    bool m_collectionDrawnSent = false;
};

} // namespace dazz
