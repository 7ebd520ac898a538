/*
 * Takes a picture of a colour legend through encoding, a scan call and a review, and ends by
 * adding the reviewed colours and symbols to a kit. The state variant carries each step's data:
 * photoPicked() leads to cropping, read() to runRead(), and an answer that counts leads to a
 * review or to a failure, from which retry(), retake() and cropAgain() go on. Edits swap in a new
 * review through editReview(), and add() turns the review into colour ids. runRead() and add()
 * check again after suspending that the cubit still lives and is open. m_finished keeps leave()
 * from reporting after a completed add or twice.
 */
#include "blocs/legend_scan_cubit.h"

#include <QSet>

#include "blocs/project_colors_controller.h"
#include "repos/custom_colors_repository.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "services/kit_symbols.h"
#include "services/local_kit_symbols_store.h"
#include "utils/clock.h"
#include "utils/crash_reporter.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// TooSmall and NothingFound have no counterpart here: runRead() derives them from an answer that
// did arrive. The return after the switch covers values outside the enum.
LegendScanProblem problemOf(LegendScanFailure failure)
{
    switch (failure) {
    case LegendScanFailure::Offline:
        return LegendScanProblem::Offline;
    case LegendScanFailure::Server:
        return LegendScanProblem::Server;
    case LegendScanFailure::Limit:
        return LegendScanProblem::Limit;
    case LegendScanFailure::BadImage:
        return LegendScanProblem::BadImage;
    }
    return LegendScanProblem::Server;
}

QString entryText(LegendScanEntry)
{
    return u"colors_button"_s;
}

// A plain function, not a capturing lambda: the coroutine must own its arguments.
QCoro::Task<> undoAdded(ColourUndo undo, AnalyticsManager *analytics)
{
    // The event follows the finished undo, so an undo that throws is not counted as undone.
    co_await undo();
    analytics->legendScanUndone();
}

} // namespace

QString wireText(LegendScanProblem problem)
{
    switch (problem) {
    case LegendScanProblem::TooSmall:
        return u"too_small"_s;
    case LegendScanProblem::NothingFound:
        return u"nothing_found"_s;
    case LegendScanProblem::Offline:
        return u"offline"_s;
    case LegendScanProblem::Server:
        return u"server"_s;
    case LegendScanProblem::Limit:
        return u"limit"_s;
    case LegendScanProblem::BadImage:
        return u"bad_image"_s;
    }
    return u"server"_s;
}

// Retry sends the same picture again, so it is offered only where that can end differently
// (Offline, Server, Limit). The other problems need a new photo, a new cut or picking by hand.
QList<LegendFailureAction> legendFailureActions(LegendScanProblem problem)
{
    using A = LegendFailureAction;
    switch (problem) {
    case LegendScanProblem::TooSmall:
        return {A::Retake, A::CropAgain, A::PickByHand};
    case LegendScanProblem::NothingFound:
        return {A::CropAgain, A::Retake, A::PickByHand};
    case LegendScanProblem::Offline:
    case LegendScanProblem::Server:
        return {A::Retry, A::PickByHand};
    case LegendScanProblem::Limit:
        return {A::PickByHand, A::Retry};
    case LegendScanProblem::BadImage:
        return {A::Retake, A::PickByHand};
    }
    return {A::PickByHand};
}

QString stepOf(const LegendScanState &state)
{
    // The numbers are positions in the LegendScanState variant. Reordering its alternatives, or
    // inserting one before the last, changes these texts without a compile error.
    switch (state.index()) {
    case 0:
        return u"tips"_s;
    case 1:
        return u"crop"_s;
    case 2:
        return u"reading"_s;
    case 3:
        return u"check"_s;
    default:
        return u"failed"_s;
    }
}

LegendScanCubit::LegendScanCubit(LegendScanServices services, LegendScanEntry entry)
    : StateHolder(LegendScanTips{})
    , m_services(std::move(services))
    , m_entry(entry)
{
    // runRead() calls encode without testing it, so an empty function is replaced here once.
    if (!m_services.encode) {
        m_services.encode = [](QImage picture) { return encodeLegendPicture(std::move(picture)); };
    }
}

LegendScanCubit::~LegendScanCubit() = default;

// Leaves the counter alone for Reading because runRead() has just raised it and remembered the
// value. Example: a read takes number 5, retake() shows the tips and makes the counter 6, and the
// answer to read 5 is dropped.
void LegendScanCubit::show(LegendScanState next)
{
    // any other state makes a running read count for nothing
    if (!std::holds_alternative<LegendScanReading>(next))
        ++m_readCounter;
    emit(std::move(next)); // the replaced state's picture goes with it
}

void LegendScanCubit::photoPicked(QString file, LegendScanSource source)
{
    // The file is kept outside the state as well, since the cropping state is gone by the time
    // cropAgain() needs it.
    m_file = file;
    m_source = source;
    show(LegendScanCropping{std::move(file)});
}

QCoro::Task<> LegendScanCubit::read(QImage picture)
{
    // A new cut makes the kept JPEG stale. Without the reset runRead() would skip encoding and
    // scan the previous picture.
    m_jpeg.reset();
    // named: g++ 12 destroys an aggregate temporary passed to a coroutine twice
    const LegendPicture shown{std::make_shared<const QImage>(std::move(picture))};
    co_await runRead(shown);
}

QCoro::Task<> LegendScanCubit::retry()
{
    const auto *failed = std::get_if<LegendScanFailed>(&state());
    if (!failed || isClosed())
        co_return;
    // Copied out first, because runRead() replaces the state that failed points into. m_jpeg is
    // kept, so a retry after a failed scan call sends the same bytes without encoding again.
    const LegendPicture shown = failed->image;
    co_await runRead(shown);
}

void LegendScanCubit::retake()
{
    show(LegendScanTips{});
}

void LegendScanCubit::cropAgain()
{
    if (m_file)
        show(LegendScanCropping{*m_file});
}

// Runs one read to its end: encode if no JPEG is kept, scan, build the review, report, then show
// the outcome. Errors from the encoder and LegendScanException from the scan are first gathered in
// failure, so that one check of counts() decides whether answer or failure is still wanted.
QCoro::Task<> LegendScanCubit::runRead(LegendPicture picture)
{
    const OwnerGuard alive(lifeToken());
    const int number = ++m_readCounter;
    const auto started = m_services.clock->elapsed();
    show(LegendScanReading{picture});
    m_services.analytics->legendScanStarted(wireText(m_source), entryText(m_entry));
    // alive is tested first: once the cubit is destroyed, isClosed() and m_readCounter must not be
    // touched. Each resume below has to pass this check before it uses a member.
    const auto counts = [&] { return alive && !isClosed() && m_readCounter == number; };

    std::optional<LegendScanFailure> failure;
    LegendScanAnswer answer;
    if (!m_jpeg) {
        try {
            const QImage copy = *picture.image;
            QByteArray jpeg = co_await m_services.encode(copy);
            if (!counts())
                co_return;
            m_jpeg = std::move(jpeg);
        } catch (const std::exception &error) {
            if (!counts())
                co_return;
            // m_jpeg stays empty here, so the scan below is skipped and a later read has to encode
            // again.
            logger().warning(u"Legend picture could not be encoded: "_s + describeException(error));
            failure = LegendScanFailure::BadImage;
        }
    }
    if (!failure) {
        try {
            const QByteArray jpeg = *m_jpeg;
            const QString kit = kitId();
            answer = co_await m_services.api->scan(jpeg, kit, m_source);
        } catch (const LegendScanException &error) {
            failure = error.failure();
        }
    }
    // Applies to failures too: a read that was overtaken sends no failure event and leaves the
    // newer state in place.
    if (!counts())
        co_return;
    if (failure) {
        fail(problemOf(*failure), picture);
        co_return;
    }

    // Stored before the status is looked at. A review is shown only after this assignment, so
    // leave() and add() report under the id of the answer being reviewed.
    m_scanId = answer.scanId;
    if (m_services.scanned)
        m_services.scanned();
    QList<LegendRow> rows = answer.rows;
    // Without a symbol store nothing could be saved, so the symbols are removed before the review
    // is built.
    if (!m_services.symbols) {
        for (LegendRow &row : rows)
            row.symbol.reset();
    }
    QSet<QString> kitColors;
    for (const BagsRequiredRecord &record : m_services.colors->project().bagsRequired())
        kitColors.insert(record.colorId());
    const auto lists = std::make_shared<const LegendColorLists>(
        m_services.colorCodes->colorCatalogues(), m_services.customColors->customColors());
    const LegendReviewPtr review = LegendReview::of(rows, kitColors, lists);
    int toCheck = 0;
    int unknown = 0;
    for (const LegendReviewRow &row : review->rows()) {
        if (!row.toCheck)
            continue;
        // Splits the rows still to check into two separate counts. With three such rows, one of
        // them marked Unknown, unknown is 1 and toCheck is 2; a row without a mark goes to
        // toCheck.
        if (row.row.mark == LegendRowMark::Unknown)
            ++unknown;
        else
            ++toCheck;
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_services.clock->elapsed() - started)
            .count();
    // Sent for each answer that counts, before its status is judged, so a TooSmall answer produces
    // this event and then the failure event from fail().
    m_services.analytics->legendScanResult(wireText(answer.status),
                                           review->rows().size(),
                                           review->ready().size(),
                                           toCheck,
                                           unknown,
                                           review->inKitCount(),
                                           ms);
    if (answer.status == LegendScanStatus::TooSmall) {
        fail(LegendScanProblem::TooSmall, picture);
    } else if (answer.status == LegendScanStatus::NothingFound || rows.isEmpty()) {
        fail(LegendScanProblem::NothingFound, picture);
    } else {
        show(LegendScanChecking{picture, review, false});
    }
}

void LegendScanCubit::fail(LegendScanProblem problem, const LegendPicture &picture)
{
    m_services.analytics->legendScanFailed(wireText(problem));
    show(LegendScanFailed{picture, problem});
}

// Common path of the review edits. It does nothing outside the check step or while an add is
// running, so the review being added cannot be edited underneath add(). An edit that returns the
// same review pointer emits no state.
void LegendScanCubit::editReview(const std::function<LegendReviewPtr(const LegendReview &)> &edit)
{
    const auto *checking = std::get_if<LegendScanChecking>(&state());
    if (!checking || checking->adding)
        return;
    LegendReviewPtr next = edit(*checking->review);
    if (next == checking->review)
        return;
    // an edit is no new step: the counter stays
    emit(LegendScanChecking{checking->image, std::move(next), false});
}

void LegendScanCubit::reopen(int index)
{
    editReview([index](const LegendReview &review) { return review.reopened(index); });
}

void LegendScanCubit::settle(int index, QString code)
{
    editReview([index, &code](const LegendReview &review) { return review.settled(index, code); });
    reportFix(index);
}

void LegendScanCubit::settleWithNewColor(int index, LegendNewColor color)
{
    editReview([index, &color](const LegendReview &review) {
        return review.settledWithNewColor(index, color);
    });
    reportFix(index);
}

void LegendScanCubit::toggle(int index)
{
    editReview([index](const LegendReview &review) { return review.toggled(index); });
}

void LegendScanCubit::setSymbol(int index, QString character)
{
    editReview([index, &character](const LegendReview &review) {
        return review.withSymbol(index, character);
    });
}

void LegendScanCubit::reportFix(int index)
{
    const auto *checking = std::get_if<LegendScanChecking>(&state());
    if (!checking)
        return;
    // Matches the row's own index field, not its position in the list, and reports only a row that
    // has a fix.
    for (const LegendReviewRow &row : checking->review->rows()) {
        if (row.index != index || !row.fix)
            continue;
        m_services.analytics->legendScanRowFixed(
            row.row.mark ? std::optional(wireText(*row.row.mark)) : std::optional(u"none"_s),
            wireText(outcomeHow(*row.fix)));
        return;
    }
}

QCoro::Task<std::optional<LegendColorsAdded>> LegendScanCubit::add()
{
    const auto *checking = std::get_if<LegendScanChecking>(&state());
    if (!checking || checking->adding || isClosed())
        co_return std::nullopt;
    const OwnerGuard alive(lifeToken());
    // A full copy, because the emit below replaces the state that checking points into. It also
    // keeps the review alive across the awaits and lets a failed add show the same review again.
    const LegendScanChecking before = *checking;
    m_addFailed = false;
    emit(LegendScanChecking{before.image, before.review, true});

    const LegendReview &review = *before.review;
    QStringList ids;
    KitSymbols symbols;
    for (const LegendReviewRow &row : review.toAdd()) {
        QString colorId;
        if (row.color) {
            colorId = row.color->colorId;
        } else {
            // an add that failed made its custom colours already: a second try reuses them
            const QString key = row.newColor->code.trimmed().toUpper();
            // The key ignores case and outer spaces: " ab1 " and "AB1" both become "AB1", so two
            // rows with that code share one custom colour, with the name and colour of the first.
            if (!m_madeColors.contains(key)) {
                m_madeColors.insert(key,
                                    m_services.customColors
                                        ->addNewCustomColor(row.newColor->color,
                                                            row.newColor->code.trimmed(),
                                                            row.newColor->name)
                                        .colorId);
            }
            colorId = m_madeColors.value(key);
        }
        ids.append(colorId);
        if (auto symbol = row.symbol())
            symbols.insert(colorId, *symbol);
    }
    // Colours already in the kit are not added again but still receive their legend symbol. A
    // symbol collected above for the same colour id wins.
    for (const LegendReviewRow &row : review.rows()) {
        if (row.inKit && row.color && !symbols.contains(row.color->colorId)) {
            if (auto symbol = row.symbol())
                symbols.insert(row.color->colorId, *symbol);
        }
    }

    std::optional<ColoursAdded> added;
    try {
        added = co_await m_services.colors->addColors(ids);
    } catch (const std::exception &error) {
        // the custom colours made above stay; the user may press Add again
        const QString text = describeException(error);
        logger().error(u"Legend scan colours could not be added: "_s + text);
        if (const auto reporter = crashReporter())
            reporter->recordError(text, QString(), u"legend scan add"_s);
        if (alive && !isClosed()) {
            m_addFailed = true;
            emit(LegendScanChecking{before.image, before.review, false});
        }
        co_return std::nullopt;
    }
    if (!alive || isClosed())
        co_return std::nullopt;
    // No result without an exception is not a failure: the review becomes editable again and
    // addFailed() stays false.
    if (!added) {
        emit(LegendScanChecking{before.image, before.review, false});
        co_return std::nullopt;
    }
    const int saved = co_await saveSymbols(std::move(symbols));
    // Only life is checked here, not closing: the colours are already in the kit, so a cubit
    // closed meanwhile still reports the add.
    if (!alive)
        co_return std::nullopt;
    m_finished = true;
    if (m_scanId) {
        fireAndForget(
            m_services.api->reportOutcome(*m_scanId, LegendOutcomeResult::Added, review.outcome()),
            u"legend scan outcome"_s);
    }
    m_services.analytics->legendScanApplied(
        added->count, review.fixedCount(), review.openCount(), review.untickedCount());
    // Copied into locals so that the undo function holds no pointer to the cubit and can run after
    // it is gone.
    AnalyticsManager *analytics = m_services.analytics;
    ColourUndo undo = added->undo;
    co_return LegendColorsAdded{
        added->count, saved, [undo, analytics] { return undoAdded(undo, analytics); }};
}

// Returns how many symbols that are not blank were stored; three symbols with one blank give 2. A
// failed write is logged and gives 0, so the colours already added still count as a success.
QCoro::Task<int> LegendScanCubit::saveSymbols(KitSymbols symbols)
{
    const QString kit = kitId();
    if (!m_services.symbols || kit.isEmpty() || symbols.isEmpty())
        co_return 0;
    try {
        co_await m_services.symbols->put(kit, symbols);
    } catch (const std::exception &error) {
        logger().warning(
            u"The symbols of kit %1 were not saved: %2"_s.arg(kit, describeException(error)));
        co_return 0;
    }
    int shown = 0;
    for (const KitSymbol &symbol : symbols) {
        if (!symbol.isBlank())
            ++shown;
    }
    co_return shown;
}

// The first call reports the step the user left from, and later calls or a call after a completed
// add do nothing. The scan's outcome is sent only from the check step, where a review exists.
void LegendScanCubit::leave()
{
    if (m_finished)
        return;
    m_finished = true;
    m_services.analytics->legendScanClosed(stepOf(state()));
    if (const auto *checking = std::get_if<LegendScanChecking>(&state()); checking && m_scanId) {
        fireAndForget(m_services.api->reportOutcome(
                          *m_scanId, LegendOutcomeResult::Closed, checking->review->outcome()),
                      u"legend scan outcome"_s);
    }
}

void LegendScanCubit::close()
{
    if (isClosed())
        return;
    // Makes a read still running count for nothing, as show() does for a change of step.
    ++m_readCounter;
    StateHolder::close();
}

QString LegendScanCubit::kitId() const
{
    return m_services.colors->project().documentID().value_or(QString());
}

} // namespace dazz
