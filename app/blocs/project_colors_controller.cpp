/*
 * Changes one kit's colour list, spare bags and colour issues, and keeps a state for the screens
 * in step with the repositories. watchAll() feeds repository events into refresh(). An operation
 * reads the kit, writes through the repositories and returns none when nothing was changed, or
 * else a result that often carries an undo. Operations that touch both stock and kit write the
 * stock first and run the kit write through kitStepOrRestore(), so a failed kit write puts the old
 * totals back. Stock writes return the totals they replaced, and those lists drive both the undo
 * actions and this rollback.
 */
#include "blocs/project_colors_controller.h"

#include <algorithm>
#include <cmath>

#include "models/labels/formatting_helpers.h"
#include "models/rounding.h"
#include "repos/custom_colors_repository.h"
#include "services/analytics_manager.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/natural_order.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// None for an id with a prefix, a minus sign or a value too large for 64 bits, so such ids fall
// through to natural order in colorIdLess().
std::optional<qulonglong> wholeNumber(const QString &id)
{
    bool ok = false;
    const qulonglong value = id.toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// One matching record is enough. addColors() uses it to confirm a write and removeColor() to
// confirm that the colour has gone.
bool holdsAny(const Project &kit, const QSet<QString> &ids)
{
    return std::any_of(kit.bagsRequired().begin(),
                       kit.bagsRequired().end(),
                       [&ids](const BagsRequiredRecord &r) { return ids.contains(r.colorId()); });
}

// The flag time serves as the identity of an issue, because a colour can be flagged again after an
// earlier issue was resolved or removed. The UTC offset has to match as well as the time.
bool sameFlag(const LocalDateTime &a, const LocalDateTime &b)
{
    return a == b && a.utcOffset() == b.utcOffset();
}

// Undo actions are plain lambdas that start these: a lambda that is itself a coroutine would
// lose its captures when the snack bar holding it goes while the coroutine waits.
QCoro::Task<> restoreStock(DrillsStockRepository *stock, QList<StockTotal> totals)
{
    co_await stock->restoreBags(std::move(totals));
}

// Captures the stock repository but not the controller, so holding this undo does not keep the
// controller alive. The totals are copied for each run.
ColourUndo restoreStockUndo(DrillsStockRepository *stock, QList<StockTotal> totals)
{
    return [stock, totals] { return restoreStock(stock, totals); };
}

} // namespace

// Two whole numbers compare by value, so "9" comes before "10". If just one of the two is a whole
// number, both go through natural order.
bool colorIdLess(const QString &a, const QString &b)
{
    const auto x = wholeNumber(a);
    const auto y = wholeNumber(b);
    if (x && y)
        return *x < *y;
    // catalogue ids carry a prefix ("dmc_415"), so the number inside decides
    return naturalLess(a, b);
}

// The sort is stable, so ids that compare equal, such as "7" and "007", keep the order they had.
void sortBagsRequired(QList<BagsRequiredRecord> &records)
{
    std::stable_sort(records.begin(),
                     records.end(),
                     [](const BagsRequiredRecord &a, const BagsRequiredRecord &b) {
                         return colorIdLess(a.colorId(), b.colorId());
                     });
}

// Taking 1.5 bags from 3.5 leaves 2, and this gives back 1.5. The difference is rounded again
// because subtracting two decimal fractions can leave a tiny binary remainder.
double SparesTaken::bags() const
{
    return truncatedDouble(before - after);
}

// The member coroutines call shared_from_this(), which works only on an object owned by a
// shared_ptr. make_shared needs a public constructor, so the private Token parameter is what
// steers creation through here.
std::shared_ptr<ProjectColorsController>
ProjectColorsController::make(ProjectColorsServices services, Project project)
{
    return std::make_shared<ProjectColorsController>(Token{}, services, std::move(project));
}

ProjectColorsController::ProjectColorsController(Token,
                                                 ProjectColorsServices services,
                                                 Project project)
    : m_services(services)
    , m_kitId(project.documentID().value_or(QString()))
    , m_memory(services.preferences)
{
    // The preferences are left out of this check because null is allowed there.
    Q_ASSERT(m_services.customColors && m_services.stock && m_services.projects
             && m_services.colorCodes && m_services.analytics && m_services.clock);
    // shared_from_this() does not work during construction, so nothing reached from this call may
    // use it.
    refresh(project);
}

// After a screen has called dispose() this runs it a second time, with no subscriptions left to
// cancel.
ProjectColorsController::~ProjectColorsController()
{
    dispose();
}

// A repeated call, or one after dispose(), does nothing. The callbacks hold a plain this, not a
// shared pointer: a shared one would keep the controller alive through its own subscriptions. They
// must therefore be cancelled before the object goes.
void ProjectColorsController::watchAll()
{
    if (isDisposed() || !m_subscriptions.empty())
        return;
    // a deleted kit gives nothing: the last state stays
    m_subscriptions.push_back(
        m_services.projects->listenToProject(m_kitId, [this](const std::optional<Project> &kit) {
            if (kit)
                refresh(*kit);
        }));
    // Stock and custom colour events carry no kit, so the state is rebuilt around the project it
    // already holds.
    m_subscriptions.push_back(m_services.stock->stockRecordsStream().listen(
        [this](const StockRecords &) { refresh(project()); }));
    m_subscriptions.push_back(m_services.customColors->customColorsStream().listen(
        [this](const CustomColors &) { refresh(project()); }));
}

// Subscriptions are cancelled before the stream closes, so no repository event arrives in between.
// Running operations are not stopped; they finish their writes.
void ProjectColorsController::dispose()
{
    for (Subscription &subscription : m_subscriptions)
        subscription.cancel();
    m_subscriptions.clear();
    m_stream.close();
}

// Operations start from the stored kit because the published state may lag behind it. When the kit
// is gone this falls back to the last published project, so a result here does not prove that the
// kit still exists. addColors() and removeColor() ask the repository directly for that.
Project ProjectColorsController::latestProject() const
{
    return m_services.projects->projectByDocumentId(m_kitId).value_or(project());
}

// A colour without a stock record counts as 0 bags.
double ProjectColorsController::bagsInStock(const QString &colorId, DrillType type) const
{
    const auto record = m_services.stock->getStockRecordOrNull(colorId);
    return record ? record->bagsLeft(type) : 0;
}

// The time is rebuilt from whole milliseconds, dropping anything finer. toggleIssue() stamps new
// issues with it, and sameFlag() later compares such stamps for equality.
LocalDateTime ProjectColorsController::now() const
{
    return LocalDateTime::fromMillisecondsSinceEpoch(
        LocalDateTime::now(*m_services.clock).millisecondsSinceEpoch());
}

// Call this only after the stock write: `after` is read from the stock as it is now, while
// `previous` holds the totals from before. With 3 bags and a change of -1, previous has 3 and the
// stock has 2, giving before 3 and after 2. An empty `previous` means that nothing changed. The
// undo restores the whole list, including the other drill type of a move.
std::optional<SparesChange> ProjectColorsController::sparesChange(const QString &colorId,
                                                                  DrillType type,
                                                                  const QList<StockTotal> &previous)
{
    if (previous.isEmpty())
        return std::nullopt;
    const double after = bagsInStock(colorId, type);
    // Stays equal to `after` when the list has no entry for this colour and type.
    double before = after;
    for (const StockTotal &total : previous) {
        if (total.colorId == colorId && total.drillType == type)
            before = total.total;
    }
    return SparesChange{before, after, restoreStockUndo(m_services.stock, previous)};
}

// Adds the edit event to sparesChange(), and only when something changed. moveSpares() skips this
// step because it reports its own event.
std::optional<SparesChange> ProjectColorsController::sparesEdited(const QString &colorId,
                                                                  DrillType type,
                                                                  const QList<StockTotal> &previous)
{
    auto change = sparesChange(colorId, type, previous);
    if (change)
        m_services.analytics->stockDrillsEdited(u"project_colours"_s);
    return change;
}

QCoro::Task<> ProjectColorsController::saveKit(Project project)
{
    // The coroutine frame owns this pointer, so the controller survives the wait even if the
    // screen and its dialogs let go of it. The other member coroutines do the same.
    const auto keep = shared_from_this();
    co_await m_services.projects->modifyProjectData(std::move(project));
}

// The change is a function that the repository applies to the stored issues, so callers work on
// the list it passes in and not on a copy read earlier. A failed write throws past the refresh.
QCoro::Task<> ProjectColorsController::changeIssues(ProjectsRepository::ColourIssuesChange change)
{
    const auto keep = shared_from_this();
    co_await m_services.projects->changeProjectColourIssues(m_kitId, std::move(change));
    refresh(latestProject());
}

QCoro::Task<> ProjectColorsController::changeLeftovers(ProjectsRepository::LeftoversChange change)
{
    const auto keep = shared_from_this();
    co_await m_services.projects->changeProjectLeftovers(m_kitId, std::move(change));
    refresh(latestProject());
}

// Always ends by throwing the kit write's failure. An Error from the restore is only logged, so
// that it does not hide the failure the caller has to see.
QCoro::Task<> ProjectColorsController::restoreThenRethrow(QList<StockTotal> restore,
                                                          std::exception_ptr failure)
{
    const auto keep = shared_from_this();
    try {
        co_await m_services.stock->restoreBags(restore);
    } catch (const Error &e) {
        logger().error(
            u"stock not restored after a failed kit write: kit=%1: %2"_s.arg(m_kitId, e.message()));
    }
    std::rethrow_exception(failure);
}

// Stock is written first; when the kit write after it fails, the stock would hold bags the
// kit has no record of (and a retry would book them twice), so the totals go back.
QCoro::Task<> ProjectColorsController::kitStepOrRestore(QCoro::Task<> kitStep,
                                                        QList<StockTotal> restore)
{
    // A QCoro task starts running as soon as it is created, so callers must await the stock write
    // before they build the kit step they pass in. Example: 2 bags plus 3 makes 5; if the kit
    // write then fails, the total is set back to 2.
    const auto keep = shared_from_this();
    // C++ does not allow co_await inside a catch block, so the exception is carried out of it and
    // handled below.
    std::exception_ptr failure;
    try {
        co_await std::move(kitStep);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await restoreThenRethrow(std::move(restore), failure);
}

// Issues raised on these colours since they were added go too, because takeOff() drops records and
// issues together. A kit deleted meanwhile ends the undo quietly.
QCoro::Task<> ProjectColorsController::undoAdd(QSet<QString> colorIds)
{
    const auto keep = shared_from_this();
    co_await takeOff(std::move(colorIds));
}

QCoro::Task<bool> ProjectColorsController::takeOff(QSet<QString> colorIds)
{
    const auto keep = shared_from_this();
    const Project kit = latestProject();
    QList<BagsRequiredRecord> records;
    for (const BagsRequiredRecord &record : kit.bagsRequired()) {
        if (!colorIds.contains(record.colorId()))
            records.append(record);
    }
    QList<ColourIssue> issues;
    for (const ColourIssue &issue : kit.colourIssues()) {
        if (!colorIds.contains(issue.colorId()))
            issues.append(issue);
    }
    try {
        // Records and issues go into one write, so no issue is left behind for a colour the kit no
        // longer has.
        const Project changed = kit.copyWith({.bagsRequired = records, .colourIssues = issues});
        co_await saveKit(changed);
    } catch (const ProjectNotFoundError &) {
        co_return false; // deleted meanwhile: nothing to take off
    }
    refresh(latestProject());
    co_return true;
}

QCoro::Task<std::optional<ColoursAdded>> ProjectColorsController::addColors(QStringList colorIds)
{
    const auto keep = shared_from_this();
    const Project kit = latestProject();
    QSet<QString> present;
    for (const BagsRequiredRecord &record : kit.bagsRequired())
        present.insert(record.colorId());
    // Skips colours the kit already has and repeats in the request: with 310 in the kit, a request
    // for 310, 415, 415 adds just 415.
    QStringList added;
    for (const QString &id : colorIds) {
        if (!present.contains(id) && !added.contains(id))
            added.append(id);
    }
    if (added.isEmpty())
        co_return std::nullopt;
    QList<BagsRequiredRecord> records = kit.bagsRequired();
    // New colours start at 0 required bags in the kit's own drill type.
    for (const QString &id : added)
        records.append(BagsRequiredRecord(kit.drillType(), id, 0));
    sortBagsRequired(records);
    try {
        const Project changed = kit.copyWith({.bagsRequired = records});
        co_await saveKit(changed);
    } catch (const ProjectNotFoundError &) {
        co_return std::nullopt;
    }
    const QSet<QString> ids(added.begin(), added.end());
    // Read again, since the kit may have been deleted or changed during the wait. Without this
    // check the caller could offer an undo for an addition that is not there.
    const auto stored = m_services.projects->projectByDocumentId(m_kitId);
    if (!stored || !holdsAny(*stored, ids))
        co_return std::nullopt;
    refresh(*stored);
    // The undo holds the controller itself, which therefore lives at least as long as the undo
    // does.
    ColourUndo undo = [keep, ids] { return keep->undoAdd(ids); };
    co_return ColoursAdded{static_cast<int>(added.size()), std::move(undo)};
}

QCoro::Task<std::optional<ColourRemoved>> ProjectColorsController::removeColor(QString colorId)
{
    const auto keep = shared_from_this();
    const Project kit = latestProject();
    const auto record = std::find_if(kit.bagsRequired().begin(),
                                     kit.bagsRequired().end(),
                                     [&colorId](const auto &r) { return r.colorId() == colorId; });
    if (record == kit.bagsRequired().end())
        co_return std::nullopt;
    // Copied from the kit as it was before the write, because the undo needs the record with its
    // bag count.
    const BagsRequiredRecord removed = *record;
    const QSet<QString> ids{colorId};
    const bool tookOff = co_await takeOff(ids);
    if (!tookOff)
        co_return std::nullopt;
    const auto stored = m_services.projects->projectByDocumentId(m_kitId);
    // A colour that is still stored counts as not removed: no event and no undo.
    if (!stored || holdsAny(*stored, ids))
        co_return std::nullopt;
    QList<ColourIssue> issues;
    bool flagged = false;
    // Collects the open and the resolved issues so that the undo brings back both; only an open
    // one sets the flag for analytics.
    for (const ColourIssue &issue : kit.colourIssues()) {
        if (issue.colorId() == colorId) {
            issues.append(issue);
            flagged = flagged || issue.isOpen();
        }
    }
    m_services.analytics->colourRemoved(flagged);
    ColourUndo undo = [keep, removed, issues] { return keep->undoRemove(removed, issues); };
    co_return ColourRemoved{std::move(undo)};
}

// Does nothing when the colour is back in the kit already, which would otherwise give it two
// records. The lists are built on the kit as stored now, so other changes made since the removal
// stay.
QCoro::Task<> ProjectColorsController::undoRemove(BagsRequiredRecord record,
                                                  QList<ColourIssue> issues)
{
    const auto keep = shared_from_this();
    const Project kit = latestProject();
    const QSet<QString> ids{record.colorId()};
    if (holdsAny(kit, ids))
        co_return;
    QList<BagsRequiredRecord> records = kit.bagsRequired();
    records.append(record);
    sortBagsRequired(records);
    QList<ColourIssue> allIssues = kit.colourIssues();
    allIssues.append(issues);
    const Project changed = kit.copyWith({.bagsRequired = records, .colourIssues = allIssues});
    co_await saveKit(changed);
    refresh(latestProject());
}

// The record stays with 0 bags, so the colour remains in the kit. Nothing is written when the need
// is 0 already or the colour is not there.
QCoro::Task<> ProjectColorsController::clearBagsRequired(QString colorId)
{
    const auto keep = shared_from_this();
    const Project kit = project();
    const bool any = std::any_of(
        kit.bagsRequired().begin(), kit.bagsRequired().end(), [&colorId](const auto &r) {
            return r.colorId() == colorId && r.bagsRequired() != 0;
        });
    if (!any)
        co_return;
    QList<BagsRequiredRecord> records;
    for (const BagsRequiredRecord &record : kit.bagsRequired()) {
        records.append(record.colorId() == colorId
                           ? BagsRequiredRecord(record.drillType(), colorId, 0)
                           : record);
    }
    const Project changed = kit.copyWith({.bagsRequired = records});
    co_await saveKit(changed);
}

QCoro::Task<std::optional<LeftoversAdded>>
ProjectColorsController::addLeftovers(QList<std::pair<QString, double>> bagsById, QString origin)
{
    const auto keep = shared_from_this();
    const DrillType type = project().drillType();
    QList<std::pair<QString, double>> kept;
    for (const auto &[id, bags] : bagsById) {
        // The test is on the rounded amount: 0.04 becomes 0 and is dropped. NaN and infinity are
        // dropped before they can reach the stock.
        if (std::isfinite(bags) && truncatedDouble(bags) > 0)
            kept.append({id, truncatedDouble(bags)});
    }
    if (kept.isEmpty())
        co_return std::nullopt;
    QList<StockChange> changes;
    for (const auto &[id, bags] : kept)
        changes.append(StockChange{id, type, bags});
    const QList<StockTotal> previous = co_await m_services.stock->changeBags(changes);
    // The stock took nothing, so the kit must not record any leftovers either.
    if (previous.isEmpty())
        co_return std::nullopt;
    const LocalDateTime addedAt = now();
    // A shared box, because the change function runs inside the repository while the undo needs
    // what it saw: the leftovers stored just before this write.
    auto remembered = std::make_shared<std::optional<ProjectLeftovers>>();
    const ProjectsRepository::LeftoversChange change =
        [kept, type, addedAt, remembered](const std::optional<ProjectLeftovers> &stored) {
            *remembered = stored;
            BagsByColour bags = stored ? stored->bags() : BagsByColour{};
            // Amounts add to what is recorded: 1.5 stored plus 2 new gives 3.5. Colours not in
            // this call keep their amounts, while the date becomes that of this call.
            for (const auto &[id, value] : kept)
                bags.set(id, truncatedDouble(bags.value(id).value_or(0) + value));
            return std::optional<ProjectLeftovers>(ProjectLeftovers(addedAt, type, bags));
        };
    co_await kitStepOrRestore(changeLeftovers(change), previous);
    double sum = 0;
    for (const auto &entry : kept)
        sum += entry.second;
    const double total = truncatedDouble(sum);
    m_services.analytics->stockDrillsEdited(u"leftovers"_s);
    m_services.analytics->leftoversAdded(kept.size(), total, origin);
    // The box is read only when the undo runs, by which time the kit write has filled it.
    ColourUndo undo = [keep, kept, type, remembered] {
        return keep->undoLeftovers(kept, type, *remembered);
    };
    co_return LeftoversAdded{static_cast<int>(kept.size()), total, std::move(undo)};
}

// The stock is reduced by the added amounts instead of being set back to old totals, so later
// stock changes survive: 3 plus 2 is 5, one used leaves 4, and the undo gives 2. The kit's
// leftovers, by contrast, are replaced as a whole by the earlier record.
QCoro::Task<> ProjectColorsController::undoLeftovers(QList<std::pair<QString, double>> kept,
                                                     DrillType type,
                                                     std::optional<ProjectLeftovers> previous)
{
    const auto keep = shared_from_this();
    QList<StockChange> changes;
    for (const auto &[id, bags] : kept)
        changes.append(StockChange{id, type, -bags});
    const QList<StockTotal> before = co_await m_services.stock->changeBags(changes);
    const ProjectsRepository::LeftoversChange change =
        [previous](const std::optional<ProjectLeftovers> &) { return previous; };
    co_await kitStepOrRestore(changeLeftovers(change), before);
    m_services.analytics->leftoversUndone();
}

QCoro::Task<std::optional<SparesMoved>>
ProjectColorsController::moveSparesOfColors(QSet<QString> colorIds, DrillType from)
{
    const auto keep = shared_from_this();
    const DrillType type = project().drillType();
    // A QSet has no fixed order, so the ids are sorted to give the repository the same sequence
    // each time.
    QStringList ids(colorIds.begin(), colorIds.end());
    std::sort(ids.begin(), ids.end());
    QList<std::pair<QString, DrillType>> sources;
    for (const QString &id : ids)
        sources.append({id, from});
    const QList<StockTotal> previous = co_await m_services.stock->moveBagsOfColors(sources, type);
    int moved = 0;
    double sum = 0;
    // Only entries of the source type count, and their old totals are what moved. Two colours with
    // 2 and 1.5 bags there give a count of 2 and 3.5 bags.
    for (const StockTotal &total : previous) {
        if (total.drillType == from) {
            ++moved;
            sum += total.total;
        }
    }
    if (moved == 0)
        co_return std::nullopt;
    const double bags = truncatedDouble(sum);
    m_services.analytics->sparesMoved(moved, bags, true);
    co_return SparesMoved{bags, restoreStockUndo(m_services.stock, previous)};
}

// The amount reported is the growth of the kit's own drill type: from 1 to 4 bags means 3 moved.
QCoro::Task<std::optional<SparesChange>> ProjectColorsController::moveSpares(QString colorId,
                                                                             DrillType from)
{
    const auto keep = shared_from_this();
    const DrillType type = project().drillType();
    const auto previous = co_await m_services.stock->moveBags(colorId, from, type);
    auto change = sparesChange(colorId, type, previous);
    if (change)
        m_services.analytics->sparesMoved(
            1, truncatedDouble(change->after - change->before), false);
    co_return change;
}

// The delta is signed and goes to the stock as given; setSpares() is the one that takes a final
// amount.
QCoro::Task<std::optional<SparesChange>> ProjectColorsController::changeSpares(QString colorId,
                                                                               double delta)
{
    const auto keep = shared_from_this();
    const DrillType type = project().drillType();
    const QList<StockChange> changes{StockChange{colorId, type, delta}};
    const auto previous = co_await m_services.stock->changeBags(changes);
    co_return sparesEdited(colorId, type, previous);
}

QCoro::Task<std::optional<SparesChange>> ProjectColorsController::setSpares(QString colorId,
                                                                            double bags)
{
    const auto keep = shared_from_this();
    // 0 is accepted and empties the spares; negative, infinite and NaN amounts change nothing.
    if (!std::isfinite(bags) || bags < 0)
        co_return std::nullopt;
    const DrillType type = project().drillType();
    // restoreBags() writes absolute totals, so it serves here for setting an amount as well as for
    // undoing one.
    const QList<StockTotal> totals{StockTotal{colorId, type, truncatedDouble(bags)}};
    const auto previous = co_await m_services.stock->restoreBags(totals);
    co_return sparesEdited(colorId, type, previous);
}

// Takes the smaller of need and stock. Short of 3 with 5 in stock: takes 3 and resolves the issue.
// Short of 3 with 2 in stock: takes 2 and leaves the issue open, short of 1.
QCoro::Task<std::optional<SparesTaken>> ProjectColorsController::takeFromSpares(QString colorId)
{
    const auto keep = shared_from_this();
    const DrillType type = project().drillType();
    const auto issue = latestProject().openIssueOf(colorId);
    if (!issue)
        co_return std::nullopt;
    // An issue without a number of missing bags counts as needing 1.
    const double need = issue->bagsShort().value_or(1);
    const double take = std::min(need, bagsInStock(colorId, type));
    // Written as a negation so that a NaN amount also stops here.
    if (!(take > 0))
        co_return std::nullopt;
    const QList<StockChange> changes{StockChange{colorId, type, -take}};
    const auto previous = co_await m_services.stock->changeBags(changes);
    auto change = sparesEdited(colorId, type, previous);
    if (!change)
        co_return std::nullopt;
    const bool covered = take >= need;
    const LocalDateTime at = now();
    // The issue as it was before the take, kept so that undoTake() can put it back whole.
    const ColourIssue before = *issue;
    const ProjectsRepository::ColourIssuesChange replace = [colorId, covered, at, before, take](
                                                               const QList<ColourIssue> &stored) {
        QList<ColourIssue> issues = stored;
        for (ColourIssue &open : issues) {
            if (open.colorId() != colorId || !open.isOpen())
                continue;
            if (covered) {
                open =
                    open.copyWith({.resolvedAt = at, .resolvedBy = ColourIssueResolution::Spares});
            } else if (before.bagsShort()) {
                // Without a recorded shortage there is nothing to reduce, so a partial take leaves
                // such an issue as it was.
                open = open.copyWith({.bagsShort = truncatedDouble(*before.bagsShort() - take)});
            }
            break;
        }
        return issues;
    };
    co_await kitStepOrRestore(changeIssues(replace), previous);
    if (covered)
        m_services.analytics->colourIssueResolved(u"spares"_s);
    ColourUndo undo = [keep, previous, before] { return keep->undoTake(previous, before); };
    co_return SparesTaken{change->before, change->after, covered, std::move(undo)};
}

// Sets the old totals back and replaces the issue by its earlier copy, which reopens it if the
// take had resolved it. `taken` holds the totals from just before this undo, in case the kit write
// fails.
QCoro::Task<> ProjectColorsController::undoTake(QList<StockTotal> previous, ColourIssue before)
{
    const auto keep = shared_from_this();
    const QList<StockTotal> taken = co_await m_services.stock->restoreBags(previous);
    const ProjectsRepository::ColourIssuesChange reopen =
        [before](const QList<ColourIssue> &stored) {
            QList<ColourIssue> issues = stored;
            for (ColourIssue &issue : issues) {
                // Matched by flag time and not by being open, since a full take has closed the
                // issue. If it has been removed meanwhile, the list stays as it is.
                if (issue.colorId() == before.colorId()
                    && sameFlag(issue.flaggedAt(), before.flaggedAt()))
                    issue = before;
            }
            return issues;
        };
    co_await kitStepOrRestore(changeIssues(reopen), taken);
}

// Choosing the type of the open issue again removes it, another type switches it, and a colour
// with no open issue gets a new one. Resolved issues are passed over and stay as history.
QCoro::Task<> ProjectColorsController::toggleIssue(QString colorId, ColourIssueType type)
{
    const auto keep = shared_from_this();
    const LocalDateTime at = now();
    const ProjectsRepository::ColourIssuesChange toggle = [colorId, type, at](
                                                              const QList<ColourIssue> &stored) {
        QList<ColourIssue> issues = stored;
        for (qsizetype i = 0; i < issues.size(); ++i) {
            const ColourIssue &open = issues[i];
            if (open.colorId() != colorId || !open.isOpen())
                continue;
            if (open.issue() == type) {
                // `open` refers into the list and is not valid after this, so the function returns
                // without touching it again.
                issues.removeAt(i);
            } else {
                // A shortage only has meaning for NotEnough. A switch to another type clears it
                // explicitly, as leaving the field out of copyWith would not ask for any change.
                const OptionalChange<double> bagsShort =
                    type == ColourIssueType::NotEnough ? OptionalChange<double>(open.bagsShort())
                                                       : OptionalChange<double>(std::nullopt);
                issues[i] = open.copyWith({.issue = type, .bagsShort = bagsShort});
            }
            return issues;
        }
        issues.append(ColourIssue(colorId, type, at));
        return issues;
    };
    co_await changeIssues(toggle);
}

// Changes only an open NotEnough issue. An unset shortage counts as 0, so +0.5 gives 0.5; a result
// of 0 or less goes back to unset, as with 1 and a delta of -1.
QCoro::Task<> ProjectColorsController::changeBagsShort(QString colorId, double delta)
{
    const auto keep = shared_from_this();
    const ProjectsRepository::ColourIssuesChange step = [colorId,
                                                         delta](const QList<ColourIssue> &stored) {
        QList<ColourIssue> issues = stored;
        for (ColourIssue &open : issues) {
            if (open.colorId() != colorId || !open.isOpen())
                continue;
            if (open.issue() == ColourIssueType::NotEnough) {
                const double short_ = truncatedDouble(open.bagsShort().value_or(0) + delta);
                open =
                    open.copyWith({.bagsShort = short_ > 0 ? OptionalChange<double>(short_)
                                                           : OptionalChange<double>(std::nullopt)});
            }
            break;
        }
        return issues;
    };
    co_await changeIssues(step);
}

QCoro::Task<> ProjectColorsController::markResolved(QString colorId)
{
    const auto keep = shared_from_this();
    const LocalDateTime at = now();
    // Shared with the change function, which alone learns whether an open issue was found in the
    // stored list. It is reset at the start of each run, so the last run decides.
    auto resolved = std::make_shared<bool>(false);
    const ProjectsRepository::ColourIssuesChange resolve = [colorId, at, resolved](
                                                               const QList<ColourIssue> &stored) {
        QList<ColourIssue> issues = stored;
        *resolved = false;
        for (ColourIssue &open : issues) {
            if (open.colorId() == colorId && open.isOpen()) {
                open =
                    open.copyWith({.resolvedAt = at, .resolvedBy = ColourIssueResolution::Manual});
                *resolved = true;
                break;
            }
        }
        return issues;
    };
    co_await changeIssues(resolve);
    // Reached only after a successful write, so a failed or empty resolve reports nothing.
    if (*resolved)
        m_services.analytics->colourIssueResolved(u"manual"_s);
}

// Compares the open issue with the one seen earlier and reports only a real difference. A new
// flag, another type, or a shortage being set or cleared counts; a shortage going from 2 to 3 does
// not. Nothing is sent when no issue is open now.
void ProjectColorsController::reportFlagging(const QString &colorId,
                                             const std::optional<ColourIssue> &issueAtOpen)
{
    const auto issue = latestProject().openIssueOf(colorId);
    if (!issue)
        return;
    const bool hasBagsShort = issue->bagsShort().has_value();
    if (issueAtOpen && sameFlag(issueAtOpen->flaggedAt(), issue->flaggedAt())
        && issueAtOpen->issue() == issue->issue()
        && issueAtOpen->bagsShort().has_value() == hasBagsShort)
        return;
    m_services.analytics->colourIssueFlagged(rawStringValue(issue->issue()), hasBagsShort);
}

// The choice is kept per kit and drill type. watchAll() does not follow the preferences, so the
// state is rebuilt here by hand.
void ProjectColorsController::keepReviewedSpares()
{
    if (isDisposed() || !state().review)
        return;
    m_memory.keep(m_kitId, state().review->drillType);
    refresh(project());
}

std::optional<double> ProjectColorsController::parseTypedBags(const QString &text)
{
    const auto value = doubleParser(text.trimmed());
    // Checked before rounding, so -0.04 is refused and does not slip through as 0.
    if (!value || !std::isfinite(*value) || *value < 0)
        return std::nullopt;
    return truncatedDouble(*value);
}

} // namespace dazz
