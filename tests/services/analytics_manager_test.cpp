/*
 * Checks the name and the JSON parameters of the events AnalyticsManager hands to its sink. The
 * manager gets a RecordingSink, which turns parameters into JSON text as they arrive, and a
 * FakeClock that moves when a test advances it. A long table pairs one call with one expected
 * event and runs through expectOnly(). The tests after it cover what a single call cannot show:
 * the cut of a long error, times counted from startStopwatch(), collection_drawn coming once and
 * after appReady(), and setSyncMode(), which reaches the crash reporter and not the sink.
 */
#include "services/analytics_manager.h"

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_clock.h"
#include "utils/crash_reporter.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {
namespace {

// One track() call as the sink saw it. Keeping the parameters as text makes a plain string
// comparison cover the order of the keys too: {"a":1,"b":2} and {"b":2,"a":1} are different
// strings.
struct TrackedEvent
{
    QString name;
    std::string parameters; // the JSON text, keys in upload order
};

// Stands where the uploading sink would be and keeps the events in memory, in the order of the
// calls, so a test can read them right after calling the manager.
class RecordingSink final : public AnalyticsSink
{
public:
    void start() override { ++starts; }

    void track(QString name, AnalyticsParameters parameters) override
    {
        // The conversion happens here, at the time of the call, so analyticsParametersToJson() is
        // tested along with the manager. dump() without an indent gives compact text with no
        // spaces, which is the form the expected strings must have as well.
        events.push_back({std::move(name), analyticsParametersToJson(parameters).dump()});
    }

    // track() has already stored its event, so there is nothing to wait for. The co_return makes
    // this a coroutine, which gives the caller a task to await without one being built by hand.
    QCoro::Task<> flush() override { co_return; }

    int starts = 0;
    // GoogleTest builds a new fixture for each test, so this starts empty in each of them; within
    // the table test expectOnly() empties it between rows.
    std::vector<TrackedEvent> events;
};

// A row of the table: what to call and the one event it must lead to. The character pointers refer
// to string literals, which live as long as the program, so a row owns no text.
struct EventCase
{
    // Shown in failure messages and not used to choose the call, so it may carry a remark, as in
    // "desktopSignUpPhoneAnswered yes", where one method has several rows.
    const char *method;
    // Takes the manager as an argument, so that the rows can be written without capturing the
    // fixture.
    std::function<void(AnalyticsManager &)> call;
    // Written out rather than derived from the method, since the two do not always match:
    // facebookPageOpenTapped() sends open_facebook_page and addProjectSave() sends
    // project_add_save.
    const char *name;
    // Must be valid JSON, because expectOnly() parses it and the parser throws on anything else.
    // The order of its keys is part of the expectation.
    const char *parameters;
};

// Gives each test a manager with a clock and a sink of its own, so neither a running stopwatch nor
// a recorded event passes from one test to another.
class AnalyticsManagerTest : public ::testing::Test
{
protected:
    // Runs one row and demands exactly one event from it. An ASSERT leaves just this function, so
    // after a failed row the table goes on with the next, and one run reports each row that is
    // wrong. ASSERT also needs the function to return void.
    void expectOnly(const EventCase &expected)
    {
        // The checks below sit on the same lines for each row; the trace adds the row's label to a
        // failure, which is how to find it in the table.
        SCOPED_TRACE(expected.method);
        // The sink is shared by the rows. Without this the second row would find two events and
        // fail the count.
        m_sink.events.clear();
        expected.call(m_manager);
        // Stops here when nothing was sent, because front() on an empty vector is undefined. It
        // also catches a method that sends a second event.
        ASSERT_EQ(m_sink.events.size(), 1u);
        EXPECT_EQ(m_sink.events.front().name, QString::fromUtf8(expected.name));
        // Parsed and dumped again so only the keys, their order and the values count.
        EXPECT_EQ(m_sink.events.front().parameters,
                  nlohmann::ordered_json::parse(expected.parameters).dump());
    }

    // The clock and the sink come before the manager because its constructor takes them, and
    // members are built in the order of their declaration. Destruction runs the other way, so the
    // manager goes while both still exist.
    FakeClock m_clock;
    RecordingSink m_sink;
    AnalyticsManager m_manager{m_sink, m_clock};
};

// The authSessionLost row expects these as one string, "u1:email:sign_in,u2:anonymous:guest": the
// first, second and last field joined by colons, the accounts by a comma. The two fields between
// are left empty here and have no place in that text.
const std::vector<KnownAccount> kKnownAccounts{
    {u"u1"_s, u"email"_s, {}, {}, u"sign_in"_s},
    {u"u2"_s, u"anonymous"_s, {}, {}, u"guest"_s},
};

// Shared by the three export rows, which expect these keys first and the event's own keys after
// them. The photos value is a bool, so it must arrive as true and not as the text "true".
const AnalyticsParameters kExportContext{{u"format"_s, u"zip"_s}, {u"photos"_s, true}};

// Guards the names and keys that whoever reads the events depends on: renaming one, reordering the
// keys or changing a value's type, such as the status code 403 that is sent as the text "403",
// fails the row concerned. A new event needs a row here, since nothing checks that the table is
// complete.
TEST_F(AnalyticsManagerTest, EveryEventHasItsNameAndKeysInOrder)
{
    // Up to authSessionLost the argument values tell their position. Texts end in the index,
    // counted from 0, whole numbers are 3 plus the index, and flags are true at even and false at
    // odd positions: tagCreated(u"source-0"_s, 4) has its number at index 1. An argument that
    // lands under the wrong key is then easy to spot. The later rows use chosen values to reach
    // the branches, such as an empty error, which drops its key, and a missing status code, which
    // is sent as "none".
    const std::vector<EventCase> cases{
        {"launchFirstTime",
         [](AnalyticsManager &a) { a.launchFirstTime(); },
         "launch_first_time",
         R"({})"},
        {"syncOpenWithoutFallback",
         [](AnalyticsManager &a) { a.syncOpenWithoutFallback(u"stage-0"_s); },
         "sync_open_without_fallback",
         R"({"stage":"stage-0"})"},
        {"syncLogoutQueueNotDrained",
         [](AnalyticsManager &a) { a.syncLogoutQueueNotDrained(3); },
         "sync_logout_queue_not_drained",
         R"({"pending":3})"},
        {"desktopAccessBlocked",
         [](AnalyticsManager &a) { a.desktopAccessBlocked(u"status-0"_s); },
         "desktop_access_blocked",
         R"({"status":"status-0"})"},
        {"desktopAccessRequested",
         [](AnalyticsManager &a) { a.desktopAccessRequested(); },
         "desktop_access_requested",
         R"({})"},
        {"reloginAnonymousClicked",
         [](AnalyticsManager &a) { a.reloginAnonymousClicked(); },
         "relogin_anonymous_clicked",
         R"({})"},
        {"sendResetPasswordEmail",
         [](AnalyticsManager &a) { a.sendResetPasswordEmail(); },
         "send_reset_password_email",
         R"({})"},
        {"passwordChanged",
         [](AnalyticsManager &a) { a.passwordChanged(); },
         "password_changed",
         R"({})"},
        {"accountDeletionFailed",
         [](AnalyticsManager &a) { a.accountDeletionFailed(u"reason-0"_s); },
         "account_deletion_failed",
         R"({"reason":"reason-0"})"},
        {"accountDeleted",
         [](AnalyticsManager &a) { a.accountDeleted(true); },
         "account_deleted",
         R"({"was_anonymous":true})"},
        {"supportTapped",
         [](AnalyticsManager &a) { a.supportTapped(); },
         "support_tapped",
         R"({})"},
        {"supportEmailSent",
         [](AnalyticsManager &a) { a.supportEmailSent(); },
         "support_email_sent",
         R"({})"},
        {"facebookPageOpenTapped",
         [](AnalyticsManager &a) { a.facebookPageOpenTapped(); },
         "open_facebook_page",
         R"({})"},
        {"experimentViewed",
         [](AnalyticsManager &a) { a.experimentViewed(u"experiment_id-0"_s, u"variation_id-1"_s); },
         "experiment_viewed",
         R"({"experiment_id":"experiment_id-0","variation_id":"variation_id-1"})"},
        {"switchTab",
         [](AnalyticsManager &a) { a.switchTab(u"tabId-0"_s); },
         "switch_tab",
         R"({"tabId":"tabId-0"})"},
        {"statsOpened",
         [](AnalyticsManager &a) { a.statsOpened(u"source-0"_s); },
         "stats_opened",
         R"({"source":"source-0"})"},
        {"languageChanged",
         [](AnalyticsManager &a) { a.languageChanged(u"language-0"_s); },
         "language_changed",
         R"({"language":"language-0"})"},
        {"themeChanged",
         [](AnalyticsManager &a) { a.themeChanged(u"theme-0"_s); },
         "theme_changed",
         R"({"theme":"theme-0"})"},
        {"currencyChanged",
         [](AnalyticsManager &a) {
             // Three of the four arguments are texts, so the compiler would accept them in any
             // order; the endings 0, 1 and 2 show which one reached which key. The 6 is 3 plus
             // index 3.
             a.currencyChanged(u"currency-0"_s, u"from-1"_s, u"older_kits-2"_s, 6);
         },
         "currency_changed",
         R"({"currency":"currency-0","from":"from-1","older_kits":"older_kits-2","count":6})"},
        {"desktopUpdateFound",
         [](AnalyticsManager &a) { a.desktopUpdateFound(u"version-0"_s); },
         "desktop_update_found",
         R"({"version":"version-0"})"},
        {"desktopUpdateDownloaded",
         [](AnalyticsManager &a) { a.desktopUpdateDownloaded(u"version-0"_s); },
         "desktop_update_downloaded",
         R"({"version":"version-0"})"},
        {"desktopUpdateRestart",
         [](AnalyticsManager &a) { a.desktopUpdateRestart(u"version-0"_s, false); },
         "desktop_update_restart",
         R"({"version":"version-0","forced":false})"},
        {"addProjectSave",
         [](AnalyticsManager &a) { a.addProjectSave(); },
         "project_add_save",
         R"({})"},
        {"addWishListSave",
         [](AnalyticsManager &a) { a.addWishListSave(); },
         "wishlist_add_save",
         R"({})"},
        {"addProjectCancel",
         [](AnalyticsManager &a) { a.addProjectCancel(); },
         "project_add_cancel",
         R"({})"},
        {"addWishListCancel",
         [](AnalyticsManager &a) { a.addWishListCancel(); },
         "wishlist_add_cancel",
         R"({})"},
        {"editProjectSave",
         [](AnalyticsManager &a) { a.editProjectSave(); },
         "project_edit_save",
         R"({})"},
        {"editWishListSave",
         [](AnalyticsManager &a) { a.editWishListSave(); },
         "wishlist_edit_save",
         R"({})"},
        {"editProjectCancel",
         [](AnalyticsManager &a) { a.editProjectCancel(); },
         "project_edit_cancel",
         R"({})"},
        {"editWishListCancel",
         [](AnalyticsManager &a) { a.editWishListCancel(); },
         "wishlist_edit_cancel",
         R"({})"},
        {"switchedProjectToWishlist",
         [](AnalyticsManager &a) { a.switchedProjectToWishlist(); },
         "switched_project_to_wishlist",
         R"({})"},
        {"switchedWishListToProject",
         [](AnalyticsManager &a) { a.switchedWishListToProject(); },
         "switched_wishlist_to_project",
         R"({})"},
        {"kitCurrencyPicked",
         [](AnalyticsManager &a) { a.kitCurrencyPicked(u"currency-0"_s, u"source-1"_s); },
         "kit_currency_picked",
         R"({"currency":"currency-0","source":"source-1"})"},
        {"kitPhotoCropped",
         [](AnalyticsManager &a) { a.kitPhotoCropped(u"from-0"_s); },
         "kit_photo_cropped",
         R"({"from":"from-0"})"},
        {"finishPromptAnswered",
         [](AnalyticsManager &a) { a.finishPromptAnswered(u"answer-0"_s, u"status-1"_s); },
         "finish_prompt_answered",
         R"({"answer":"answer-0","status":"status-1"})"},
        {"hetznerPhotoUploaded",
         [](AnalyticsManager &a) { a.hetznerPhotoUploaded(u"format-0"_s); },
         "hetzner_photo_uploaded",
         R"({"format":"format-0"})"},
        {"progressPhotoAdded",
         [](AnalyticsManager &a) { a.progressPhotoAdded(); },
         "progress_photo_added",
         R"({})"},
        {"progressPhotoDeleted",
         [](AnalyticsManager &a) { a.progressPhotoDeleted(); },
         "progress_photo_deleted",
         R"({})"},
        {"progressPhotoEdited",
         [](AnalyticsManager &a) { a.progressPhotoEdited(); },
         "progress_photo_edited",
         R"({})"},
        {"timeTrackTimerStarted",
         [](AnalyticsManager &a) { a.timeTrackTimerStarted(); },
         "time_track_timer_started",
         R"({})"},
        {"timeTrackTimerPaused",
         [](AnalyticsManager &a) { a.timeTrackTimerPaused(); },
         "time_track_timer_paused",
         R"({})"},
        {"timeTrackTimerResumed",
         [](AnalyticsManager &a) { a.timeTrackTimerResumed(); },
         "time_track_timer_resumed",
         R"({})"},
        {"timeTrackTimerStopped",
         [](AnalyticsManager &a) { a.timeTrackTimerStopped(3); },
         "time_track_timer_stopped",
         R"({"minutes":3})"},
        {"timeTrackTimerDiscarded",
         [](AnalyticsManager &a) { a.timeTrackTimerDiscarded(); },
         "time_track_timer_discarded",
         R"({})"},
        {"timeTrackTimeAdded",
         [](AnalyticsManager &a) { a.timeTrackTimeAdded(3); },
         "time_track_time_added",
         R"({"minutes":3})"},
        {"timeTrackAddHoursTapped",
         [](AnalyticsManager &a) { a.timeTrackAddHoursTapped(u"page-0"_s); },
         "time_track_add_hours_tapped",
         R"({"page":"page-0"})"},
        {"timeTrackSwitchMode",
         [](AnalyticsManager &a) { a.timeTrackSwitchMode(u"mode-0"_s); },
         "time_track_switch_mode",
         R"({"mode":"mode-0"})"},
        {"timeTrackEditLog",
         [](AnalyticsManager &a) { a.timeTrackEditLog(); },
         "time_track_edit_log",
         R"({})"},
        {"timeTrackDeleteLog",
         [](AnalyticsManager &a) { a.timeTrackDeleteLog(); },
         "time_track_delete_log",
         R"({})"},
        {"pickColorsApply",
         [](AnalyticsManager &a) { a.pickColorsApply(3); },
         "pick_colors_apply",
         R"({"amount":3})"},
        {"pickColorsCancel",
         [](AnalyticsManager &a) { a.pickColorsCancel(); },
         "pick_colors_cancel",
         R"({})"},
        {"leftoversAdded",
         [](AnalyticsManager &a) { a.leftoversAdded(3, 2.5, u"from-2"_s); },
         "leftovers_added",
         R"({"colours":3,"bags":2.5,"from":"from-2"})"},
        {"leftoversUndone",
         [](AnalyticsManager &a) { a.leftoversUndone(); },
         "leftovers_undone",
         R"({})"},
        {"stockDrillsEdited",
         [](AnalyticsManager &a) { a.stockDrillsEdited(u"location-0"_s); },
         "stock_drills_edited",
         R"({"location":"location-0"})"},
        {"sparesMoved",
         [](AnalyticsManager &a) { a.sparesMoved(3, 2.5, true); },
         "spares_moved",
         R"({"colours":3,"bags":2.5,"bulk":true})"},
        {"colourRemoved",
         [](AnalyticsManager &a) { a.colourRemoved(true); },
         "colour_removed",
         R"({"flagged":true})"},
        {"colourIssueFlagged",
         [](AnalyticsManager &a) { a.colourIssueFlagged(u"issue-0"_s, false); },
         "colour_issue_flagged",
         R"({"issue":"issue-0","has_bags_short":false})"},
        {"colourIssueResolved",
         [](AnalyticsManager &a) { a.colourIssueResolved(u"by-0"_s); },
         "colour_issue_resolved",
         R"({"by":"by-0"})"},
        {"tagCreated",
         [](AnalyticsManager &a) { a.tagCreated(u"source-0"_s, 4); },
         "tag_created",
         R"({"source":"source-0","tags_total":4})"},
        {"tagUpdated",
         [](AnalyticsManager &a) { a.tagUpdated(true, false, true); },
         "tag_updated",
         R"({"renamed":true,"recoloured":false,"described":true})"},
        {"tagDeleted",
         [](AnalyticsManager &a) { a.tagDeleted(3); },
         "tag_deleted",
         R"({"used_on":3})"},
        {"tagsReordered",
         [](AnalyticsManager &a) { a.tagsReordered(); },
         "tags_reordered",
         R"({})"},
        {"tagsEditModeOpened",
         [](AnalyticsManager &a) { a.tagsEditModeOpened(); },
         "tags_edit_mode_opened",
         R"({})"},
        {"statsSectionViewed",
         [](AnalyticsManager &a) { a.statsSectionViewed(u"section-0"_s); },
         "stats_section_viewed",
         R"({"section":"section-0"})"},
        {"statsRecapShared",
         [](AnalyticsManager &a) { a.statsRecapShared(true, false, u"how-2"_s); },
         "stats_recap_shared",
         R"({"covers":true,"hours":false,"how":"how-2"})"},
        {"statsHintOpened",
         [](AnalyticsManager &a) { a.statsHintOpened(u"kind-0"_s); },
         "stats_hint_opened",
         R"({"kind":"kind-0"})"},
        {"statsMoneyHidden",
         [](AnalyticsManager &a) { a.statsMoneyHidden(true); },
         "stats_money_hidden",
         R"({"hidden":true})"},
        {"statsPeriodChanged",
         [](AnalyticsManager &a) { a.statsPeriodChanged(u"period-0"_s, 4); },
         "stats_period_changed",
         R"({"period":"period-0","years_back":4})"},
        {"canvasSizesOpened",
         [](AnalyticsManager &a) { a.canvasSizesOpened(u"source-0"_s); },
         "canvas_sizes_opened",
         R"({"source":"source-0"})"},
        {"canvasSizesViewMoved",
         [](AnalyticsManager &a) { a.canvasSizesViewMoved(u"how-0"_s); },
         "canvas_sizes_view_moved",
         R"({"how":"how-0"})"},
        {"canvasSizesSizeChanged",
         [](AnalyticsManager &a) { a.canvasSizesSizeChanged(u"size-0"_s, u"unit-1"_s, true); },
         "canvas_sizes_size_changed",
         R"({"size":"size-0","unit":"unit-1","other":true})"},
        {"canvasSizesSizePicked",
         [](AnalyticsManager &a) { a.canvasSizesSizePicked(u"size-0"_s, u"by-1"_s); },
         "canvas_sizes_size_picked",
         R"({"size":"size-0","by":"by-1"})"},
        {"canvasSizesShapeChanged",
         [](AnalyticsManager &a) { a.canvasSizesShapeChanged(u"shape-0"_s); },
         "canvas_sizes_shape_changed",
         R"({"shape":"shape-0"})"},
        {"canvasSizesCompared",
         [](AnalyticsManager &a) { a.canvasSizesCompared(); },
         "canvas_sizes_compared",
         R"({})"},
        {"canvasSizesAction",
         [](AnalyticsManager &a) { a.canvasSizesAction(u"action-0"_s); },
         "canvas_sizes_action",
         R"({"action":"action-0"})"},
        {"canvasSizesCloseup",
         [](AnalyticsManager &a) { a.canvasSizesCloseup(u"shape-0"_s, false); },
         "canvas_sizes_closeup",
         R"({"shape":"shape-0","shader":false})"},
        {"legendScanStarted",
         [](AnalyticsManager &a) { a.legendScanStarted(u"source-0"_s, u"entry-1"_s); },
         "legend_scan_started",
         R"({"source":"source-0","entry":"entry-1"})"},
        {"legendScanResult",
         [](AnalyticsManager &a) { a.legendScanResult(u"status-0"_s, 4, 5, 6, 7, 8, 9); },
         "legend_scan_result",
         R"({"status":"status-0","rows":4,"ready":5,"to_check":6,"unknown":7,"in_kit":8,"ms":9})"},
        {"legendScanFailed",
         [](AnalyticsManager &a) { a.legendScanFailed(u"reason-0"_s); },
         "legend_scan_failed",
         R"({"reason":"reason-0"})"},
        {"legendScanApplied",
         [](AnalyticsManager &a) { a.legendScanApplied(3, 4, 5, 6); },
         "legend_scan_applied",
         R"({"added":3,"fixed":4,"left_out":5,"unticked":6})"},
        {"legendScanUndone",
         [](AnalyticsManager &a) { a.legendScanUndone(); },
         "legend_scan_undone",
         R"({})"},
        {"legendScanClosed",
         [](AnalyticsManager &a) { a.legendScanClosed(u"step-0"_s); },
         "legend_scan_closed",
         R"({"step":"step-0"})"},
        {"kitCheckStarted",
         [](AnalyticsManager &a) { a.kitCheckStarted(u"source-0"_s); },
         "kit_check_started",
         R"({"source":"source-0"})"},
        {"kitCheckFailed",
         [](AnalyticsManager &a) { a.kitCheckFailed(u"source-0"_s, u"reason-1"_s); },
         "kit_check_failed",
         R"({"source":"source-0","reason":"reason-1"})"},
        {"kitAutofillStarted",
         [](AnalyticsManager &a) { a.kitAutofillStarted(u"source-0"_s, u"entry-1"_s); },
         "kit_autofill_started",
         R"({"source":"source-0","entry":"entry-1"})"},
        {"kitAutofillResult",
         [](AnalyticsManager &a) { a.kitAutofillResult(u"kind-0"_s, u"shop-1"_s, 5, 6, 7); },
         "kit_autofill_result",
         R"({"kind":"kind-0","shop":"shop-1","details":5,"versions":6,"ms":7})"},
        {"kitAutofillFailed",
         [](AnalyticsManager &a) { a.kitAutofillFailed(u"reason-0"_s); },
         "kit_autofill_failed",
         R"({"reason":"reason-0"})"},
        {"kitAutofillSaved",
         [](AnalyticsManager &a) { a.kitAutofillSaved(u"shop-0"_s, 4, 5); },
         "kit_autofill_saved",
         R"({"shop":"shop-0","kept":4,"changed":5})"},
        {"kitAutofillUndone",
         [](AnalyticsManager &a) { a.kitAutofillUndone(3); },
         "kit_autofill_undone",
         R"({"details":3})"},
        {"kitAutofillVersion",
         [](AnalyticsManager &a) { a.kitAutofillVersion(u"action-0"_s); },
         "kit_autofill_version",
         R"({"action":"action-0"})"},
        {"authSessionLost",
         [](AnalyticsManager &a) { a.authSessionLost(u"email"_s, kKnownAccounts); },
         "auth_session_lost",
         R"({"account_type":"email","known_accounts":"u1:email:sign_in,u2:anonymous:guest"})"},
        {"loginSuccess",
         [](AnalyticsManager &a) { a.loginSuccess(u"user-7"_s); },
         "login_success",
         "{}"},
        {"signupSuccess",
         [](AnalyticsManager &a) { a.signupSuccess(); },
         "signup_success",
         R"({"method":"email"})"},
        {"desktopSignUpPhoneAnswered yes",
         [](AnalyticsManager &a) { a.desktopSignUpPhoneAnswered(true); },
         "desktop_sign_up_phone_answered",
         R"({"uses_phone":"yes"})"},
        {"desktopSignUpPhoneAnswered no",
         [](AnalyticsManager &a) { a.desktopSignUpPhoneAnswered(false); },
         "desktop_sign_up_phone_answered",
         R"({"uses_phone":"no"})"},
        {"desktopUpdateFailed empty error",
         [](AnalyticsManager &a) { a.desktopUpdateFailed(u"download"_s, QString()); },
         "desktop_update_failed",
         R"({"stage":"download"})"},
        {"desktopUpdateFailed short error",
         [](AnalyticsManager &a) { a.desktopUpdateFailed(u"check"_s, u"timeout"_s); },
         "desktop_update_failed",
         R"({"stage":"check","error":"timeout"})"},
        {"addFormOpened project",
         [](AnalyticsManager &a) { a.addFormOpened(u"fab"_s, false); },
         "project_add_opened",
         R"({"source":"fab","first_kit":false})"},
        {"addFormOpened wishlist first kit",
         [](AnalyticsManager &a) { a.addFormOpened(u"empty"_s, true, true); },
         "wishlist_add_opened",
         R"({"source":"empty","first_kit":true})"},
        {"hetznerPhotoUploadFailed with status",
         [](AnalyticsManager &a) { a.hetznerPhotoUploadFailed(u"put"_s, 403); },
         "hetzner_photo_upload_failed",
         R"({"stage":"put","status_code":"403"})"},
        {"hetznerPhotoUploadFailed without status",
         [](AnalyticsManager &a) { a.hetznerPhotoUploadFailed(u"sign"_s, std::nullopt); },
         "hetzner_photo_upload_failed",
         R"({"stage":"sign","status_code":"none"})"},
        {"projectTagsChanged",
         [](AnalyticsManager &a) { a.projectTagsChanged(u"editor"_s, 2, 1, 4); },
         "project_tags_changed",
         R"({"source":"editor","added":2,"removed":1,"tags_on_project":4,"projects":1})"},
        {"canvasSizesShaderFailed",
         [](AnalyticsManager &a) { a.canvasSizesShaderFailed(u"no gl"_s); },
         "canvas_sizes_shader_failed",
         R"({"platform":"windows","error":"no gl"})"},
        {"legendScanRowFixed with mark",
         [](AnalyticsManager &a) { a.legendScanRowFixed(u"A"_s, u"typed"_s); },
         "legend_scan_row_fixed",
         R"({"mark":"A","how":"typed"})"},
        {"legendScanRowFixed without mark",
         [](AnalyticsManager &a) { a.legendScanRowFixed(std::nullopt, u"picked"_s); },
         "legend_scan_row_fixed",
         R"({"mark":"none","how":"picked"})"},
        {"kitCheckResult bare",
         [](AnalyticsManager &a) { a.kitCheckResult(u"editor"_s, u"high"_s, 40, 2, 900); },
         "kit_check_result",
         R"({"source":"editor","level":"high","checked":40,"preparing":2,"ms":900})"},
        {"kitCheckResult full",
         [](AnalyticsManager &a) {
             // With both optional values given, top_score and check_id follow ms in that order.
             // 0.75 has an exact binary form, so it prints as 0.75 again, with no rounding digits.
             a.kitCheckResult(u"editor"_s, u"high"_s, 40, 2, 900, 0.75, u"c9"_s);
         },
         "kit_check_result",
         R"({"source":"editor","level":"high","checked":40,"preparing":2,"ms":900,"top_score":0.75,"check_id":"c9"})"},
        {"kitCheckResult check id only",
         [](AnalyticsManager &a) {
             // The score comes before the id in the argument list, so leaving it out takes an
             // explicit std::nullopt. The key must then be absent rather than null, and check_id
             // still be sent. A missing mark in legendScanRowFixed is treated otherwise: there the
             // key stays, with "none".
             a.kitCheckResult(u"list"_s, u"low"_s, 1, 0, 5, std::nullopt, u"c1"_s);
         },
         "kit_check_result",
         R"({"source":"list","level":"low","checked":1,"preparing":0,"ms":5,"check_id":"c1"})"},
        {"kitCheckFeedback bare",
         [](AnalyticsManager &a) { a.kitCheckFeedback(u"same"_s, u"mid"_s, 0.5); },
         "kit_check_feedback",
         R"({"answer":"same","level":"mid","score":0.5})"},
        {"kitCheckFeedback with id",
         [](AnalyticsManager &a) { a.kitCheckFeedback(u"not_same"_s, u"mid"_s, 0.5, u"c2"_s); },
         "kit_check_feedback",
         R"({"answer":"not_same","level":"mid","score":0.5,"check_id":"c2"})"},
        {"kitCheckAction bare",
         [](AnalyticsManager &a) { a.kitCheckAction(u"open"_s, u"high"_s); },
         "kit_check_action",
         R"({"action":"open","level":"high"})"},
        {"kitCheckAction with id",
         [](AnalyticsManager &a) { a.kitCheckAction(u"open"_s, u"high"_s, u"c3"_s); },
         "kit_check_action",
         R"({"action":"open","level":"high","check_id":"c3"})"},
        {"exportStarted",
         [](AnalyticsManager &a) { a.exportStarted(kExportContext); },
         "export_started",
         R"({"format":"zip","photos":true})"},
        {"exportCompleted",
         [](AnalyticsManager &a) {
             // The braces fill the result by position, in the order of the expected keys: 10
             // projects, 4 wishlist entries, 30 photos, 7 stock entries, 2 custom colours, 123456
             // bytes, 5400 ms, the outcome and 1 missing photo. The numbers all differ, so two
             // swapped fields would show.
             a.exportCompleted(kExportContext, {10, 4, 30, 7, 2, 123456, 5400, u"ok"_s, 1});
         },
         "export_completed",
         R"({"format":"zip","photos":true,"project_count":10,"wishlist_count":4,"photo_count":30,"stock_count":7,"custom_color_count":2,"size_bytes":123456,"duration_ms":5400,"outcome":"ok","photos_missing":1})"},
        {"exportFailed",
         [](AnalyticsManager &a) { a.exportFailed(kExportContext, u"photos"_s, u"disk full"_s); },
         "export_failed",
         R"({"format":"zip","photos":true,"stage":"photos","reason":"disk full"})"},
    };
    // One manager serves the whole table, so a row must not depend on what an earlier call left in
    // it. Events that need a clock or a certain order of calls, app_ready and collection_drawn,
    // have tests of their own below.
    for (const auto &expected : cases)
        expectOnly(expected);
}

TEST_F(AnalyticsManagerTest, LongUpdateErrorIsCutTo300Characters)
{
    // 500 characters in two parts, so the result tells which part was kept: a cut at the wrong end
    // would leave some b in it, and a cut at the wrong place would change the length.
    const QString error = QString(300, u'a') + QString(200, u'b');
    m_manager.desktopUpdateFailed(u"apply"_s, error);
    // Ends the test when no event came, before front() is called on an empty vector.
    ASSERT_EQ(m_sink.events.size(), 1u);
    // Parsed rather than compared as text, since the error alone is of interest here; the table
    // already covers the other key and the order.
    const auto json = nlohmann::ordered_json::parse(m_sink.events.front().parameters);
    // at() throws when the key is missing, which fails the test instead of comparing an empty
    // value. The text is plain ASCII, so 300 characters are also 300 bytes in the std::string.
    EXPECT_EQ(json.at("error").get<std::string>(), std::string(300, 'a'));
}

// The time runs from startStopwatch() and not from the making of the manager.
TEST_F(AnalyticsManagerTest, AppReadySendsMillisecondsSinceTheStopwatchStarted)
{
    // These five seconds pass before the stopwatch starts and must not be counted: the event says
    // 1234, where counting from the fixture's start would give 6234.
    m_clock.advance(5s);
    m_manager.startStopwatch();
    m_clock.advance(1234ms);
    // The two flags are opposites, so first_launch and direct cannot change places unnoticed.
    m_manager.appReady(true, false, u"powersync"_s);
    ASSERT_EQ(m_sink.events.size(), 1u);
    EXPECT_EQ(m_sink.events.front().name, u"app_ready"_s);
    // Compared with the recorded text as it is, without the parsing that expectOnly() does, so
    // this literal must match the compact form to the character: a space after a colon would fail
    // it.
    EXPECT_EQ(m_sink.events.front().parameters,
              R"({"ms":1234,"first_launch":true,"direct":false,"sync_mode":"powersync"})");
}

// Follows one start through its states: the stopwatch runs, appReady() opens the way for
// collection_drawn, and the first page drawn after that closes it again.
TEST_F(AnalyticsManagerTest, CollectionDrawnEndsTheStartOnceAfterAppReady)
{
    // Started before the early call, so the silence checked below comes from the missing
    // appReady() and not from a stopwatch that never ran.
    m_manager.startStopwatch();
    // a page drawn before the start completed (or in a process that never started) says nothing
    m_manager.collectionDrawn(3);
    EXPECT_TRUE(m_sink.events.empty());

    // The two advances add up: 250 ms until the app is ready and 480 ms more until the page is
    // drawn make the 730 expected below. Counting from appReady() would give 480.
    m_clock.advance(250ms);
    // The true given here as the second flag has to be remembered: collectionDrawn() takes just a
    // number, yet its event carries "direct":true.
    m_manager.appReady(false, true, u"powersync"_s);
    m_clock.advance(480ms);
    m_manager.collectionDrawn(5000);
    // a later page, after a sign-out and in again, is no start
    m_manager.collectionDrawn(12);
    // One app_ready and one collection_drawn. A third event would mean that the call with 12 had
    // counted as a start.
    ASSERT_EQ(m_sink.events.size(), 2u);
    EXPECT_EQ(m_sink.events.back().name, u"collection_drawn"_s);
    // 5000 is the number from the first call after appReady(). The calls with 3 and 12 use other
    // numbers, so this also shows which of the three was sent.
    EXPECT_EQ(m_sink.events.back().parameters, R"({"ms":730,"kits":5000,"direct":true})");
}

// A crash reporter that remembers the custom keys it is given and ignores errors, which the test
// below does not look at.
class KeyRecordingReporter final : public CrashReporter
{
public:
    void recordError(QString, QString, QString) override {}

    void setCustomKey(QString key, QString value) override { keys.emplace_back(key, value); }

    // A list of pairs rather than a map, so that setting the same key twice would leave two
    // entries and fail the check for exactly one.
    std::vector<std::pair<QString, QString>> keys;
};

// The sync mode belongs with crash reports, not with the events, so the test watches both ends:
// the key has to arrive at the reporter while the sink stays empty.
TEST_F(AnalyticsManagerTest, SyncModeTagsCrashReportsAndSendsNoEvent)
{
    // Held by the test as well as handed over, so the recorded keys can still be read after the
    // earlier reporter is back in place.
    const auto reporter = std::make_shared<KeyRecordingReporter>();
    // The reporter is set for the whole process and not for this manager. The call returns the one
    // it replaces, which is kept so that it can be put back.
    const auto previous = setCrashReporter(reporter);
    m_manager.setSyncMode(u"powersync"_s);
    // Put back before the checks, so that tests running later in the same process do not report
    // into this one, whatever the checks find.
    setCrashReporter(previous);
    // ElementsAre wants exactly this one pair: a further key, or the same one set again, fails as
    // well.
    EXPECT_THAT(reporter->keys, ::testing::ElementsAre(std::pair(u"sync_mode"_s, u"powersync"_s)));
    EXPECT_TRUE(m_sink.events.empty());
}

} // namespace
} // namespace dazz::test
