/*
 * Holds what a recap card is made from (the recap, the two switches and the loaded covers) and
 * announces each change. Covers load in parallel, each with its own deadline, and a load ends when
 * every cover has a picture or has been given up. A generation number ties a load to the recap it
 * began with, so results for replaced covers are thrown away. png() waits for the covers, builds a
 * card from the state at that moment and has it rendered.
 */
#include "desktop/stats/recap_card_controller.h"

#include <cmath>
#include <coroutine>
#include <optional>
#include <vector>

#include <QImageReader>
#include <QPointer>
#include <QStringList>

#include "desktop/stats/recap_cover_files.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "utils/background_task.h"
#include "utils/clock.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr std::int64_t kRecapCardControllerMicrosPerHour = 3'600'000'000;
constexpr int kCoverShortSide = 256;
constexpr int kRecapCoverAllocationLimitMb = 1024;

// A key for comparing the covers of two recaps. Order counts, and a kit without an address still
// adds an empty entry.
QString joinedCoverUrls(const StatsRecap &recap)
{
    QStringList urls;
    for (const Project &kit : recap.covers)
        urls.append(kit.imageUrl().value_or(QString()));
    return urls.join(u'\n');
}

// The covers of one load: each settles once, with its picture or without (failed or late).
struct CoverLoad
{
    // The lists run in parallel, one entry per cover. `settled` is needed beside `images` because
    // an empty image means either not finished yet or given up.
    std::vector<std::optional<QImage>> images;
    std::vector<bool> settled;
    std::vector<std::unique_ptr<TimerHandle>> deadlines;
    int pending = 0;
    std::coroutine_handle<> waiter;

    void settle(std::size_t index, std::optional<QImage> image)
    {
        if (settled[index])
            return; // a picture after its deadline is dropped
        settled[index] = true;
        images[index] = std::move(image);
        deadlines[index].reset();
        // Resumes the waiting coroutine from inside this call, so whoever calls settle must hold
        // the load until it returns. The handle is cleared first and cannot be resumed twice. With
        // no waiter yet, nothing is lost: AllSettled then finds pending at 0.
        if (--pending == 0 && waiter)
            std::exchange(waiter, {}).resume();
    }
};

// Trivially destructible on purpose: g++ 12 may destroy a co_await temporary twice.
struct AllSettled
{
    // Not owning: the coroutine that waits must keep the load alive itself.
    CoverLoad *load;

    // Also true for a recap without covers, which then never suspends; nothing would settle to
    // wake it.
    bool await_ready() const noexcept { return load->pending == 0; }

    void await_suspend(std::coroutine_handle<> handle) { load->waiter = handle; }

    void await_resume() const noexcept {}
};

// Runs on a worker and throws when the picture cannot be read, which makes loadCover go on to its
// next candidate.
QImage decodeCover(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // A static setting of QImageReader, so it applies to every reader in the process and not just
    // this one.
    reader.setAllocationLimit(kRecapCoverAllocationLimitMb);
    const QSize size = reader.size();
    // The size is known before the pixels are decoded, so a large picture can be reduced while it
    // is read. It is the size before rotation, which does not matter here because only the shorter
    // side decides. With no size reported, the picture is read in full.
    if (size.isValid())
        reader.setScaledSize(recapCoverDecodeSize(size));
    QImage image = reader.read();
    if (image.isNull())
        throw Error(u"the cover could not be decoded: "_s + reader.errorString());
    return image;
}

// Tries the thumbnail, then the original, and returns the first that can be fetched and decoded.
// Failures are logged, not passed on; nullopt means that no candidate worked.
QCoro::Task<std::optional<QImage>> loadCover(std::shared_ptr<RecapCoverFiles> files, QString url)
{
    QStringList candidates{files->thumbnailUrlFor(url)};
    // When the thumbnail's address is the original's, it is tried only once.
    if (!candidates.contains(url))
        candidates.append(url);
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        try {
            const QString path = co_await files->fileFor(candidates[i]);
            // named first: g++ 12 double-frees a capturing lambda in a co_await's expression
            auto decode = [path] { return decodeCover(path); };
            QImage image = co_await runInBackground<QImage>(std::move(decode));
            co_return image;
        } catch (const std::exception &e) {
            // addresses may be signed: only the candidate's place is logged
            logger().info(
                u"recap cover failed: candidate=%1: %2"_s.arg(i).arg(QString::fromUtf8(e.what())));
        }
    }
    co_return std::nullopt;
}

// Shares ownership of the load, so a picture that comes after loadAll has finished still has
// somewhere to report and is dropped there.
QCoro::Task<> loadCoverInto(std::shared_ptr<CoverLoad> load,
                            std::size_t index,
                            std::shared_ptr<RecapCoverFiles> files,
                            QString url)
{
    std::optional<QImage> image = co_await loadCover(std::move(files), std::move(url));
    load->settle(index, std::move(image));
}

} // namespace

// Reduces the shorter side to 256 and keeps the proportions: 1000 x 500 has a factor of 0.512 and
// becomes 512 x 256. Smaller pictures are left alone, and so are empty sizes, which keeps zero out
// of the division.
QSize recapCoverDecodeSize(QSize picture)
{
    const int shorter = std::min(picture.width(), picture.height());
    if (shorter <= kCoverShortSide)
        return picture;
    const double f = double(kCoverShortSide) / shorter;
    return {int(std::lround(picture.width() * f)), int(std::lround(picture.height() * f))};
}

RecapCardController::RecapCardController(StatsRecap recap,
                                         std::shared_ptr<RecapCoverFiles> files,
                                         Clock &clock,
                                         QString footerAddress,
                                         QObject *parent)
    : QObject(parent)
    , m_recap(std::move(recap))
    , m_files(std::move(files))
    , m_clock(clock)
    , m_footerAddress(std::move(footerAddress))
{}

RecapCardController::~RecapCardController()
{
    dispose();
}

void RecapCardController::setRecap(StatsRecap recap)
{
    // Must be compared before the old recap is overwritten.
    const bool sameCovers = joinedCoverUrls(recap) == joinedCoverUrls(m_recap);
    m_recap = std::move(recap);
    if (!sameCovers) {
        // Makes a load still under way stale. Dropping m_loading as well lets the next loadCovers
        // start afresh; nothing is loaded from here.
        ++m_generation;
        m_covers.clear();
        m_coversReady = false;
        m_loading.reset();
    }
    notify();
}

void RecapCardController::setShowCovers(bool show)
{
    m_showCovers = show;
    notify();
}

void RecapCardController::setShowHours(bool show)
{
    m_showHours = show;
    notify();
}

// The same threshold as the card's own, so the choice is offered just when the hours figure could
// appear.
bool RecapCardController::offersHours() const
{
    return m_recap.hours.count() >= kRecapCardControllerMicrosPerHour;
}

QCoro::Task<> RecapCardController::loadCovers()
{
    if (!m_loading)
        m_loading = std::make_shared<AsyncOnce<bool>>();
    // A copy of its own, because setRecap may reset m_loading while this coroutine waits.
    const std::shared_ptr<AsyncOnce<bool>> once = m_loading;
    const int generation = m_generation;
    const auto compute = [this, generation] { return loadAll(generation); };
    co_await once->get(compute);
}

QCoro::Task<bool> RecapCardController::loadAll(int generation)
{
    // The controller may be destroyed during the wait; this is checked before any member is
    // touched again.
    const QPointer<RecapCardController> alive(this);
    auto load = std::make_shared<CoverLoad>();
    const auto count = std::size_t(m_recap.covers.size());
    load->images.resize(count);
    load->settled.resize(count, false);
    load->deadlines.resize(count);
    load->pending = int(count);
    // All counters and deadlines are in place before the first cover starts, since a cover that
    // settles at once would otherwise find them half set up.
    for (std::size_t i = 0; i < count; ++i) {
        // The load owns its timers, so a strong pointer in the callback would make the two keep
        // each other alive.
        const std::weak_ptr<CoverLoad> weak = load;
        load->deadlines[i] = m_clock.startTimer(kCoverDeadline, [weak, i] {
            if (const auto late = weak.lock())
                late->settle(i, std::nullopt);
        });
    }
    for (std::size_t i = 0; i < count; ++i) {
        const QString url = m_recap.covers[qsizetype(i)].imageUrl().value_or(QString());
        fireAndForget(loadCoverInto(load, i, m_files, url), u"loading a recap cover"_s);
    }
    co_await AllSettled{load.get()};
    // Covers that were given up are left out and the rest move together: if the second of three
    // fails, the first and third become entries 0 and 1.
    QList<QImage> images;
    for (std::optional<QImage> &image : load->images) {
        if (image)
            images.append(std::move(*image));
    }
    // a stale or late load releases its pictures here and changes nothing
    if (!alive || alive->m_disposed || alive->m_generation != generation)
        co_return false;
    m_covers = std::move(images);
    // Set even when no cover could be loaded: it says that the loading is over, not that there are
    // pictures.
    m_coversReady = true;
    notify();
    co_return true;
}

// Built anew from the current state. Before the covers are loaded their list is empty, and the
// card falls back to its arrangement without them.
RecapCard RecapCardController::card(const AppLocalizations &l10n) const
{
    return RecapCard(m_recap, l10n, m_covers, m_showCovers, m_showHours, m_footerAddress);
}

QCoro::Task<QByteArray> RecapCardController::png(QString localeName)
{
    const QPointer<RecapCardController> alive(this);
    // Waits even when covers are switched off. The switches are read only afterwards, so a change
    // made during the wait shows in the picture.
    co_await loadCovers();
    if (!alive || alive->m_disposed)
        throw RecapRenderError(u"the recap went away before its picture was made"_s);
    const std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(localeName);
    co_return co_await renderOffscreenPng(card(*l10n));
}

QString RecapCardController::fileName() const
{
    return u"dazzloom-%1.png"_s.arg(m_recap.year);
}

// May be called more than once, and the destructor calls it too. The flag tells a running load or
// png() to stop at its next check.
void RecapCardController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_covers.clear();
    disconnect(this, &RecapCardController::changed, nullptr, nullptr);
}

void RecapCardController::notify()
{
    // The setters still store their values after dispose, but no longer announce them.
    if (!m_disposed)
        Q_EMIT changed();
}

} // namespace dazz
