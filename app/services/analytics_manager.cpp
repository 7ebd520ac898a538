/*
 * Turns what happens in the app into named events with a list of key and value pairs, and hands
 * them to a sink. Most methods only build that list from their arguments and pass it to send();
 * loginSuccess and signupSuccess call the sink's track() directly, with the same effect. The
 * shared instance works with a sink that writes trace lines. The startup methods share state and
 * need an order: startStopwatch() first, then appReady(), then collectionDrawn(). The event name
 * is the string in the method body, so renaming a method leaves its event as it was.
 */
#include "services/analytics_manager.h"

#include <nlohmann/json.hpp>

#include <QStringList>

#include "utils/clock.h"
#include "utils/crash_reporter.h"
#include "utils/error.h"
#include "utils/logger.h"
#include "utils/with_timeout.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {
namespace {

constexpr auto kFlushLimit = 3s;
constexpr qsizetype kMaxUpdateErrorLength = 300;

// Stands in until the event collector exists: events are only traced.
class TracingSink final : public AnalyticsSink
{
public:
    void start() override {}

    void track(QString name, AnalyticsParameters parameters) override
    {
        // dump() without an indent keeps the event on one log line, such as: analytics event:
        // stats_opened {"source":"menu"}.
        logger().trace(u"analytics event: "_s + name + u" "_s
                       + QString::fromStdString(analyticsParametersToJson(parameters).dump()));
    }

    // Nothing is buffered, so there is nothing to wait for and the task is done at once.
    QCoro::Task<> flush() override { co_return; }
};

} // namespace

// Keeps the parameters in the order given, and gives {} for an empty list rather than null. A key
// that occurs twice appears once, at its first place with its last value: ms 5, direct true, ms 7
// becomes {"ms":7,"direct":true}.
nlohmann::ordered_json analyticsParametersToJson(const AnalyticsParameters &parameters)
{
    auto json = nlohmann::ordered_json::object();
    for (const auto &[key, value] : parameters) {
        const auto name = key.toStdString();
        std::visit(
            [&](const auto &v) {
                using V = std::decay_t<decltype(v)>;
                // The JSON library does not know QString, so text is converted to a UTF-8
                // std::string; numbers and booleans keep their JSON type, so true is not written
                // as "true".
                if constexpr (std::is_same_v<V, QString>)
                    json[name] = v.toStdString();
                else
                    json[name] = v;
            },
            value);
    }
    return json;
}

// The sink is held by address and not owned, so it has to outlive the manager.
AnalyticsManager::AnalyticsManager(AnalyticsSink &sink, Clock &clock)
    : m_sink(&sink)
    , m_clock(clock)
{}

AnalyticsSink &tracingAnalyticsSink()
{
    static TracingSink sink;
    return sink;
}

AnalyticsManager &AnalyticsManager::instance()
{
    // The sink is built while the manager's arguments are evaluated, so it is finished first and,
    // as statics are destroyed in reverse order, goes after the manager.
    static AnalyticsManager manager(tracingAnalyticsSink(), systemClock());
    return manager;
}

// Marks the zero point for the ms of app_ready and collection_drawn. A second call moves it, and
// later times count from there.
void AnalyticsManager::startStopwatch()
{
    m_stopwatchStart = m_clock.elapsed();
}

void AnalyticsManager::startCollector()
{
    m_sink->start();
}

// Waits until the sink's flush is done or three seconds have passed, whichever comes first. Only
// the time limit is swallowed; another error from the flush reaches the caller.
QCoro::Task<> AnalyticsManager::flushCollector()
{
    try {
        co_await withTimeout(m_sink->flush(), kFlushLimit, m_clock, u"analytics flush"_s);
    } catch (const TimeoutError &) {
        // The upload goes on in the background; the caller must not wait for it.
    }
}

// Not an analytics event: the mode goes to the crash reporter as a key. app_ready sends its own
// sync_mode, so both have to be given.
void AnalyticsManager::setSyncMode(const QString &syncMode)
{
    crashReporter()->setCustomKey(u"sync_mode"_s, syncMode);
}

// The common way to the sink. Name and parameters are taken by value and moved on, so a caller
// that needs its list afterwards passes a copy.
void AnalyticsManager::send(QString name, AnalyticsParameters parameters)
{
    m_sink->track(std::move(name), std::move(parameters));
}

qint64 AnalyticsManager::stopwatchMs() const
{
    // Without startStopwatch() the time is 0, not a bare reading of the clock. The cast below
    // drops the rest of a millisecond: 1,999,999 ns gives 1.
    const auto elapsed = m_stopwatchStart ? m_clock.elapsed() - *m_stopwatchStart : 0ns;
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

void AnalyticsManager::appReady(bool firstLaunch, bool direct, const QString &syncMode)
{
    const qint64 ms = stopwatchMs();
    // Remembered for collectionDrawn(), which sends nothing until this has a value.
    m_startDirect = direct;
    send(u"app_ready"_s,
         {{u"ms"_s, ms},
          {u"first_launch"_s, firstLaunch},
          {u"direct"_s, direct},
          {u"sync_mode"_s, syncMode}});
}

void AnalyticsManager::collectionDrawn(qint64 kits)
{
    // Asks whether appReady() has run, not whether the start was direct: when that was given
    // direct false, the event still goes out and says so. A draw before appReady() is not marked
    // as sent, so a later one can still report; after the first report, further draws are ignored.
    if (!m_startDirect || m_collectionDrawnSent)
        return;
    m_collectionDrawnSent = true;
    send(u"collection_drawn"_s,
         {{u"ms"_s, stopwatchMs()}, {u"kits"_s, kits}, {u"direct"_s, *m_startDirect}});
}

// Packs the accounts into one text, since a parameter holds a single value: uids u1 and u2, both
// with type email and source file, become u1:email:file,u2:email:file. Without known accounts the
// text is empty and the event is still sent.
void AnalyticsManager::authSessionLost(const QString &accountType,
                                       const std::vector<KnownAccount> &knownAccounts)
{
    QStringList accounts;
    for (const auto &account : knownAccounts)
        accounts.append(QStringList{account.uid, account.type, account.source}.join(u':'));
    send(u"auth_session_lost"_s,
         {{u"account_type"_s, accountType}, {u"known_accounts"_s, accounts.join(u',')}});
}

void AnalyticsManager::loginSuccess(const QString &userId)
{
    // The id is not sent; the cast only keeps the compiler from warning about an unused parameter.
    static_cast<void>(userId);
    m_sink->track(u"login_success"_s, {});
}

// The method is a constant, so a sign-up of another kind would be reported as email too.
void AnalyticsManager::signupSuccess()
{
    m_sink->track(u"signup_success"_s, {{u"method"_s, u"email"_s}});
}

void AnalyticsManager::desktopSignUpPhoneAnswered(bool usesPhone)
{
    send(u"desktop_sign_up_phone_answered"_s, {{u"uses_phone"_s, usesPhone ? u"yes"_s : u"no"_s}});
}

void AnalyticsManager::desktopUpdateFailed(const QString &stage, const QString &error)
{
    AnalyticsParameters parameters{{u"stage"_s, stage}};
    // An empty error is left out altogether, so a missing key means that no text was given. A
    // longer one keeps its beginning: of 1000 characters the first 300 are sent.
    if (!error.isEmpty())
        parameters.emplace_back(u"error"_s, error.left(kMaxUpdateErrorLength));
    send(u"desktop_update_failed"_s, std::move(parameters));
}

// One call chooses between two events: wishlist true gives wishlist_add_opened, false gives
// project_add_opened. The flag shows only in the name; the parameters are the same.
void AnalyticsManager::addFormOpened(const QString &source, bool wishlist, bool firstKit)
{
    send(wishlist ? u"wishlist_add_opened"_s : u"project_add_opened"_s,
         {{u"source"_s, source}, {u"first_kit"_s, firstKit}});
}

// The status goes out as text so that one key can hold both a number and its absence: 503 becomes
// "503", no status becomes "none".
void AnalyticsManager::hetznerPhotoUploadFailed(const QString &stage, std::optional<int> statusCode)
{
    send(u"hetzner_photo_upload_failed"_s,
         {{u"stage"_s, stage},
          {u"status_code"_s, statusCode ? QString::number(*statusCode) : u"none"_s}});
}

// One call stands for one project, whatever the number of tags: three added and one removed gives
// added 3, removed 1, projects 1.
void AnalyticsManager::projectTagsChanged(const QString &source,
                                          qint64 added,
                                          qint64 removed,
                                          qint64 tagsOnProject)
{
    send(u"project_tags_changed"_s,
         {{u"source"_s, source},
          {u"added"_s, added},
          {u"removed"_s, removed},
          {u"tags_on_project"_s, tagsOnProject},
          {u"projects"_s, qint64{1}}});
}

// The platform is a constant here, not asked of the system. The error text goes out at the length
// the caller gives; only desktopUpdateFailed() shortens its text.
void AnalyticsManager::canvasSizesShaderFailed(const QString &error)
{
    send(u"canvas_sizes_shader_failed"_s, {{u"platform"_s, u"windows"_s}, {u"error"_s, error}});
}

// A row without a mark is sent as "none", so the key is there in either case; the kit check events
// instead leave an absent check_id out.
void AnalyticsManager::legendScanRowFixed(const std::optional<QString> &mark, const QString &how)
{
    send(u"legend_scan_row_fixed"_s, {{u"mark"_s, mark.value_or(u"none"_s)}, {u"how"_s, how}});
}

void AnalyticsManager::kitCheckResult(const QString &source,
                                      const QString &level,
                                      qint64 checked,
                                      qint64 preparing,
                                      qint64 ms,
                                      std::optional<double> topScore,
                                      const std::optional<QString> &checkId)
{
    AnalyticsParameters parameters{{u"source"_s, source},
                                   {u"level"_s, level},
                                   {u"checked"_s, checked},
                                   {u"preparing"_s, preparing},
                                   {u"ms"_s, ms}};
    // Without a score the key is missing, which cannot be confused with a score of 0.
    if (topScore)
        parameters.emplace_back(u"top_score"_s, *topScore);
    if (checkId)
        parameters.emplace_back(u"check_id"_s, *checkId);
    send(u"kit_check_result"_s, std::move(parameters));
}

void AnalyticsManager::kitCheckFeedback(const QString &answer,
                                        const QString &level,
                                        double score,
                                        const std::optional<QString> &checkId)
{
    AnalyticsParameters parameters{{u"answer"_s, answer}, {u"level"_s, level}, {u"score"_s, score}};
    if (checkId)
        parameters.emplace_back(u"check_id"_s, *checkId);
    send(u"kit_check_feedback"_s, std::move(parameters));
}

void AnalyticsManager::kitCheckAction(const QString &action,
                                      const QString &level,
                                      const std::optional<QString> &checkId)
{
    AnalyticsParameters parameters{{u"action"_s, action}, {u"level"_s, level}};
    // Only the presence of the id is tested, so an empty one counts as given and is sent.
    if (checkId)
        parameters.emplace_back(u"check_id"_s, *checkId);
    send(u"kit_check_action"_s, std::move(parameters));
}

// The context is the caller's own list. Passing the same one to exportCompleted() or
// exportFailed() gives the closing event the same leading keys as this one.
void AnalyticsManager::exportStarted(const AnalyticsParameters &context)
{
    send(u"export_started"_s, context);
}

void AnalyticsManager::exportCompleted(const AnalyticsParameters &context,
                                       const ExportCompletion &completion)
{
    // Copied because the context is const; the result keys follow after it. A key that the context
    // already has is not replaced in the list: both entries are handed to the sink.
    AnalyticsParameters parameters = context;
    parameters.insert(parameters.end(),
                      {{u"project_count"_s, completion.projectCount},
                       {u"wishlist_count"_s, completion.wishlistCount},
                       {u"photo_count"_s, completion.photoCount},
                       {u"stock_count"_s, completion.stockCount},
                       {u"custom_color_count"_s, completion.customColorCount},
                       {u"size_bytes"_s, completion.sizeBytes},
                       {u"duration_ms"_s, completion.durationMs},
                       {u"outcome"_s, completion.outcome},
                       {u"photos_missing"_s, completion.photosMissing}});
    send(u"export_completed"_s, std::move(parameters));
}

// Ends with stage and reason in place of the counts, so a failed export reports neither size nor
// duration unless the context brings them.
void AnalyticsManager::exportFailed(const AnalyticsParameters &context,
                                    const QString &stage,
                                    const QString &reason)
{
    AnalyticsParameters parameters = context;
    parameters.emplace_back(u"stage"_s, stage);
    parameters.emplace_back(u"reason"_s, reason);
    send(u"export_failed"_s, std::move(parameters));
}

// Sends each time it is called. Unlike collectionDrawn() it keeps no flag, so calling it only once
// is up to the caller.
void AnalyticsManager::launchFirstTime()
{
    send(u"launch_first_time"_s);
}

void AnalyticsManager::syncOpenWithoutFallback(const QString &stage)
{
    send(u"sync_open_without_fallback"_s, {{u"stage"_s, stage}});
}

void AnalyticsManager::syncLogoutQueueNotDrained(qint64 pending)
{
    send(u"sync_logout_queue_not_drained"_s, {{u"pending"_s, pending}});
}

void AnalyticsManager::desktopAccessBlocked(const QString &status)
{
    send(u"desktop_access_blocked"_s, {{u"status"_s, status}});
}

void AnalyticsManager::desktopAccessRequested()
{
    send(u"desktop_access_requested"_s);
}

void AnalyticsManager::reloginAnonymousClicked()
{
    send(u"relogin_anonymous_clicked"_s);
}

void AnalyticsManager::sendResetPasswordEmail()
{
    send(u"send_reset_password_email"_s);
}

void AnalyticsManager::passwordChanged()
{
    send(u"password_changed"_s);
}

void AnalyticsManager::accountDeletionFailed(const QString &reason)
{
    send(u"account_deletion_failed"_s, {{u"reason"_s, reason}});
}

void AnalyticsManager::accountDeleted(bool wasAnonymous)
{
    send(u"account_deleted"_s, {{u"was_anonymous"_s, wasAnonymous}});
}

void AnalyticsManager::supportTapped()
{
    send(u"support_tapped"_s);
}

void AnalyticsManager::supportEmailSent()
{
    send(u"support_email_sent"_s);
}

void AnalyticsManager::facebookPageOpenTapped()
{
    send(u"open_facebook_page"_s);
}

void AnalyticsManager::experimentViewed(const QString &experimentId, const QString &variationId)
{
    send(u"experiment_viewed"_s,
         {{u"experiment_id"_s, experimentId}, {u"variation_id"_s, variationId}});
}

void AnalyticsManager::switchTab(const QString &tabId)
{
    // This key is in camel case while the other keys here use snake case; changing it would give
    // the event a different key.
    send(u"switch_tab"_s, {{u"tabId"_s, tabId}});
}

void AnalyticsManager::statsOpened(const QString &source)
{
    send(u"stats_opened"_s, {{u"source"_s, source}});
}

void AnalyticsManager::languageChanged(const QString &language)
{
    send(u"language_changed"_s, {{u"language"_s, language}});
}

void AnalyticsManager::themeChanged(const QString &theme)
{
    send(u"theme_changed"_s, {{u"theme"_s, theme}});
}

void AnalyticsManager::currencyChanged(const QString &currency,
                                       const QString &from,
                                       const QString &olderKits,
                                       qint64 count)
{
    send(u"currency_changed"_s,
         {{u"currency"_s, currency},
          {u"from"_s, from},
          {u"older_kits"_s, olderKits},
          {u"count"_s, count}});
}

// Found, downloaded and restart carry the same version key, so the steps of one update can be
// matched; desktop_update_failed has a stage but no version.
void AnalyticsManager::desktopUpdateFound(const QString &version)
{
    send(u"desktop_update_found"_s, {{u"version"_s, version}});
}

void AnalyticsManager::desktopUpdateDownloaded(const QString &version)
{
    send(u"desktop_update_downloaded"_s, {{u"version"_s, version}});
}

void AnalyticsManager::desktopUpdateRestart(const QString &version, bool forced)
{
    send(u"desktop_update_restart"_s, {{u"version"_s, version}, {u"forced"_s, forced}});
}

// Project and wishlist have separate methods for save and cancel, for adding and for editing. What
// was done is told by the event name alone, so no parameters are sent.
void AnalyticsManager::addProjectSave()
{
    send(u"project_add_save"_s);
}

void AnalyticsManager::addWishListSave()
{
    send(u"wishlist_add_save"_s);
}

void AnalyticsManager::addProjectCancel()
{
    send(u"project_add_cancel"_s);
}

void AnalyticsManager::addWishListCancel()
{
    send(u"wishlist_add_cancel"_s);
}

void AnalyticsManager::editProjectSave()
{
    send(u"project_edit_save"_s);
}

void AnalyticsManager::editWishListSave()
{
    send(u"wishlist_edit_save"_s);
}

void AnalyticsManager::editProjectCancel()
{
    send(u"project_edit_cancel"_s);
}

void AnalyticsManager::editWishListCancel()
{
    send(u"wishlist_edit_cancel"_s);
}

void AnalyticsManager::switchedProjectToWishlist()
{
    send(u"switched_project_to_wishlist"_s);
}

void AnalyticsManager::switchedWishListToProject()
{
    send(u"switched_wishlist_to_project"_s);
}

void AnalyticsManager::kitCurrencyPicked(const QString &currency, const QString &source)
{
    send(u"kit_currency_picked"_s, {{u"currency"_s, currency}, {u"source"_s, source}});
}

void AnalyticsManager::kitPhotoCropped(const QString &from)
{
    send(u"kit_photo_cropped"_s, {{u"from"_s, from}});
}

void AnalyticsManager::finishPromptAnswered(const QString &answer, const QString &status)
{
    send(u"finish_prompt_answered"_s, {{u"answer"_s, answer}, {u"status"_s, status}});
}

void AnalyticsManager::hetznerPhotoUploaded(const QString &format)
{
    send(u"hetzner_photo_uploaded"_s, {{u"format"_s, format}});
}

void AnalyticsManager::progressPhotoAdded()
{
    send(u"progress_photo_added"_s);
}

void AnalyticsManager::progressPhotoDeleted()
{
    send(u"progress_photo_deleted"_s);
}

void AnalyticsManager::progressPhotoEdited()
{
    send(u"progress_photo_edited"_s);
}

// The timer events are separate and carry no id of the run. Nothing here checks that a pause
// follows a start; the sink gets them in the order of the calls.
void AnalyticsManager::timeTrackTimerStarted()
{
    send(u"time_track_timer_started"_s);
}

void AnalyticsManager::timeTrackTimerPaused()
{
    send(u"time_track_timer_paused"_s);
}

void AnalyticsManager::timeTrackTimerResumed()
{
    send(u"time_track_timer_resumed"_s);
}

// Whole minutes, as counted by the caller; the stopwatch in this class measures the app start and
// has no part in it.
void AnalyticsManager::timeTrackTimerStopped(qint64 minutes)
{
    send(u"time_track_timer_stopped"_s, {{u"minutes"_s, minutes}});
}

// Carries no minutes, so the length of a discarded run cannot be read from this event.
void AnalyticsManager::timeTrackTimerDiscarded()
{
    send(u"time_track_timer_discarded"_s);
}

void AnalyticsManager::timeTrackTimeAdded(qint64 minutes)
{
    send(u"time_track_time_added"_s, {{u"minutes"_s, minutes}});
}

void AnalyticsManager::timeTrackAddHoursTapped(const QString &page)
{
    send(u"time_track_add_hours_tapped"_s, {{u"page"_s, page}});
}

void AnalyticsManager::timeTrackViewHours()
{
    send(u"time_track_view_hours"_s, {});
}

void AnalyticsManager::timeTrackSwitchMode(const QString &mode)
{
    send(u"time_track_switch_mode"_s, {{u"mode"_s, mode}});
}

void AnalyticsManager::timeTrackEditLog()
{
    send(u"time_track_edit_log"_s);
}

void AnalyticsManager::timeTrackDeleteLog()
{
    send(u"time_track_delete_log"_s);
}

void AnalyticsManager::pickColorsApply(qint64 amount)
{
    send(u"pick_colors_apply"_s, {{u"amount"_s, amount}});
}

void AnalyticsManager::pickColorsCancel()
{
    send(u"pick_colors_cancel"_s);
}

void AnalyticsManager::leftoversAdded(qint64 colours, double bags, const QString &from)
{
    send(u"leftovers_added"_s, {{u"colours"_s, colours}, {u"bags"_s, bags}, {u"from"_s, from}});
}

void AnalyticsManager::leftoversUndone()
{
    send(u"leftovers_undone"_s);
}

void AnalyticsManager::stockDrillsEdited(const QString &location)
{
    send(u"stock_drills_edited"_s, {{u"location"_s, location}});
}

void AnalyticsManager::sparesMoved(qint64 colours, double bags, bool bulk)
{
    send(u"spares_moved"_s, {{u"colours"_s, colours}, {u"bags"_s, bags}, {u"bulk"_s, bulk}});
}

void AnalyticsManager::colourRemoved(bool flagged)
{
    send(u"colour_removed"_s, {{u"flagged"_s, flagged}});
}

void AnalyticsManager::colourIssueFlagged(const QString &issue, bool hasBagsShort)
{
    send(u"colour_issue_flagged"_s, {{u"issue"_s, issue}, {u"has_bags_short"_s, hasBagsShort}});
}

void AnalyticsManager::colourIssueResolved(const QString &by)
{
    send(u"colour_issue_resolved"_s, {{u"by"_s, by}});
}

void AnalyticsManager::tagCreated(const QString &source, qint64 tagsTotal)
{
    send(u"tag_created"_s, {{u"source"_s, source}, {u"tags_total"_s, tagsTotal}});
}

// The three flags are independent: a tag renamed and recoloured in one edit is one event with
// renamed true, recoloured true and described false. A call with all three false is sent as well.
void AnalyticsManager::tagUpdated(bool renamed, bool recoloured, bool described)
{
    send(u"tag_updated"_s,
         {{u"renamed"_s, renamed}, {u"recoloured"_s, recoloured}, {u"described"_s, described}});
}

void AnalyticsManager::tagDeleted(qint64 usedOn)
{
    send(u"tag_deleted"_s, {{u"used_on"_s, usedOn}});
}

void AnalyticsManager::tagsReordered()
{
    send(u"tags_reordered"_s);
}

void AnalyticsManager::tagsEditModeOpened()
{
    send(u"tags_edit_mode_opened"_s);
}

void AnalyticsManager::statsSectionViewed(const QString &section)
{
    send(u"stats_section_viewed"_s, {{u"section"_s, section}});
}

void AnalyticsManager::statsRecapShared(bool covers, bool hours, const QString &how)
{
    send(u"stats_recap_shared"_s, {{u"covers"_s, covers}, {u"hours"_s, hours}, {u"how"_s, how}});
}

void AnalyticsManager::statsHintOpened(const QString &kind)
{
    send(u"stats_hint_opened"_s, {{u"kind"_s, kind}});
}

// One event serves both ways: hidden is true for hiding and false for showing again.
void AnalyticsManager::statsMoneyHidden(bool hidden)
{
    send(u"stats_money_hidden"_s, {{u"hidden"_s, hidden}});
}

void AnalyticsManager::statsPeriodChanged(const QString &period, qint64 yearsBack)
{
    send(u"stats_period_changed"_s, {{u"period"_s, period}, {u"years_back"_s, yearsBack}});
}

void AnalyticsManager::canvasSizesOpened(const QString &source)
{
    send(u"canvas_sizes_opened"_s, {{u"source"_s, source}});
}

void AnalyticsManager::canvasSizesViewMoved(const QString &how)
{
    send(u"canvas_sizes_view_moved"_s, {{u"how"_s, how}});
}

void AnalyticsManager::canvasSizesSizeChanged(const QString &size, const QString &unit, bool other)
{
    send(u"canvas_sizes_size_changed"_s,
         {{u"size"_s, size}, {u"unit"_s, unit}, {u"other"_s, other}});
}

void AnalyticsManager::canvasSizesSizePicked(const QString &size, const QString &by)
{
    send(u"canvas_sizes_size_picked"_s, {{u"size"_s, size}, {u"by"_s, by}});
}

void AnalyticsManager::canvasSizesShapeChanged(const QString &shape)
{
    send(u"canvas_sizes_shape_changed"_s, {{u"shape"_s, shape}});
}

void AnalyticsManager::canvasSizesCompared()
{
    send(u"canvas_sizes_compared"_s);
}

void AnalyticsManager::canvasSizesAction(const QString &action)
{
    send(u"canvas_sizes_action"_s, {{u"action"_s, action}});
}

void AnalyticsManager::canvasSizesCloseup(const QString &shape, bool shader)
{
    send(u"canvas_sizes_closeup"_s, {{u"shape"_s, shape}, {u"shader"_s, shader}});
}

void AnalyticsManager::legendScanStarted(const QString &source, const QString &entry)
{
    send(u"legend_scan_started"_s, {{u"source"_s, source}, {u"entry"_s, entry}});
}

// The counts are passed on as they come. Nothing here checks them against rows or against each
// other, so the caller has to keep them consistent.
void AnalyticsManager::legendScanResult(const QString &status,
                                        qint64 rows,
                                        qint64 ready,
                                        qint64 toCheck,
                                        qint64 unknown,
                                        qint64 inKit,
                                        qint64 ms)
{
    send(u"legend_scan_result"_s,
         {{u"status"_s, status},
          {u"rows"_s, rows},
          {u"ready"_s, ready},
          {u"to_check"_s, toCheck},
          {u"unknown"_s, unknown},
          {u"in_kit"_s, inKit},
          {u"ms"_s, ms}});
}

void AnalyticsManager::legendScanFailed(const QString &reason)
{
    send(u"legend_scan_failed"_s, {{u"reason"_s, reason}});
}

// A count of zero is sent as 0 and not left out, so the event has the same four keys each time.
void AnalyticsManager::legendScanApplied(qint64 added,
                                         qint64 fixed,
                                         qint64 leftOut,
                                         qint64 unticked)
{
    send(u"legend_scan_applied"_s,
         {{u"added"_s, added},
          {u"fixed"_s, fixed},
          {u"left_out"_s, leftOut},
          {u"unticked"_s, unticked}});
}

void AnalyticsManager::legendScanUndone()
{
    send(u"legend_scan_undone"_s);
}

void AnalyticsManager::legendScanClosed(const QString &step)
{
    send(u"legend_scan_closed"_s, {{u"step"_s, step}});
}

void AnalyticsManager::kitCheckStarted(const QString &source)
{
    send(u"kit_check_started"_s, {{u"source"_s, source}});
}

void AnalyticsManager::kitCheckFailed(const QString &source, const QString &reason)
{
    send(u"kit_check_failed"_s, {{u"source"_s, source}, {u"reason"_s, reason}});
}

void AnalyticsManager::kitAutofillStarted(const QString &source, const QString &entry)
{
    send(u"kit_autofill_started"_s, {{u"source"_s, source}, {u"entry"_s, entry}});
}

void AnalyticsManager::kitAutofillResult(
    const QString &kind, const QString &shop, qint64 details, qint64 versions, qint64 ms)
{
    send(u"kit_autofill_result"_s,
         {{u"kind"_s, kind},
          {u"shop"_s, shop},
          {u"details"_s, details},
          {u"versions"_s, versions},
          {u"ms"_s, ms}});
}

void AnalyticsManager::kitAutofillFailed(const QString &reason)
{
    send(u"kit_autofill_failed"_s, {{u"reason"_s, reason}});
}

void AnalyticsManager::kitAutofillSaved(const QString &shop, qint64 kept, qint64 changed)
{
    send(u"kit_autofill_saved"_s, {{u"shop"_s, shop}, {u"kept"_s, kept}, {u"changed"_s, changed}});
}

// Takes its number from the caller; what kitAutofillResult() sent is not remembered here, so the
// two counts can differ.
void AnalyticsManager::kitAutofillUndone(qint64 details)
{
    send(u"kit_autofill_undone"_s, {{u"details"_s, details}});
}

void AnalyticsManager::kitAutofillVersion(const QString &action)
{
    send(u"kit_autofill_version"_s, {{u"action"_s, action}});
}
} // namespace dazz
