/*
 * Builds the statistics tab: a toolbar over one scrolling column with the overview row on top and
 * a grid of four sections under it. The period control and the amounts button only call the cubit;
 * its new state comes back through a subscription to render(), which hands each block its part of
 * the snapshot. The same render() runs on a language, tag or theme change, so it must be able to
 * run over existing widgets at any time. The recap card and its controller are the one part made
 * and dropped as states change, by followRecap() inside render(). The destructor undoes the wiring
 * in a fixed order: subscriptions, cubit, card, controllers.
 */
#include "desktop/stats/desktop_stats_page.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>

#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "blocs/stats_cubit.h"
#include "desktop/shell/desktop_pages.h"
#include "desktop/stats/create_stats_cubit.h"
#include "desktop/stats/desktop_recap_card.h"
#include "desktop/stats/desktop_stats_overview.h"
#include "desktop/stats/recap_card_controller.h"
#include "desktop/stats/recap_cover_files.h"
#include "desktop/stats/stats_blocks.h"
#include "desktop/stats/stats_collection_section.h"
#include "desktop/stats/stats_kits_list.h"
#include "desktop/stats/stats_money_section.h"
#include "desktop/stats/stats_period_control.h"
#include "desktop/stats/stats_section_tracker.h"
#include "desktop/stats/stats_stash_section.h"
#include "desktop/stats/stats_time_section.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "services/analytics_manager.h"
#include "services/person_tags_view.h"
#include "services/photos/app_image_cache.h"
#include "services/projects_flow.h"
#include "services/statistics/stats_format.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "utils/app_config.h"
#include "utils/clock.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/fire_and_forget.h"
#include "utils/service_registry.h"
#include "utils/user_scope.h"
#include "widgets/desktop_toolbar.h"
#include "widgets/photo_image_cache.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kMaxContentWidth = 1100;
constexpr int kDesktopStatsPageGap = 16;

// The system clock moved to another day, so that a run can see what the page shows in other
// seasons (the recap in December and January) on any day; the timers are the system's.
class StatsDayShiftedClock final : public Clock
{
public:
    explicit StatsDayShiftedClock(std::chrono::microseconds shift)
        : m_shift(shift)
    {}

    // The shift is added to the running system time on each call, so the shifted clock still ticks
    // and passes midnight with the real one.
    Instant now() const override { return systemClock().now() + m_shift; }

    std::chrono::nanoseconds elapsed() const override { return systemClock().elapsed(); }

    std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds delay,
                                            std::function<void()> callback) override
    {
        return systemClock().startTimer(delay, std::move(callback));
    }

private:
    // Positive for a day ahead of today, negative for a past one.
    std::chrono::microseconds m_shift;
};

// The page's clock: the system's, or with DAZZ_STATS_TODAY (yyyy-mm-dd) a day's shift of it to
// that day; the time of day stays.
Clock &statsPageClock()
{
    // An unset or malformed variable gives an invalid date, and the plain system clock is used.
    const QDate day = QDate::fromString(qEnvironmentVariable("DAZZ_STATS_TODAY"), Qt::ISODate);
    if (!day.isValid())
        return systemClock();
    // The static is built on the first call with a valid day, so the shift is worked out once and
    // stays for the run. With today on 2 March and the variable on 12 March it is ten days.
    static StatsDayShiftedClock shifted(std::chrono::days(QDate::currentDate().daysTo(day)));
    return shifted;
}

// The four sections two by two from 776 on (both of a row as high as the taller), else in
// one column; 16 apart.
class SectionsGrid final : public QWidget
{
public:
    explicit SectionsGrid(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"statsSectionsGrid"_s);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The section becomes a child of the grid and is owned by it. The order of the calls is the
    // order of the cells, left to right and then down. Add sections before the grid is shown: Qt
    // keeps a child that is given to a visible parent hidden until its show().
    void add(QWidget *section)
    {
        section->setParent(this);
        m_sections.append(section);
    }

    bool hasHeightForWidth() const override { return true; }

    // A dry run of the same arithmetic that places the sections, so the height told to the parent
    // layout is the height they really take.
    int heightForWidth(int width) const override { return arrange(width, false); }

    QSize sizeHint() const override { return {kStatsSectionsGridWidth, heightForWidth(800)}; }

    // No minimum width of its own, so the column can get as narrow as the window and the sections
    // take the width they are given.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange(width(), true);
    }

    bool event(QEvent *event) override
    {
        // a section's content changed its height
        if (event->type() == QEvent::LayoutRequest) {
            // The parent layout is told first that the wanted height may differ. The sections are
            // then placed at the present width straight away, because no resize event follows when
            // the grid's own size stays the same, as when one section grows by 20 and another in
            // the column shrinks by 20.
            updateGeometry();
            arrange(width(), true);
        }
        return QWidget::event(event);
    }

private:
    // Walks the sections from the top and returns the height they take at `width`; geometry is set
    // only with `apply`, so measuring has no side effect on the children.
    int arrange(int width, bool apply) const
    {
        int y = 0;
        if (statsSectionColumns(width) == 1) {
            for (QWidget *section : m_sections) {
                const int h = statsHeightAt(section, width);
                if (apply)
                    section->setGeometry(0, y, width, h);
                y += h + kDesktopStatsPageGap;
            }
            // Each step adds a gap below its section, so the last one is taken off again: heights
            // 300, 200, 250 and 100 bring y to 914 and the result is 898. An empty grid is 0 and
            // not -16.
            return m_sections.isEmpty() ? 0 : y - kDesktopStatsPageGap;
        }
        // A width of 1000 gives halves of 492 with the right one starting at 508. At 1001 the
        // halves are still 492 and the right one starts at 509, so the odd pixel goes into the gap
        // and both outer edges stay flush.
        const int half = width / 2 - kDesktopStatsPageGap / 2;
        for (qsizetype i = 0; i < m_sections.size(); i += 2) {
            QWidget *left = m_sections[i];
            // With an odd number of sections the last row has no right cell, and the left one
            // keeps its half width.
            QWidget *right = i + 1 < m_sections.size() ? m_sections[i + 1] : nullptr;
            // Both cells of a row get the larger height: 240 beside 310 makes both 310.
            const int h =
                std::max(statsHeightAt(left, half), right ? statsHeightAt(right, half) : 0);
            if (apply) {
                left->setGeometry(0, y, half, h);
                if (right)
                    right->setGeometry(width - half, y, half, h);
            }
            y += h + kDesktopStatsPageGap;
        }
        return m_sections.isEmpty() ? 0 : y - kDesktopStatsPageGap;
    }

    QList<QWidget *> m_sections;
};

} // namespace

// Members are initialised in the order of their declaration, so m_toolbar already exists when the
// period control and the amounts button take it as their parent.
DesktopStatsPage::DesktopStatsPage(std::unique_ptr<StatsCubit> cubit,
                                   DesktopStatsPageServices services,
                                   QWidget *parent)
    : QWidget(parent)
    , m_cubit(std::move(cubit))
    , m_services(services)
    , m_toolbar(new DesktopToolbar(this))
    , m_period(new StatsPeriodControl(m_toolbar))
    , m_amounts(new QPushButton(m_toolbar))
    , m_scroll(new QScrollArea(this))
    , m_overview(new DesktopStatsOverview)
    , m_stash(new StatsStashSection)
    , m_money(new StatsMoneySection)
    , m_time(new StatsTimeSection)
    , m_collection(new StatsCollectionSection)
{
    setObjectName(u"desktopStatsPage"_s);
    // The page makes and owns a platform only when none was injected. After this the pointer is
    // never null, which is why followRecap() passes it on without a check.
    if (!m_services.recapPlatform) {
        m_ownPlatform = std::make_unique<QtRecapPlatform>();
        m_services.recapPlatform = m_ownPlatform.get();
    }
    m_amounts->setObjectName(u"statsAmountsButton"_s);
    setButtonVariant(m_amounts, ButtonVariant::Outlined);
    m_amounts->setFixedHeight(36);
    m_amounts->setIconSize(QSize(18, 18));
    m_amounts->setCursor(Qt::PointingHandCursor);
    m_toolbar->addAction(m_period);
    m_toolbar->addAction(m_amounts);

    // Each tracker reports under the name it was made with, and the report goes straight to the
    // cubit.
    const auto viewed = [this](const QString &section) { m_cubit->sectionViewed(section); };
    auto *content = new QWidget;
    content->setObjectName(u"statsContent"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *overview = new StatsSectionTracker(u"overview"_s, m_overview, viewed, content);
    m_trackers.append(overview);
    column->addWidget(overview);
    column->addSpacing(kDesktopStatsPageGap);
    auto *grid = new SectionsGrid(content);
    // The order here sets the grid: stash and money share the first row, time and collection the
    // second. m_trackers follows the same order after the overview.
    const std::array<std::pair<QString, QWidget *>, 4> sections{{{u"stash"_s, m_stash},
                                                                 {u"money"_s, m_money},
                                                                 {u"time"_s, m_time},
                                                                 {u"collection"_s, m_collection}}};
    for (const auto &[name, section] : sections) {
        auto *tracker = new StatsSectionTracker(name, section, viewed);
        grid->add(tracker);
        m_trackers.append(tracker);
    }
    column->addWidget(grid);
    // Takes the height left over in a tall window, so the sections stay at the top with their own
    // heights.
    column->addStretch(1);
    content->setMaximumWidth(kMaxContentWidth);

    auto *padded = new QWidget;
    padded->setObjectName(u"statsBody"_s);
    auto *centre = new QHBoxLayout(padded);
    centre->setContentsMargins(32, 24, 32, 40);
    centre->setSpacing(0);
    centre->addStretch(1);
    // The factor of 1000 against 1 on each side gives the content nearly all the width until its
    // maximum stops it; the rest then goes to the two sides. In a body 1400 wide the margins leave
    // 1336, the content takes 1100 and each side gets 118.
    centre->addWidget(content, 1000);
    centre->addStretch(1);
    m_scroll->setObjectName(u"statsScroll"_s);
    // The body follows the viewport's width, and with the horizontal bar off a narrow window
    // changes the number of columns instead of scrolling sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(padded);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_scroll, 1);

    m_period->setAction([this](const StatsPeriod &period) { m_cubit->setPeriod(period); });
    connect(m_amounts, &QPushButton::clicked, this, [this] {
        // The state is read at the click and not captured, so repeated clicks switch to and fro.
        m_cubit->setMoneyHidden(!m_cubit->state().moneyHidden);
    });
    // The state passed in is ignored because render() reads the cubit itself; that way the
    // language, tag and theme triggers can share it.
    m_state = m_cubit->listen([this](const StatsState &) { render(); });
    connect(m_services.locale, &LocaleService::changed, this, [this] { render(); });
    if (m_services.tags)
        m_tagChanges = m_services.tags->listenChanges([this] { render(); });
    // figures that depend on today are computed again when the app comes back
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            m_cubit->refresh();
    });
    // The first pass comes after all the wiring; until then the toolbar has no title and the
    // amounts button no text or icon.
    render();
}

DesktopStatsPage::~DesktopStatsPage()
{
    // The subscriptions go before the cubit is closed, so a state sent out while closing cannot
    // call render() on a page that is being taken down.
    m_state.cancel();
    m_tagChanges.cancel();
    m_cubit->close();
    // the card holds its controller: it goes first
    delete m_recapCard;
    if (m_recap)
        m_recap->dispose();
    // Controllers of earlier years were only set aside by followRecap(), so they are disposed of
    // here, before the vector frees them.
    for (const auto &retired : m_retiredRecaps)
        retired->dispose();
}

// Brings the controller and the card in line with the state's recap. It runs on every render, so
// an unchanged recap must cost nothing and keep the card.
void DesktopStatsPage::followRecap(const std::optional<StatsRecap> &recap)
{
    if (m_recap && recap && recap->year == m_recap->recap().year) {
        // the same year: the user's options and the loaded covers stay
        if (!(m_recap->recap() == *recap))
            m_recap->setRecap(*recap);
        return;
    }
    // Past this point the recap has appeared, gone or changed its year. Going from 2023 to 2024
    // takes the old pair down and builds a new one, going to none only takes it down, and coming
    // from none only builds.
    if (!m_recap && !recap)
        return;
    // The slot is emptied first so that the overview stops laying the card out. deleteLater()
    // keeps the object until the event loop runs, so it is hidden meanwhile, and the pointer is
    // cleared to keep render() and the destructor off it.
    if (m_recapCard) {
        m_overview->setRecapCard(nullptr);
        m_recapCard->hide();
        m_recapCard->deleteLater();
        m_recapCard = nullptr;
    }
    // The old card still refers to this controller until its delayed deletion, so the controller
    // is moved aside and not freed. The move also leaves m_recap null, which is what
    // recapController() returns while there is no recap.
    if (m_recap)
        m_retiredRecaps.push_back(std::move(m_recap));
    if (!recap)
        return;
    if (!m_services.recapCovers)
        m_services.recapCovers = std::make_shared<NoRecapCoverFiles>();
    // The timers come from recapTimers or the system clock; m_services.clock is const here and
    // serves only to read the time.
    m_recap = std::make_unique<RecapCardController>(*recap,
                                                    m_services.recapCovers,
                                                    m_services.recapTimers ? *m_services.recapTimers
                                                                           : systemClock(),
                                                    m_services.recapFooterAddress);
    RecapActionServices actions;
    actions.locale = m_services.locale;
    actions.analytics = m_services.analytics;
    actions.platform = m_services.recapPlatform;
    // The card takes a reference to the controller, so the controller has to be in place first.
    // Its texts come from the render() that called this method.
    m_recapCard = new DesktopRecapCard(*m_recap, actions);
    m_overview->setRecapCard(m_recapCard);
}

void DesktopStatsPage::changeEvent(QEvent *event)
{
    // a new app theme restyles every widget: the look's colours follow it
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        scheduleRender();
    QWidget::changeEvent(event);
}

// Merges a burst of change events into one render: a theme switch that sends both a style and a
// palette change draws the page once. Events that arrive while render() is running are dropped, or
// its own restyling could schedule the next pass without end.
void DesktopStatsPage::scheduleRender()
{
    if (m_renderPending || m_rendering)
        return;
    m_renderPending = true;
    // A zero timer fires once control is back in the event loop, after the current event has been
    // dealt with. With the page as its context it is dropped if the page goes first.
    QTimer::singleShot(0, this, [this] {
        m_renderPending = false;
        render();
    });
}

// `kind` is a StatsHintKind carried as an int. `count` is the number fixed when the link was
// rendered, while the kits are read from the snapshot at the click. For long sessions it counts
// sessions, so it need not match the length of the kit list.
void DesktopStatsPage::openHint(int count, int kind)
{
    const auto hint = StatsHintKind(kind);
    const StatsHints &hints = m_cubit->state().snapshot->hints;
    const QList<Project> &kits = hint == StatsHintKind::NoFinishDate ? hints.noFinishDate
                                 : hint == StatsHintKind::NoPrice    ? hints.noPrice
                                                                     : hints.longSessionKits;
    // The call is not awaited, and the page is passed as a QPointer because it may be destroyed
    // while the list is open.
    fireAndForget(showStatsKitsList(QPointer<QWidget>(this),
                                    count,
                                    hint,
                                    kits,
                                    m_services.flow,
                                    *m_services.analytics,
                                    m_services.locale->localizations(),
                                    PhotoImageCache::instance()),
                  u"showing the statistics kits list"_s);
}

void DesktopStatsPage::render()
{
    m_rendering = true;
    const StatsState &state = m_cubit->state();
    const StatsSnapshot &snapshot = *state.snapshot;
    const AppLocalizations &l10n = m_services.locale->localizations();
    const StatsLook look = StatsLook::computer();
    const StatsFormat format = statsFormatOf(l10n, state);
    // Read once, so that the stash, money and time sections work from the same moment.
    const LocalDateTime now = LocalDateTime::now(*m_services.clock);

    m_toolbar->setTitle(l10n.statsTab());
    m_period->setControl(look, state.period, state.currentYear, snapshot.yearsWithData, l10n);
    m_amounts->setText(state.moneyHidden ? l10n.statsShowAmounts() : l10n.statsHideAmounts());
    m_amounts->setIcon(
        icon(state.moneyHidden ? u"visibility"_s : u"visibility_off"_s, Tone::Primary, 18));

    const StatsHints &hints = snapshot.hints;
    std::optional<std::pair<QString, std::function<void()>>> finishHint;
    // The missing finish dates are offered only for a single year; for another kind of period the
    // hint stays empty even when such kits exist.
    if (std::holds_alternative<StatsYear>(state.period) && !hints.noFinishDate.isEmpty()) {
        const int count = int(hints.noFinishDate.size());
        finishHint = {l10n.statsNoFinishDate(count),
                      [this, count] { openHint(count, int(StatsHintKind::NoFinishDate)); }};
    }
    // Must come before the overview is rendered, so that the slot already holds or lacks the card.
    // A card made just now gets its first texts in the next step.
    followRecap(state.recap);
    if (m_recapCard)
        m_recapCard->render();
    m_overview->render(
        look,
        StatsOverviewTexts(
            l10n, snapshot.overview, state.currentYear, state.period, snapshot.firstKitYear),
        finishHint);
    m_stash->render(look, snapshot.stash, format, now, l10n);
    // Stays an empty function when no kit lacks a price, and is passed on as such.
    std::function<void()> missingPrice;
    if (!hints.noPrice.isEmpty()) {
        const int count = int(hints.noPrice.size());
        missingPrice = [this, count] { openHint(count, int(StatsHintKind::NoPrice)); };
    }
    m_money->render(look, snapshot.money, format, now, l10n, missingPrice);
    // Handed over even when it is 0, unlike the two hints above, which are built only for a list
    // with kits.
    const int sessions = hints.longSessions;
    m_time->render(look, snapshot.time, sessions, format, now, l10n, [this, sessions] {
        openHint(sessions, int(StatsHintKind::LongSession));
    });
    m_collection->render(look,
                         snapshot.collection,
                         format,
                         m_services.tags ? m_services.tags->tagsInOrder() : QList<TagLabel>(),
                         l10n);
    m_rendering = false;
}

// The entry holds a factory, so the services are looked up when a page is built and not when the
// entry is made.
DesktopPage desktopStatsPageEntry()
{
    return {u"stats"_s,
            [](DesktopPageContext &context) -> QWidget * {
                // the composition root's services: the page itself takes them injected
                DazzSharedPreferences &preferences = serviceRegistry().get<DazzSharedPreferences>();
                AnalyticsManager &analytics = AnalyticsManager::instance();
                // The same clock goes to the page and to its cubit, so both agree on which day is
                // today.
                Clock &clock = statsPageClock();
                UserScope &scope = context.scope;
                DesktopStatsPageServices services;
                services.locale = &context.locale;
                services.clock = &clock;
                services.analytics = &analytics;
                // A scope without this service gives null, which the page accepts; the tags below
                // work the same way.
                services.flow =
                    scope.isRegistered<ProjectsFlow>() ? &scope.get<ProjectsFlow>() : nullptr;
                services.tags =
                    scope.isRegistered<PersonTagsView>() ? &scope.get<PersonTagsView>() : nullptr;
                ServiceRegistry &registry = serviceRegistry();
                if (AppImageCacheManager *cache = AppImageCacheManager::instance();
                    cache && registry.isRegistered<AppConfig>()) {
                    services.recapCovers = std::make_shared<CachedRecapCoverFiles>(
                        *cache, registry.get<AppConfig>().photoHost());
                }
                if (registry.isRegistered<AppConfig>())
                    services.recapFooterAddress =
                        QUrl(registry.get<AppConfig>().websiteUrl()).host();
                return new DesktopStatsPage(createStatsCubit(scope, preferences, analytics, clock),
                                            services);
            },
            {}};
}

} // namespace dazz
