#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QString>

#include "services/legend_review.h"
#include "services/legend_scan_api.h"
#include "utils/state_holder.h"

namespace dazz {

class AnalyticsManager;
class Clock;
class ColorCodesService;
class CustomColorsRepository;
class KitSymbolsStore;
class ProjectColorsController;

// A decoded picture shared by the states and views that show it; equal only to itself, so
// comparing states never compares pixels.
struct LegendPicture
{
    std::shared_ptr<const QImage> image;

    friend bool operator==(const LegendPicture &a, const LegendPicture &b)
    {
        return a.image == b.image;
    }
};

enum class LegendScanProblem
{
    TooSmall,
    NothingFound,
    Offline,
    Server,
    Limit,
    BadImage,
};

QString wireText(LegendScanProblem problem);

enum class LegendFailureAction
{
    Retake,
    CropAgain,
    Retry,
    PickByHand,
};

// In the order the failure step offers them; the first is the main one.
QList<LegendFailureAction> legendFailureActions(LegendScanProblem problem);

enum class LegendScanEntry
{
    ColorsButton,
};

struct LegendScanTips
{
    friend bool operator==(const LegendScanTips &, const LegendScanTips &) = default;
};

struct LegendScanCropping
{
    QString file;
    friend bool operator==(const LegendScanCropping &, const LegendScanCropping &) = default;
};

struct LegendScanReading
{
    LegendPicture image;
    friend bool operator==(const LegendScanReading &, const LegendScanReading &) = default;
};

struct LegendScanChecking
{
    LegendPicture image;
    LegendReviewPtr review;
    bool adding = false;
    friend bool operator==(const LegendScanChecking &, const LegendScanChecking &) = default;
};

struct LegendScanFailed
{
    LegendPicture image;
    LegendScanProblem problem = LegendScanProblem::Server;
    friend bool operator==(const LegendScanFailed &, const LegendScanFailed &) = default;
};

using LegendScanState = std::variant<LegendScanTips,
                                     LegendScanCropping,
                                     LegendScanReading,
                                     LegendScanChecking,
                                     LegendScanFailed>;

// "tips", "crop", "reading", "check", "failed".
QString stepOf(const LegendScanState &state);

struct LegendColorsAdded
{
    int colors = 0;
    int symbols = 0;
    std::function<QCoro::Task<>()> undo;
};

// Everything a scan reads and writes; all of it outlives the cubit.
struct LegendScanServices
{
    std::shared_ptr<ProjectColorsController> colors;
    CustomColorsRepository *customColors = nullptr;
    const ColorCodesService *colorCodes = nullptr;
    KitSymbolsStore *symbols = nullptr; // null: legend symbols are off
    AnalyticsManager *analytics = nullptr;
    Clock *clock = nullptr;
    std::unique_ptr<LegendScanApi> api;
    // The JPEG of a cut picture; encodeLegendPicture when empty.
    std::function<QCoro::Task<QByteArray>(QImage)> encode;
    // Told when a scan answer counted (the account has scanned a legend).
    std::function<void()> scanned;
};

// One legend scan of one kit, from the photo to the colours added. Only the newest read
// counts: every state shown raises a counter, and an answer for an older value is dropped.
// UI thread; add() throws nothing (a failing kit write is logged and the check step offered
// again, with the error in lastAddFailed()).
class LegendScanCubit final : public StateHolder<LegendScanState>
{
public:
    LegendScanCubit(LegendScanServices services, LegendScanEntry entry);
    ~LegendScanCubit() override;

    void photoPicked(QString file, LegendScanSource source);
    QCoro::Task<> read(QImage picture);
    QCoro::Task<> retry();
    void retake();
    void cropAgain();
    void reopen(int index);
    void settle(int index, QString code);
    void settleWithNewColor(int index, LegendNewColor color);
    void toggle(int index);
    void setSymbol(int index, QString character);
    // None when nothing was added or the add failed (then addFailed() is true).
    QCoro::Task<std::optional<LegendColorsAdded>> add();
    void leave();
    void close() override;

    bool addFailed() const { return m_addFailed; }

    // Whether the scan keeps legend symbols (the flag was on when it started).
    bool symbolsOn() const { return m_services.symbols != nullptr; }

    bool isFinished() const { return m_finished; }

private:
    void show(LegendScanState next);
    void fail(LegendScanProblem problem, const LegendPicture &picture);
    QCoro::Task<> runRead(LegendPicture picture);
    void editReview(const std::function<LegendReviewPtr(const LegendReview &)> &edit);
    void reportFix(int index);
    QCoro::Task<int> saveSymbols(KitSymbols symbols);
    QString kitId() const;

    LegendScanServices m_services;
    LegendScanEntry m_entry;
    std::optional<QString> m_file;
    LegendScanSource m_source = LegendScanSource::File;
    std::optional<QByteArray> m_jpeg;
    std::optional<QString> m_scanId;
    int m_readCounter = 0;
    bool m_finished = false;
    bool m_addFailed = false;
    QHash<QString, QString> m_madeColors; // trimmed upper-case new code → custom colour id
};

} // namespace dazz
