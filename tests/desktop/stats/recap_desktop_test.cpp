/*
 * Tests the recap in real widgets: the card and preview with their copy and save buttons, the
 * option switches, and the card's place on the statistics page. Clicks go through an action layer
 * to a fake clipboard, save dialog and replace question, and the tests then read the snack bar,
 * the analytics events and the error reports. Card and preview share one controller, so an option
 * set in either place applies to both. Work moves between pool threads and the event loop, so a
 * click must be followed by a drain before its result can be checked. Other tests write
 * screenshots or check the file writer and the small mosaic directly.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include "blocs/stats_cubit.h"
#include "desktop/stats/desktop_recap_card.h"
#include "desktop/stats/desktop_stats_overview.h"
#include "desktop/stats/desktop_stats_page.h"
#include "desktop/stats/recap_actions.h"
#include "desktop/stats/recap_card_controller.h"
#include "desktop/stats/recap_cover_files.h"
#include "desktop/stats/recap_mini_mosaic.h"
#include "desktop_test_support.h"
#include "fake_clock.h"
#include "in_memory_preferences.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "list_fakes.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "overlays/snack_bar.h"
#include "recording_sink.h"
#include "run_task.h"
#include "services/analytics_manager.h"
#include "stats_fixture.h"
#include "time_zone.h"
#include "utils/crash_reporter.h"
#include "utils/dazz_shared_preferences.h"
#include "widget_helpers.h"
#include "widgets/switch_row.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {
namespace {

// Microseconds, like the durations it is multiplied into.
constexpr std::int64_t kRecapDesktopHour = 3'600'000'000;

// Keeps the reasons of the reports.
class ReasonsReporter final : public CrashReporter
{
public:
    void recordError(QString, QString, QString reason) override { reasons.append(reason); }

    QStringList reasons;
};

// The clipboard and the save dialog: records copies, answers the dialog and the question.
class FakeRecapPlatform final : public RecapPlatform
{
public:
    void copyPng(const QByteArray &png) override { copies.append(png); }

    QCoro::Task<std::optional<QString>>
    chooseSavePath(QWidget *, QString title, QString fileName) override
    {
        // Title and suggested name are kept in one string, so a single comparison checks both.
        dialogs.append(title + u" | "_s + fileName);
        // a copy: QCoro 0.8 moves from an lvalue given to co_return
        co_return std::optional<QString>(chosen);
    }

    QCoro::Task<bool> confirmReplace(QWidget *, QString question) override
    {
        questions.append(question);
        // Returns a copy as well, so the member keeps its value for the next question.
        co_return bool(replace);
    }

    QList<QByteArray> copies;
    QStringList dialogs;
    QStringList questions;
    // Empty means that the dialog was cancelled, and it is so until a test sets a path.
    std::optional<QString> chosen;
    bool replace = false;
};

// Leaves out the artist and the covers, so the tests that need them add their own.
StatsRecap recapOf(Duration hours)
{
    StatsRecap recap;
    recap.year = 2025;
    recap.kits = 7;
    recap.drills = 90'000;
    recap.hours = hours;
    recap.shop = u"Diamond Dotz Corner"_s;
    return recap;
}

// Runs the event loop until the workers and what they resume are done.
void drain()
{
    // One action can take several steps, each queued by the one before it, so a single round could
    // stop halfway. The pool is waited for first, then the event loop takes up the results.
    for (int i = 0; i < 6; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        settle();
    }
}

class RecapDesktopTest : public ::testing::Test
{
protected:
    RecapDesktopTest()
    {
        m_locale.initialize();
        m_locale.install();
        // The crash reporter is global, so the previous one is kept and put back by the
        // destructor. Otherwise later tests would report into this fixture's list.
        m_previous = setCrashReporter(m_reports);
        m_host.resize(520, 400);
        auto *layout = new QVBoxLayout(&m_host);
        layout->setContentsMargins(16, 16, 16, 16);
        // The services hold plain pointers to members of this fixture and don't own them.
        m_services.locale = &m_locale;
        m_services.analytics = &m_analytics;
        m_services.platform = &m_platform;
    }

    ~RecapDesktopTest() override { setCrashReporter(m_previous); }

    DesktopRecapCard *showCard(Duration hours = Duration(3 * kRecapDesktopHour))
    {
        // Assigning here destroys the previous controller. A card from an earlier call still
        // refers to it and must be deleted before this is called again, as the theme test does.
        m_controller = std::make_unique<RecapCardController>(
            recapOf(hours), std::make_shared<NoRecapCoverFiles>(), m_clock, u"dazzloom.app"_s);
        auto *card = new DesktopRecapCard(*m_controller, m_services);
        m_host.layout()->addWidget(card);
        m_host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_host));
        settle();
        return card;
    }

    QPushButton *button(QWidget *in, const QString &name) const
    {
        return child<QPushButton>(*in, name);
    }

    QString message() const
    {
        // An absent host and a host with no message both give an empty string, so the tests
        // needn't tell them apart.
        SnackBarHost *host = m_host.findChild<SnackBarHost *>();
        return host && host->isShowingMessage() ? host->label()->text() : QString();
    }

    // Matches on the event's name, so unrelated analytics events don't disturb the counts.
    QStringList shares() const { return m_sink.events.filter(u"stats_recap_shared"_s); }

    FakeClock m_clock;
    RecordingSink m_sink;
    AnalyticsManager m_analytics{m_sink, m_clock};
    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    FakeRecapPlatform m_platform;
    std::shared_ptr<ReasonsReporter> m_reports = std::make_shared<ReasonsReporter>();
    std::shared_ptr<CrashReporter> m_previous;
    RecapActionServices m_services;
    std::unique_ptr<RecapCardController> m_controller;
    QTemporaryDir m_dir;
    // Declared last and therefore destroyed first: the widgets in it go while the controller and
    // the services they use still exist.
    QWidget m_host;
};

TEST_F(RecapDesktopTest, CopyTwiceQuicklyCopiesOnce)
{
    DesktopRecapCard *card = showCard();
    QPushButton *copy = button(card, u"recapCopyButton"_s);
    QTest::mouseClick(copy, Qt::LeftButton);
    // Both buttons are disabled within the click itself, before any work has finished. That is why
    // the second click below does nothing.
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(button(card, u"recapSaveButton"_s)->isEnabled());
    QTest::mouseClick(copy, Qt::LeftButton);
    drain();
    ASSERT_EQ(m_platform.copies.size(), 1);
    EXPECT_EQ(QImage::fromData(m_platform.copies.first()).size(), QSize(1080, 1350));
    EXPECT_EQ(message(), u"Image copied"_s);
    // covers on but none loaded: the picture had none
    EXPECT_EQ(
        shares(),
        QStringList{u"stats_recap_shared {\"covers\":false,\"hours\":true,\"how\":\"copy\"}"_s});
    EXPECT_TRUE(copy->isEnabled());
}

TEST_F(RecapDesktopTest, SaveImageIsFilledMagentaWithWhiteTextInBothThemes)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyAppTheme(*qApp, dark);
        DesktopRecapCard *card = showCard();
        QPushButton *save = button(card, u"recapSaveButton"_s);
        ASSERT_TRUE(save->isEnabled());
        EXPECT_EQ(save->palette().color(QPalette::ButtonText), QColor(Qt::white));
        const QImage shown = save->grab().toImage();
        // beside the label, inside the rounded corners
        EXPECT_EQ(shown.pixelColor(shown.width() - 12, shown.height() / 2),
                  QColor(0xB8, 0x00, 0x9A));
        // The next round replaces the controller this card refers to, so the card has to go first.
        delete card;
    }
    // The theme belongs to the whole application, so later tests would otherwise run in the dark
    // one.
    applyAppTheme(*qApp, false);
}

TEST_F(RecapDesktopTest, ClickOnTheCardOpensThePreviewThatKeepsTheController)
{
    auto *layer = new OverlayLayer(&m_host);
    DesktopRecapCard *card = showCard();
    m_host.resize(520, 900);
    // The layer isn't part of the host's layout, so it is sized by hand after the host has
    // changed.
    layer->setGeometry(m_host.rect());
    settle();
    // Hits the card's own surface near its top right corner rather than a button.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() - 12, 12));
    settle();
    ASSERT_EQ(layer->routes().size(), 1);
    OverlayRoute *route = layer->routes().first();
    EXPECT_EQ(route->name(), u"Stats Recap Preview"_s);
    auto *preview = route->findChild<DesktopRecapPreview *>();
    ASSERT_NE(preview, nullptr);
    drain();
    EXPECT_TRUE(m_controller->coversReady()); // the preview started the load
    QTest::mouseClick(child<QToolButton>(*preview, u"recapPreviewClose"_s), Qt::LeftButton);
    drain();
    EXPECT_TRUE(layer->routes().isEmpty());
    // Closing the preview must not dispose the controller, because the card still uses it.
    EXPECT_FALSE(m_controller->isDisposed());
}

TEST_F(RecapDesktopTest, SaveAddsPngToTheChosenName)
{
    struct Case
    {
        QString chosen;
        QString written;
    };

    DesktopRecapCard *card = showCard();
    // The ending is compared without regard to case, so "Recap.PNG" stays as it is. Only the end
    // of the name counts: "recap.png.txt" gets another ".png".
    for (const Case &c : {Case{u"recap"_s, u"recap.png"_s},
                          Case{u"Recap.PNG"_s, u"Recap.PNG"_s},
                          Case{u"recap.png.txt"_s, u"recap.png.txt.png"_s}}) {
        SCOPED_TRACE(c.chosen.toStdString());
        m_platform.chosen = m_dir.filePath(c.chosen);
        QTest::mouseClick(button(card, u"recapSaveButton"_s), Qt::LeftButton);
        drain();
        QFile file(m_dir.filePath(c.written));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QImage::fromData(file.readAll()).size(), QSize(1080, 1350));
        EXPECT_EQ(message(), u"Image saved"_s);
    }
    EXPECT_EQ(m_platform.dialogs.first(), u"Save image | dazzloom-2025.png"_s);
    // No question is expected: "Recap.PNG" is used just as chosen, and neither lengthened name
    // existed when it was written.
    EXPECT_TRUE(m_platform.questions.isEmpty());
    EXPECT_EQ(shares().size(), 3);
    EXPECT_TRUE(shares().first().contains(u"\"how\":\"save\""_s));
}

TEST_F(RecapDesktopTest, LengthenedNameThatExistsIsAskedAboutFirst)
{
    DesktopRecapCard *card = showCard();
    QFile existing(m_dir.filePath(u"recap.png"_s));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    // The dialog is given "recap" and so can't have asked about "recap.png". Once the ending is
    // added, that file turns out to exist, and the question has to be asked separately.
    m_platform.chosen = m_dir.filePath(u"recap"_s);

    m_platform.replace = false;
    QTest::mouseClick(button(card, u"recapSaveButton"_s), Qt::LeftButton);
    drain();
    ASSERT_EQ(m_platform.questions.size(), 1);
    EXPECT_EQ(m_platform.questions.first(), u"“recap.png” already exists. Replace it?"_s);
    // Reopened to read from the disk: after a refusal the old content must still be there, with no
    // message and no analytics event.
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "old");
    existing.close();
    EXPECT_EQ(message(), QString());
    EXPECT_TRUE(shares().isEmpty());

    m_platform.replace = true;
    QTest::mouseClick(button(card, u"recapSaveButton"_s), Qt::LeftButton);
    drain();
    // The count includes the question from the first, refused attempt.
    EXPECT_EQ(m_platform.questions.size(), 2);
    QFile replaced(m_dir.filePath(u"recap.png"_s));
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    const QByteArray bytes = replaced.readAll();
    EXPECT_EQ(QImage::fromData(bytes).size(), QSize(1080, 1350));
    EXPECT_EQ(shares().size(), 1);
}

TEST_F(RecapDesktopTest, CancelledSaveSaysAndLogsNothing)
{
    DesktopRecapCard *card = showCard();
    // An empty path stands for a cancelled dialog. That is no error, so nothing is reported, and
    // the button has to work again afterwards.
    m_platform.chosen.reset();
    QTest::mouseClick(button(card, u"recapSaveButton"_s), Qt::LeftButton);
    drain();
    EXPECT_EQ(message(), QString());
    EXPECT_TRUE(shares().isEmpty());
    EXPECT_TRUE(m_reports->reasons.isEmpty());
    EXPECT_TRUE(button(card, u"recapSaveButton"_s)->isEnabled());
}

TEST_F(RecapDesktopTest, UnwritableFolderFailsWithOneReport)
{
    DesktopRecapCard *card = showCard();
    // The parent folders don't exist and aren't created, so writing fails. The name already ends
    // in ".png", which keeps the replace question out of this test.
    m_platform.chosen = m_dir.filePath(u"missing/folder/recap.png"_s);
    QTest::mouseClick(button(card, u"recapSaveButton"_s), Qt::LeftButton);
    drain();
    EXPECT_EQ(message(), u"Couldn't make the image. Please try again."_s);
    EXPECT_EQ(m_reports->reasons, QStringList{u"stats recap"_s});
    EXPECT_TRUE(shares().isEmpty());
    // Both buttons have to come back after a failure too, or the user couldn't try again as the
    // message asks.
    EXPECT_TRUE(button(card, u"recapSaveButton"_s)->isEnabled());
    EXPECT_TRUE(button(card, u"recapCopyButton"_s)->isEnabled());
}

TEST_F(RecapDesktopTest, UnderAnHourOffersNoHoursAndLogsHoursFalse)
{
    // One microsecond short of an hour, the longest time that offers no hours.
    showCard(Duration(kRecapDesktopHour - 1));
    auto *preview = new DesktopRecapPreview(*m_controller, m_services);
    m_host.layout()->addWidget(preview);
    m_host.resize(520, 1000);
    drain();
    // The option itself stays on although its switch is hidden. The event below still says false,
    // so it reports what the picture shows and not the option.
    EXPECT_TRUE(m_controller->showHours());
    EXPECT_TRUE(child<SwitchRow>(*preview, u"recapShowHours"_s)->isHidden());
    // the load found no cover: the covers switch goes
    EXPECT_TRUE(child<SwitchRow>(*preview, u"recapShowCovers"_s)->isHidden());
    // The card is on screen as well and has a button of the same name, so the search starts from
    // the preview.
    QTest::mouseClick(button(preview, u"recapCopyButton"_s), Qt::LeftButton);
    drain();
    EXPECT_EQ(
        shares(),
        QStringList{u"stats_recap_shared {\"covers\":false,\"hours\":false,\"how\":\"copy\"}"_s});
}

TEST_F(RecapDesktopTest, PreviewOptionsAreSwitchesThatSetTheController)
{
    showCard();
    auto *preview = new DesktopRecapPreview(*m_controller, m_services);
    m_host.layout()->addWidget(preview);
    m_host.resize(520, 1000);
    drain();
    auto *hours = child<SwitchRow>(*preview, u"recapShowHours"_s);
    ASSERT_FALSE(hours->isHidden());
    EXPECT_EQ(hours->text(), u"Show hours"_s);
    EXPECT_TRUE(hours->isChecked());

    // a click anywhere on the row toggles it, Space and Enter from the keyboard too
    QTest::mouseClick(hours, Qt::LeftButton, {}, QPoint(10, hours->height() / 2));
    EXPECT_FALSE(m_controller->showHours());
    hours->setFocus();
    QTest::keyClick(hours, Qt::Key_Space);
    EXPECT_TRUE(m_controller->showHours());
    QTest::keyClick(hours, Qt::Key_Return);
    EXPECT_FALSE(m_controller->showHours());

    // the switch shows the controller's option when it changes elsewhere
    m_controller->setShowHours(true);
    drain();
    EXPECT_TRUE(hours->isChecked());
}

// Every address gives a picture of its own colour, made in `folder`.
class PictureFiles final : public RecapCoverFiles
{
public:
    explicit PictureFiles(QString folder)
        : m_folder(std::move(folder))
    {}

    // The same address serves as thumbnail and full picture, since fileFor can answer both.
    QString thumbnailUrlFor(const QString &url) const override { return url; }

    QCoro::Task<QString> fileFor(QString url) override
    {
        const int n = url.section(u'/', -1).toInt();
        QImage image(480, 360, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((n * 37) % 360, 140, 230));
        QPainter painter(&image);
        painter.setBrush(QColor::fromHsv((n * 37 + 160) % 360, 190, 140));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRect(140, 80, 200, 200));
        // Painting has to end before the image is saved below.
        painter.end();
        const QString path = m_folder + u"/cover%1.png"_s.arg(n);
        image.save(path);
        co_return path;
    }

private:
    QString m_folder;
};

TEST_F(RecapDesktopTest, WritesScreenshots)
{
    StatsRecap recap = recapOf(Duration(143 * kRecapDesktopHour));
    recap.artist = u"Aurelia Stone"_s;
    for (int i = 0; i < 9; ++i) {
        recap.covers.append(
            kit(ProjectStatusTypes::CompletedKept, {.imageUrl = u"https://p/%1"_s.arg(i)}));
    }
    // A service of its own, because the language changes during this test. It is declared before
    // the widgets, so it outlives them.
    LocaleService locale{[] { return std::optional<QString>(u"en"_s); }};
    locale.initialize();
    m_services.locale = &locale;
    RecapCardController covered(
        recap, std::make_shared<PictureFiles>(m_dir.path()), m_clock, u"dazzloom.app"_s);
    RecapCardController plain(recapOf(Duration(3 * kRecapDesktopHour)),
                              std::make_shared<NoRecapCoverFiles>(),
                              m_clock,
                              u"dazzloom.app"_s);
    plain.setShowHours(false); // the switch's off look

    QWidget cardHost;
    QWidget previewHost;
    QWidget plainHost;
    // Adding the part to the layout makes the host its parent, so the host deletes it. The hosts
    // are declared after both controllers and are gone before them.
    const auto place = [](QWidget &host, QWidget *part, QSize size, int margin) {
        host.resize(size);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(margin, margin, margin, margin);
        layout->addWidget(part);
        host.show();
    };
    place(cardHost, new DesktopRecapCard(covered, m_services), QSize(380, 170), 12);
    auto *preview = new DesktopRecapPreview(covered, m_services);
    place(previewHost, preview, QSize(520, 800), 0);
    place(plainHost, new DesktopRecapPreview(plain, m_services), QSize(520, 800), 0);
    drain();
    // Makes sure that all nine covers have arrived, since the screenshots would otherwise show an
    // unfinished state without failing.
    ASSERT_EQ(covered.covers().size(), 9);
    EXPECT_FALSE(child<SwitchRow>(*preview, u"recapShowCovers"_s)->isHidden());

    for (const QString &lang : {u"en"_s, u"de"_s}) {
        locale.setLocale(lang);
        // The new language has to reach the widgets, and a newly rendered card has to arrive,
        // before the pictures are taken.
        drain();
        writeScreenshot(cardHost, u"recap_card"_s, lang);
        writeScreenshot(previewHost, u"recap_preview_covers"_s, lang);
        writeScreenshot(plainHost, u"recap_preview"_s, lang);
    }
    // The local service ends with this test, so the pointer goes back to the fixture's own.
    m_services.locale = &m_locale;
}

// The page with its kits on 15 December 2025, when the state carries that year's recap.
class RecapOnStatsPageTest : public ::testing::Test
{
protected:
    RecapOnStatsPageTest()
    {
        // The date is set before the page and its cubit are built, so their first computation
        // already falls in the season of the recap.
        m_clock.setNow(at(2025, 12, 15, 12).instant());
        m_store.seed(u"selected_currency"_s, u"EUR"_s);
        runTask(m_preferences.initialize());
        m_locale.initialize();
        m_kits.publishProjects(fixtureKits());
        DesktopStatsPageServices services;
        services.locale = &m_locale;
        services.clock = &m_clock;
        services.analytics = &m_analytics;
        services.recapCovers = std::make_shared<NoRecapCoverFiles>();
        // The same fake clock supplies both the date and the timers, so no cover timeout can pass
        // by itself.
        services.recapTimers = &m_clock;
        services.recapFooterAddress = u"dazzloom.app"_s;
        m_page = std::make_unique<DesktopStatsPage>(
            std::make_unique<StatsCubit>(m_kits, m_preferences, m_analytics, m_clock), services);
        m_page->resize(1280, 900);
        m_page->show();
        settle();
    }

    // A fixed zone five hours behind UTC without summer time, so dates don't depend on the
    // machine. Being the first member, it is in force before the others are built and until they
    // are gone.
    ScopedTimeZone m_zone{"EST5"};
    FakeClock m_clock;
    InMemoryPreferences m_store;
    DazzSharedPreferences m_preferences{m_store, m_clock};
    RecordingSink m_sink;
    AnalyticsManager m_analytics{m_sink, m_clock};
    FakeKitListSource m_kits;
    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    // Declared last, so the page and its cubit are destroyed before the sources they read from.
    std::unique_ptr<DesktopStatsPage> m_page;
};

TEST_F(RecapOnStatsPageTest, CardFillsTheOverviewSlotWhileThereIsARecap)
{
    ASSERT_TRUE(m_page->cubit().state().recap.has_value());
    RecapCardController *controller = m_page->recapController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(m_page->overview()->recapCard(), m_page->recapCard());
    writeScreenshot(*m_page, u"stats_recap_1280"_s, u"en"_s);
    // Moves the option away from its default, so that a controller rebuilt by the refresh would be
    // noticed.
    controller->setShowHours(false);

    // a recomputation of the same year keeps the controller and the user's options
    m_page->cubit().refresh();
    settle();
    EXPECT_EQ(m_page->recapController(), controller);
    EXPECT_FALSE(controller->showHours());

    // February: no recap, no card
    m_clock.setNow(at(2026, 2, 1, 12).instant());
    m_page->cubit().refresh();
    settle();
    // Both the page and the overview have to drop the card; a pointer left in either would outlive
    // the recap.
    EXPECT_EQ(m_page->recapController(), nullptr);
    EXPECT_EQ(m_page->overview()->recapCard(), nullptr);
}

TEST(RecapFileTest, WritingReplacesAFileThatIsThere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"recap.png"_s);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // Confirms that the old content really is on the disk, so the check below proves a replacement
    // and not a first write.
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
    old.close();
    writeRecapFile(path, "new");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "new");
    // A missing folder raises an exception instead of being created, which is the failure the save
    // button turns into its message.
    EXPECT_THROW(writeRecapFile(dir.filePath(u"no/such/folder.png"_s), "x"), Error);
}

TEST(RecapMiniMosaicTest, CellsAreCentredInTheBorder)
{
    // Six cells and five gaps of 2 fill 35.2 of the 46, because 6 × 4.2 + 10 = 35.2. The remaining
    // 10.8 leave 5.4 on each side.
    EXPECT_NEAR(RecapMiniMosaic::cellSide(46), 4.2, 1e-9);
    EXPECT_NEAR(6 * RecapMiniMosaic::cellSide(46) + 5 * 2, 35.2, 1e-9);
}

} // namespace
} // namespace dazz::test
