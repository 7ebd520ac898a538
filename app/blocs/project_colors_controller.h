#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include "models/color_code_item.h"
#include "models/project.h"
#include "repos/drills_stock_repository.h"
#include "repos/projects_repository.h"
#include "utils/subject.h"
#include "utils/subscription.h"

namespace dazz {

class AnalyticsManager;
class Clock;
class ColorCodesService;
class CustomColorsRepository;
class DazzSharedPreferences;

// Spare bags of one colour kept under another drill type.
struct SparesOfType
{
    DrillType drillType = DrillType::Round;
    double bags = 0;

    friend bool operator==(const SparesOfType &, const SparesOfType &) = default;
};

// The order the other kits of a colour are listed in.
enum class OtherKitsGroup
{
    Finished,
    Abandoned,
    NotStarted,
    InProgress,
};

// Another kit of the same drill type that uses a colour.
struct OtherKit
{
    Project project;
    OtherKitsGroup group = OtherKitsGroup::InProgress;
    double leftoverBags = 0; // that kit's recorded leftovers of the colour

    friend bool operator==(const OtherKit &, const OtherKit &) = default;
};

// One entry of a kit's bags-required list, joined with its catalogue, stock and issue.
struct ProjectColor
{
    ColorCodeItem item;
    QString catalogueName;      // "Custom Color" for the user's own colours
    double bagsInStock = 0;     // in the kit's drill type
    QList<SparesOfType> spares; // the other drill types holding bags, in drill-type order
    double bagsRequired = 0;
    std::optional<ColourIssue> issue; // the open one
    QList<OtherKit> otherKits;

    // Where missing spares might sit: the other type with the most bags, when the stock of
    // the kit's type does not meet the need.
    std::optional<SparesOfType> sparesHint() const;
    // The stock covers the open issue's bags short (1 bag when none is set).
    bool sparesCoverIssue() const;
    // What a take from spares takes: the need, at most the stock; 0 without an issue.
    double bagsToTake() const;
    // The code, or the id when the colour has none.
    QString displayCode() const;

    friend bool operator==(const ProjectColor &, const ProjectColor &) = default;
};

struct ProjectColorsSection
{
    QString title;
    QList<ProjectColor> colors;

    friend bool operator==(const ProjectColorsSection &, const ProjectColorsSection &) = default;
};

// Colours of a kit whose spares sit under one other drill type.
struct SparesReview
{
    DrillType drillType = DrillType::Round;
    QList<ProjectColor> colors;

    // The bags of the review's type in that colour's spares; 0 without any.
    double bagsOf(const ProjectColor &color) const;

    friend bool operator==(const SparesReview &, const SparesReview &) = default;
};

// One kit's colours as every kit colour screen shows them. Immutable value.
struct ProjectColorsState
{
    Project project;
    QList<ProjectColor> flagged;          // open issue, oldest flag first
    QList<ProjectColorsSection> sections; // without the flagged ones
    QList<ProjectColorsSection> allSections;
    std::optional<SparesReview> review;

    // Flagged first, then the sections in order.
    QList<ProjectColor> colors() const;
    qsizetype colorCount() const;
    std::optional<ProjectColor> colorById(const QString &colorId) const;

    friend bool operator==(const ProjectColorsState &, const ProjectColorsState &) = default;
};

// An undo of an operation: runs the reverse writes; throws what the repositories throw.
using ColourUndo = std::function<QCoro::Task<>()>;

struct ColoursAdded
{
    int count = 0;
    ColourUndo undo;
};

struct ColourRemoved
{
    ColourUndo undo;
};

struct LeftoversAdded
{
    int colours = 0;
    double bags = 0; // rounded total
    ColourUndo undo;
};

struct SparesMoved
{
    double bags = 0; // rounded total
    ColourUndo undo;
};

// The stock of the kit's drill type before and after a change.
struct SparesChange
{
    double before = 0;
    double after = 0;
    ColourUndo undo;
};

struct SparesTaken
{
    double before = 0;
    double after = 0;
    bool covered = false; // the take met the need and resolved the issue
    ColourUndo undo;

    double bags() const;
};

// The "spares_review_kept" memory; null preferences keep nothing.
class SparesReviewMemory
{
public:
    explicit SparesReviewMemory(DazzSharedPreferences *preferences);
    bool isKept(const QString &projectId, DrillType drillType) const;
    void keep(const QString &projectId, DrillType drillType) const;

private:
    DazzSharedPreferences *m_preferences;
};

// Everything the controller reads and writes; all of it outlives the controller and every
// undo it hands out.
struct ProjectColorsServices
{
    CustomColorsRepository *customColors = nullptr;
    DrillsStockRepository *stock = nullptr;
    ProjectsRepository *projects = nullptr;
    const ColorCodesService *colorCodes = nullptr;
    AnalyticsManager *analytics = nullptr;
    Clock *clock = nullptr;
    DazzSharedPreferences *preferences = nullptr; // null: reviews are never kept
};

// The live view of one stored kit's colours, joined with the catalogues, the custom colours
// and the stock, and the operations that change them. Made by a screen with make(), followed
// with watchAll() and ended with dispose(); shared with the dialogs the screen opens, and kept
// alive by running operations and by undo actions, which still write after dispose() (then
// nothing is published). UI thread only. Operations throw what the repositories throw; a kit
// that is gone makes them return none.
class ProjectColorsController final : public std::enable_shared_from_this<ProjectColorsController>
{
    struct Token
    {};

public:
    static std::shared_ptr<ProjectColorsController> make(ProjectColorsServices services,
                                                         Project project);
    ProjectColorsController(Token, ProjectColorsServices services, Project project);
    ProjectColorsController(const ProjectColorsController &) = delete;
    ProjectColorsController &operator=(const ProjectColorsController &) = delete;
    ~ProjectColorsController();

    // Follows the kit, the stock and the custom colours.
    void watchAll();
    void dispose();

    bool isDisposed() const { return m_stream.isClosed(); }

    BehaviorSubject<ProjectColorsState> &stateStream() { return m_stream; }

    const ProjectColorsState &state() const { return m_stream.value(); }

    const Project &project() const { return state().project; }

    QCoro::Task<std::optional<ColoursAdded>> addColors(QStringList colorIds);
    QCoro::Task<std::optional<ColourRemoved>> removeColor(QString colorId);
    QCoro::Task<> clearBagsRequired(QString colorId);
    // Bags per colour id in the map's order; `origin` names the entry point for analytics.
    QCoro::Task<std::optional<LeftoversAdded>>
    addLeftovers(QList<std::pair<QString, double>> bagsById, QString origin);
    QCoro::Task<std::optional<SparesMoved>> moveSparesOfColors(QSet<QString> colorIds,
                                                               DrillType from);
    QCoro::Task<std::optional<SparesChange>> moveSpares(QString colorId, DrillType from);
    QCoro::Task<std::optional<SparesChange>> changeSpares(QString colorId, double delta);
    QCoro::Task<std::optional<SparesChange>> setSpares(QString colorId, double bags);
    QCoro::Task<std::optional<SparesTaken>> takeFromSpares(QString colorId);
    QCoro::Task<> toggleIssue(QString colorId, ColourIssueType type);
    QCoro::Task<> changeBagsShort(QString colorId, double delta);
    QCoro::Task<> markResolved(QString colorId);
    void reportFlagging(const QString &colorId, const std::optional<ColourIssue> &issueAtOpen);
    void keepReviewedSpares();

    // A typed amount of bags: trimmed, "," or "." as the mark, finite and not negative,
    // rounded to one decimal; none otherwise.
    static std::optional<double> parseTypedBags(const QString &text);

private:
    void refresh(const Project &project);
    Project latestProject() const;
    double bagsInStock(const QString &colorId, DrillType type) const;

    const QString &kitId() const { return m_kitId; }

    LocalDateTime now() const;
    std::optional<SparesChange>
    sparesChange(const QString &colorId, DrillType type, const QList<StockTotal> &previous);
    std::optional<SparesChange>
    sparesEdited(const QString &colorId, DrillType type, const QList<StockTotal> &previous);
    QCoro::Task<> changeIssues(ProjectsRepository::ColourIssuesChange change);
    QCoro::Task<> changeLeftovers(ProjectsRepository::LeftoversChange change);
    // Awaits the kit step after a stock step; a failure puts the stock totals back, then
    // rethrows.
    QCoro::Task<> kitStepOrRestore(QCoro::Task<> kitStep, QList<StockTotal> restore);
    QCoro::Task<> restoreThenRethrow(QList<StockTotal> restore, std::exception_ptr failure);
    QCoro::Task<> undoAdd(QSet<QString> colorIds);
    // Drops the ids' records and issues; false when the kit is gone.
    QCoro::Task<bool> takeOff(QSet<QString> colorIds);
    QCoro::Task<> undoLeftovers(QList<std::pair<QString, double>> kept,
                                DrillType type,
                                std::optional<ProjectLeftovers> previous);
    QCoro::Task<> undoTake(QList<StockTotal> previous, ColourIssue before);
    QCoro::Task<> undoRemove(BagsRequiredRecord record, QList<ColourIssue> issues);
    QCoro::Task<> saveKit(Project project);

    ProjectColorsServices m_services;
    QString m_kitId;
    SparesReviewMemory m_memory;
    BehaviorSubject<ProjectColorsState> m_stream;
    std::vector<Subscription> m_subscriptions;
};

// Colour ids as numbers when both are whole numbers, else in natural order ("dmc_415" before
// "dmc_3799").
bool colorIdLess(const QString &a, const QString &b);
void sortBagsRequired(QList<BagsRequiredRecord> &records);

} // namespace dazz
