/*
 * Fills the project editor from a shop link. start checks the text and launches read, which
 * fetches the pages the lookup service asks for until it gives a result; applyResult or fail then
 * writes to the form and shows a state. m_form writes the fields and knows what was filled, while
 * m_state is what the view sees. m_run numbers the reads, so an answer from a cancelled or undone
 * read is dropped. m_lookupId ties the user's later edits to one report, sent at save, undo or
 * dispose, whichever comes first.
 */
#include "blocs/kit_autofill_controller.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "blocs/project_editor_controller.h"
#include "services/analytics_manager.h"
#include "services/kit_autofill/kit_autofill_api.h"
#include "services/kit_autofill/kit_autofill_fetcher.h"
#include "services/kit_autofill/shop_link.h"
#include "utils/clock.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// Rounds of fetching and parsing allowed in one read; the bound ends an exchange in which the
// service keeps answering with plans.
constexpr int kMaxPasses = 3;
// Longest piece of a field's value that a report carries.
constexpr qsizetype kMaxFinalChars = 200;

// The scheme goes first: the second pattern is anchored to the start and matches only once the
// scheme is gone.
QString shownLink(const QString &link)
{
    static const QRegularExpression scheme(u"^https?://"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression www(u"^www\\."_s, QRegularExpression::CaseInsensitiveOption);
    QString shown = link;
    shown.remove(scheme);
    shown.remove(www);
    return shown;
}

// A free coroutine with parameters by value, so nothing in it reaches back to the controller.
QCoro::Task<> sendReport(std::shared_ptr<KitAutofillApi> api,
                         QString lookupId,
                         QList<KitAutofillOutcomeField> fields,
                         KitAutofillOutcomeResult result,
                         std::optional<int> version)
{
    // the api is kept here: the editor may close before the report is out
    co_await api->reportOutcome(std::move(lookupId), std::move(fields), result, version);
}

} // namespace

std::optional<QString> KitAutofillController::linkIn(const QString &text)
{
    return shopLinkIn(text);
}

// Members are initialised in the order of their declaration. m_coverFolder and m_pages must be
// declared before m_form, which is built from m_pages and moves the folder string away.
KitAutofillController::KitAutofillController(ProjectEditorController &editor,
                                             KitAutofillServices services)
    : m_editor(editor)
    , m_api(std::move(services.api))
    , m_pages(std::move(services.pages))
    , m_analytics(&services.analytics)
    , m_clock(&services.clock)
    , m_coverFolder(services.coverFolder)
    , m_form(editor, m_pages, std::move(services.coverFolder), [this] {
        // The filled state holds a copy of the form's details, so it is rebuilt when the form
        // calls back; in other states the signal is enough.
        if (std::holds_alternative<KitAutofillFilled>(m_state))
            showFilled();
        else
            Q_EMIT changed();
    })
{
    followEditor();
}

// Without services start returns at once, so the filled state is never reached, and pickVersion
// and skipVersions return before they would use the analytics.
KitAutofillController::KitAutofillController(ProjectEditorController &editor)
    : m_editor(editor)
    , m_form(editor, nullptr, QString(), {})
{}

KitAutofillController::~KitAutofillController() = default;

// Text edits and changes to the edited project lead to the same check; the signal goes out only
// when the form answers that something changed for it.
void KitAutofillController::followEditor()
{
    const auto follow = [this] {
        if (m_form.editorChanged())
            Q_EMIT changed();
    };
    m_textSubscription = m_editor.textChanges().listen([follow](ProjectTextField) { follow(); });
    m_keptSubscription = m_editor.editedProject().listen([follow](const Project &) { follow(); });
}

Clock &KitAutofillController::clock() const
{
    return m_clock ? *m_clock : systemClock();
}

// An address without a width parameter comes back unchanged. Otherwise only the width values are
// replaced: "a=1&width=1200&b=2" becomes "a=1&width=240&b=2".
QString KitAutofillController::thumbnailAddress(const QString &coverUrl)
{
    QUrl url(coverUrl);
    QUrlQuery query(url);
    if (!query.hasQueryItem(u"width"_s))
        return coverUrl;
    // in place: a shop's picture service may read its parameters in order
    QList<std::pair<QString, QString>> items = query.queryItems();
    for (auto &[key, value] : items) {
        if (key == u"width"_s)
            value = u"240"_s;
    }
    query.setQueryItems(items);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

// Answers at once with the file or nothing, and starts at most one download per address. The view
// asks again after thumbnailReady.
std::optional<QString> KitAutofillController::thumbnailFile(const QString &coverUrl)
{
    if (const auto known = m_thumbnails.constFind(coverUrl); known != m_thumbnails.constEnd())
        return *known;
    // The empty entry goes in before the download, so calls made meanwhile find it and start no
    // second one. After a failure it stays, so the address is not tried again.
    m_thumbnails.insert(coverUrl, std::nullopt);
    if (m_pages && !m_disposed)
        fireAndForget(loadThumbnail(coverUrl), u"kit autofill thumbnail"_s);
    return std::nullopt;
}

QCoro::Task<> KitAutofillController::loadThumbnail(QString coverUrl)
{
    // The QPointer turns null if the controller is destroyed during the download, and the local
    // pages pointer keeps the service alive until the call returns.
    const QPointer<KitAutofillController> self(this);
    const std::shared_ptr<KitAutofillPages> pages = m_pages;
    std::optional<QString> file;
    try {
        file = co_await pages->downloadCover(thumbnailAddress(coverUrl), m_coverFolder);
    } catch (const std::exception &error) {
        // the placeholder stays; the cover itself is fetched and reported on its own
        logger().info(u"Kit autofill: no thumbnail: "_s + describeException(error));
    }
    if (!self || !file)
        co_return;
    // Stored under the original address, not the reduced one, because thumbnailFile looks it up by
    // that.
    m_thumbnails.insert(coverUrl, file);
    Q_EMIT thumbnailReady(coverUrl);
}

// The one place where the state changes; after dispose it does nothing.
void KitAutofillController::show(KitAutofillState state)
{
    if (m_disposed)
        return;
    m_state = std::move(state);
    Q_EMIT changed();
}

// Builds the state from the members, so they have to be up to date before this is called.
void KitAutofillController::showFilled()
{
    show(KitAutofillFilled{m_shopName, m_form.details(), m_versions, m_coverUrl});
}

void KitAutofillController::start(const QString &text, KitAutofillSource source)
{
    // A running read is not replaced: a second start is ignored until the first ends or is
    // cancelled.
    if (m_disposed || std::holds_alternative<KitAutofillReading>(m_state) || !m_api)
        return;
    const QString trimmed = text.trimmed();
    if (m_linkText != trimmed)
        m_linkText = trimmed;
    const std::optional<QString> link = linkIn(trimmed);
    if (!link) {
        show(KitAutofillIdle{KitAutofillNotice::NotALink, {}});
        return;
    }
    // Remembered so that offersToRead does not offer the same link again.
    m_lastLink = link;
    const int run = ++m_run;
    m_analytics->kitAutofillStarted(wireText(source),
                                    m_editor.wishlistMode() ? u"wishlist"_s : u"project"_s);
    show(KitAutofillReading{shownLink(*link)});
    // The service gets the whole trimmed text; the link alone is for display and for filling the
    // form after a failure.
    fireAndForget(read(trimmed, *link, source, run), u"kit autofill read"_s);
}

QCoro::Task<>
KitAutofillController::read(QString text, QString link, KitAutofillSource source, int run)
{
    const QPointer<KitAutofillController> self(this);
    // kept here: the controller may go while a call is out
    const std::shared_ptr<KitAutofillApi> api = m_api;
    const std::shared_ptr<KitAutofillPages> pages = m_pages;
    Clock *const clock = m_clock;
    const auto started = clock->elapsed();
    // Has to be asked after each wait before a member is used. `self` is tested first, since the
    // other two tests read the controller.
    const auto current = [&self, run] { return self && !self->m_disposed && self->m_run == run; };
    try {
        KitAutofillAnswer answer = co_await api->lookUp(text, source);
        QList<KitAutofillFetched> fetched;
        // A result from the lookup skips the loop. If plans keep coming, three rounds are fetched
        // and parsed, and a plan still left after them becomes a server failure below.
        for (int pass = 0; pass < kMaxPasses && std::holds_alternative<KitAutofillPlan>(answer);
             ++pass) {
            if (!current())
                co_return;
            const KitAutofillPlan plan = std::get<KitAutofillPlan>(answer);
            // Starts with the pages of earlier rounds, so each id is fetched once. With a and b
            // fetched, a plan for b, c and c fetches only one c.
            QSet<QString> seen;
            for (const KitAutofillFetched &page : std::as_const(fetched))
                seen.insert(page.id);
            // started together: each task runs to its first wait as it is made
            std::vector<QCoro::Task<KitAutofillFetched>> running;
            for (const KitAutofillFetch &page : plan.fetches) {
                if (seen.contains(page.id))
                    continue;
                seen.insert(page.id);
                running.push_back(pages->fetch(page));
            }
            // Awaited in the order of the plan, so `fetched` keeps that order whichever page
            // arrives first.
            for (QCoro::Task<KitAutofillFetched> &task : running)
                fetched.append(co_await std::move(task));
            if (!current())
                co_return;
            // The service gets the pages of all rounds so far, not only the new ones.
            answer = co_await api->parse(plan, fetched);
        }
        if (!current())
            co_return;
        if (std::holds_alternative<KitAutofillPlan>(answer))
            throw KitAutofillException(KitAutofillFailure::Server);
        const KitAutofillDone &done = std::get<KitAutofillDone>(answer);
        const qint64 ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(clock->elapsed() - started)
                .count();
        applyResult(done.result, done.lookupId, ms);
    } catch (const KitAutofillException &error) {
        // A failure of a read that was cancelled or undone is dropped without a notice.
        if (current())
            fail(error.failure(), link);
    } catch (const std::exception &error) {
        if (!current())
            co_return;
        // an unforeseen error must not leave the bar reading for ever; it is still reported
        fail(KitAutofillFailure::Server, link);
        throw;
    }
}

// Begins a new lookup: the report flag, the picked version and the skipped fields of the last one
// are cleared before the form is filled.
void KitAutofillController::applyResult(const KitAutofillResult &result,
                                        const std::optional<QString> &lookupId,
                                        qint64 ms)
{
    m_lookupId = lookupId;
    m_reported = false;
    m_pickedVersion.reset();
    m_form.clearSkipped();
    // A choice needs at least two versions: a kit with one gives an empty list, a kit with two
    // keeps both.
    m_versions = result.kind == KitAutofillResultKind::Kit && result.versions.size() >= 2
                     ? result.versions
                     : QList<KitAutofillVersion>{};
    m_shopName = result.shopName;
    m_coverUrl = result.fields.coverUrl;
    const QSet<KitAutofillField> now = m_form.apply(result.fields);
    Q_EMIT fieldsFilled(now);
    // Sent after the form was filled, so details() already reflects these fields.
    m_analytics->kitAutofillResult(wireText(result.kind),
                                   m_shopName.value_or(QString()),
                                   m_form.details(),
                                   m_versions.size(),
                                   ms);
    // Only a kit leads to the filled state. The other kinds go back to idle with a notice, though
    // any fields they brought have been applied.
    switch (result.kind) {
    case KitAutofillResultKind::Kit:
        showFilled();
        break;
    case KitAutofillResultKind::ShopPage:
        // The notice names the shop only if this pass filled that field.
        show(KitAutofillIdle{KitAutofillNotice::ShopPage,
                             now.contains(KitAutofillField::Shop) ? result.fields.shop
                                                                  : std::nullopt});
        break;
    case KitAutofillResultKind::NotAKit:
        show(KitAutofillIdle{KitAutofillNotice::NoKitDetails, {}});
        break;
    case KitAutofillResultKind::Unread:
        show(KitAutofillIdle{KitAutofillNotice::Unread, {}});
        break;
    }
}

void KitAutofillController::applyFields(const KitAutofillFields &fields)
{
    Q_EMIT fieldsFilled(m_form.apply(fields));
}

// Apart from text that was no link, the link itself is still put into the form, so the user keeps
// it although nothing was read.
void KitAutofillController::fail(KitAutofillFailure failure, const QString &link)
{
    m_analytics->kitAutofillFailed(failureReason(failure));
    if (failure == KitAutofillFailure::NotALink) {
        show(KitAutofillIdle{KitAutofillNotice::NotALink, {}});
        return;
    }
    KitAutofillFields onlyLink;
    onlyLink.link = link;
    applyFields(onlyLink);
    // Offline and limit have their own notices; a server failure and any other kind share the
    // unread one.
    const KitAutofillNotice notice =
        failure == KitAutofillFailure::Offline ? KitAutofillNotice::Offline
        : failure == KitAutofillFailure::Limit ? KitAutofillNotice::Limit
                                               : KitAutofillNotice::Unread;
    show(KitAutofillIdle{notice, {}});
}

// The calls under way are not stopped; raising the run number makes read drop their answer.
// m_lastLink stays, so the cancelled link is not offered again.
void KitAutofillController::cancel()
{
    if (!std::holds_alternative<KitAutofillReading>(m_state))
        return;
    ++m_run;
    show(KitAutofillIdle{});
}

void KitAutofillController::undo()
{
    ++m_run;
    m_form.dropCoverRun();
    // The report and the count below read the filled values and marks, so both come before
    // takeBack.
    sendOutcome(KitAutofillOutcomeResult::Undone);
    if (m_analytics) {
        // A cover that still counts as loading is one more field: four marked fields and such a
        // cover give 5.
        m_analytics->kitAutofillUndone(int(m_form.marked().size())
                                       + (m_form.coverLoading() ? 1 : 0));
    }
    m_form.takeBack();
    m_versions.clear();
    // Without the id no later save or dispose can report on this lookup.
    m_lookupId.reset();
    // Forgotten so that the same link can be offered again.
    m_lastLink.reset();
    m_linkText.clear();
    show(KitAutofillIdle{});
}

void KitAutofillController::pickVersion(int index)
{
    // After a pick or a skip the list is empty, so any index is out of range and a second pick
    // does nothing.
    if (!std::holds_alternative<KitAutofillFilled>(m_state) || index < 0
        || index >= m_versions.size()) {
        return;
    }
    // Has to be a copy, because the list it comes from is cleared two lines on.
    const KitAutofillVersion version = m_versions.at(index);
    m_pickedVersion = index;
    m_versions.clear();
    // A version without its own cover keeps the one from the result.
    if (version.fields.coverUrl)
        m_coverUrl = version.fields.coverUrl;
    m_analytics->kitAutofillVersion(u"picked"_s);
    applyFields(version.fields);
    showFilled();
}

// m_pickedVersion stays empty, so the report carries no version.
void KitAutofillController::skipVersions()
{
    if (!std::holds_alternative<KitAutofillFilled>(m_state) || m_versions.isEmpty())
        return;
    m_versions.clear();
    m_analytics->kitAutofillVersion(u"skipped"_s);
    showFilled();
}

// Compares what the form holds now with what was filled in. For a filled "1/35", the same text is
// kept, "1/48" is changed and goes along, and blanks are cleared. A field neither filled nor
// skipped is left out.
QList<KitAutofillOutcomeField> KitAutofillController::outcomeFields() const
{
    const auto cut = [](const QString &text) { return text.left(kMaxFinalChars); };
    QList<KitAutofillOutcomeField> fields;
    for (const KitAutofillField field : kKitAutofillFields) {
        const QString value = m_form.valueOf(field);
        const auto filled = m_form.filledValues().find(field);
        if (filled == m_form.filledValues().end()) {
            if (m_form.skipped().contains(field))
                fields.append({field, u"skipped"_s, cut(value)});
        } else if (value == *filled) {
            fields.append({field, u"kept"_s, std::nullopt});
        } else if (!value.trimmed().isEmpty()) {
            fields.append({field, u"changed"_s, cut(value)});
        } else {
            fields.append({field, u"cleared"_s, std::nullopt});
        }
    }
    return fields;
}

void KitAutofillController::sendOutcome(KitAutofillOutcomeResult result)
{
    if (!m_lookupId || m_reported || !m_api)
        return;
    // Set before sending, so each lookup is reported once: after Saved, the Closed from dispose is
    // not sent. A failed send is not repeated.
    m_reported = true;
    fireAndForget(sendReport(m_api, *m_lookupId, outcomeFields(), result, m_pickedVersion),
                  u"kit autofill outcome"_s);
}

void KitAutofillController::onSaved()
{
    // With nothing filled there is no saved event; a lookup without a report is then closed by
    // dispose.
    if (m_form.filledValues().isEmpty())
        return;
    const QList<KitAutofillOutcomeField> fields = outcomeFields();
    const auto kept = std::count_if(
        fields.begin(), fields.end(), [](const auto &field) { return field.how == u"kept"_s; });
    // A cleared field counts as changed, and a skipped one in neither number: two kept, one
    // changed, one cleared and one skipped give 2 and 2.
    const auto changedCount = std::count_if(fields.begin(), fields.end(), [](const auto &field) {
        return field.how == u"changed"_s || field.how == u"cleared"_s;
    });
    m_analytics->kitAutofillSaved(m_shopName.value_or(QString()), kept, changedCount);
    sendOutcome(KitAutofillOutcomeResult::Saved);
}

void KitAutofillController::dispose()
{
    if (m_disposed)
        return;
    // Comes before the form is disposed, because the report reads its values.
    sendOutcome(KitAutofillOutcomeResult::Closed);
    // From here on show and start do nothing, and a read still waiting finds itself out of date.
    m_disposed = true;
    m_form.dispose();
    m_textSubscription = {};
    m_keptSubscription = {};
    m_linkText.clear();
    // Keeps a late callback from the form from reaching the view.
    blockSignals(true);
}

// True for a link other than the last one read, while idle and while the form's link field is not
// marked. With no last link, any link differs.
bool KitAutofillController::offersToRead(const QString &text) const
{
    const std::optional<QString> link = linkIn(text);
    return link && link != m_lastLink && std::holds_alternative<KitAutofillIdle>(m_state)
           && !m_form.marked().contains(KitAutofillField::Link);
}

} // namespace dazz
