/*
 * Runs the export page against the collection export service in a temporary folder and checks the
 * messages, the analytics events and the files left on disk. The clock, free space, downloads,
 * archive writing, save dialog and replace question are all supplied by the fixture, and a test
 * steers them by setting members before it clicks. A run starts only once the first sync is done,
 * then fetches photos if asked, writes the archive and offers to save it; clickExport() follows it
 * until it ends or waits for a download. The last two tests leave the fixture aside and try the
 * real save dialog and the size texts.
 */
#include "desktop/settings/export_page.h"

#include <atomic>
#include <future>

#include <gmock/gmock.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "fake_streaming_client.h"
#include "l10n/app_localizations_lookup.h"
#include "services/collection_export/export_photos.h"
#include "services/color_codes_service.h"
#include "settings_test_support.h"
#include "small_volume.h"
#include "started_task.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace dazz::test {
namespace {

// The page refers to the service and the service to the database, so they have to be taken down in
// that order.
class ExportPageTest : public SettingsTestBase
{
protected:
    void SetUp() override
    {
        SettingsTestBase::SetUp();
        ASSERT_TRUE(m_folders.isValid());
        CollectionExportOptions options;
        options.workDirectory = m_folders.filePath(u"work"_s);
        options.photoDirectory = m_folders.filePath(u"photos"_s);
        options.clock = &m_clock;
        // Gives the same answer whichever folder is asked about. m_free is read at each call, so a
        // test can set it after the service exists.
        options.freeDiskSpace = [this](const QString &) { return m_free; };
        options.clientFactory = [this] {
            // Each client notes its requests in the same list, so the size of that list counts
            // requests across runs.
            return std::make_unique<FakeStreamingClient>(true, &m_requestTimes, m_clock);
        };
        options.writeZip = [this](const std::filesystem::path &path, const ZipContents &contents) {
            // A run held here can go on only after m_zipRelease is set, so a test that sets
            // m_holdZip has to set the promise too.
            if (m_holdZip)
                m_zipReleased.wait();
            writeZipArchive(path, contents);
        };
        m_service = std::make_unique<CollectionExportService>(u"abc"_s, m_db, m_colors, options);
    }

    // Deleting the page gives up a run that is still going; settle() lets it wind down while the
    // service and the database are still there.
    void TearDown() override
    {
        delete m_page;
        settle();
        m_service.reset();
        SettingsTestBase::TearDown();
    }

    ExportPage &makePage()
    {
        ExportPageServices services;
        services.analytics = &m_analytics;
        services.crashReporter = nullptr;
        services.clock = &m_clock;
        // Takes the place of the real dialog: an empty m_saveAs acts as a dismissed dialog, a name
        // as a choice inside the temporary folder.
        services.saveDialog =
            [this](QWidget *, QString, QString proposed) -> QCoro::Task<std::optional<QString>> {
            // Noted before the answer, so dismissed dialogs count as well.
            m_proposed << proposed;
            if (!m_saveAs)
                co_return std::nullopt;
            co_return m_folders.filePath(*m_saveAs);
        };
        // Agrees to every replacement and notes the file name, so a test can see whether the
        // question was asked at all.
        services.replaceQuestion = [this](QWidget *, QString path) -> QCoro::Task<bool> {
            m_asked << QFileInfo(path).fileName();
            co_return true;
        };
        // Keeps the whole sequence of calls; one full run leaves true, false.
        services.keepAwake = [this](bool on) { m_awake.push_back(on); };
        // The source given here returns in the analytics events as source=settings.
        m_page = new ExportPage(*m_service, m_locale, services, u"settings"_s, false);
        m_layout->addWidget(m_page);
        showWindow();
        return *m_page;
    }

    // Acts out the end of the first sync, which the page waits for before it offers the export:
    // the queue is emptied, and an empty download is applied with a mark taken after that.
    // applyDownload() has to report true, otherwise the page would go on waiting.
    void synced()
    {
        clearQueue();
        const auto mark = runTask(m_db->queueMark());
        ASSERT_TRUE(runTask(m_db->applyDownload({}, 1, mark)));
        settle();
    }

    // Adds a kit whose photo has a web address, which makes the choice to include photos appear.
    void addPhotoKit()
    {
        exec(u"INSERT INTO projects (id, projectName, isWishList, drillType, "
             u"fullOrPartialDrillType, status, imageUrl) VALUES ('k1', 'Rose', 0, 'Square', "
             u"'Full', 'started', 'https://photos.test/rose.jpg')"_s);
    }

    QStringList messages() const
    {
        QStringList texts;
        for (const QLabel *label : m_page->findChildren<QLabel *>(u"exportMessage"_s))
            texts << label->text();
        return texts;
    }

    // Until the run has ended (the Export button is back) or waits for a download.
    void waitForRun()
    {
        // The number of requests is compared with the one noted before the click, so downloads of
        // an earlier run do not end the wait. The page has to be shown, because both conditions
        // use isVisible().
        pumpUntil([this] {
            return child<QPushButton>(*m_page, u"exportButton"_s)->isVisible()
                   || (m_requestTimes.size() > m_requestsBefore
                       && child<QPushButton>(*m_page, u"exportStopButton"_s)->isVisible());
        });
        settle();
    }

    void clickExport()
    {
        auto *button = child<QPushButton>(*m_page, u"exportButton"_s);
        ASSERT_TRUE(button->isVisible());
        // Has to be noted before the click, since the run may send its first request right away.
        m_requestsBefore = m_requestTimes.size();
        button->click();
        waitForRun();
    }

    // Takes the picture in English and German and returns to English, because the tests go on to
    // compare English texts.
    void screenshot(const QString &name)
    {
        m_window->resize(480, 640);
        writeSettingsScreenshot(*m_window, u"export_"_s + name, u"en"_s, [this] { settle(); });
        m_locale.setLocale(u"de"_s);
        settle();
        writeSettingsScreenshot(*m_window, u"export_"_s + name, u"de"_s, [this] { settle(); });
        m_locale.setLocale(u"en"_s);
        settle();
    }

    QTemporaryDir m_folders;
    ColorCodesService m_colors;
    std::unique_ptr<CollectionExportService> m_service;
    ExportPage *m_page = nullptr;
    // Empty means that no figure for the free space is known; the message about missing space then
    // leaves that part out.
    std::optional<std::int64_t> m_free;
    std::vector<std::chrono::nanoseconds> m_requestTimes;
    std::size_t m_requestsBefore = 0;
    // Empty means the save dialog is dismissed.
    std::optional<QString> m_saveAs;
    QStringList m_proposed;
    QStringList m_asked;
    std::vector<bool> m_awake;
    // set: the archive waits on its worker until m_zipRelease is set
    std::atomic<bool> m_holdZip = false;
    // Can be set only once, after which waiting on it returns at once for the rest of the test.
    std::promise<void> m_zipRelease;
    // Initialised from the promise above, so it has to stay below it. A shared future may be
    // waited on more than once, as when a test writes several archives.
    std::shared_future<void> m_zipReleased = m_zipRelease.get_future().share();
};

// Goes from the page waiting for its sync to three saves, which cover an added ending, a typed
// ending and an existing file.
TEST_F(ExportPageTest, WaitsForTheSyncThenExportsAndSaves)
{
    exec(u"INSERT INTO projects (id, projectName, isWishList, drillType, "
         u"fullOrPartialDrillType, status) VALUES ('k1', 'Rose', 0, 'Square', 'Full', "
         u"'started')"_s);
    makePage();
    EXPECT_TRUE(child<QWidget>(*m_page, u"exportWaitingTile"_s)->isVisible());
    EXPECT_FALSE(child<QPushButton>(*m_page, u"exportButton"_s)->isVisible());
    screenshot(u"waiting"_s);

    synced();
    EXPECT_FALSE(child<QWidget>(*m_page, u"exportWaitingTile"_s)->isVisible());
    EXPECT_EQ(child<QLabel>(*m_page, u"exportSummary"_s)->text(), u"1 project"_s);
    // The only kit has no photo, so there is nothing to include.
    EXPECT_FALSE(child<QCheckBox>(*m_page, u"exportIncludePhotos"_s)->isVisible());

    m_saveAs = u"Mine"_s;
    clickExport();
    ASSERT_EQ(m_proposed.size(), 1);
    EXPECT_TRUE(m_proposed[0].startsWith(u"DazzLoom collection "_s));
    EXPECT_THAT(messages(), ElementsAre(u"Saved as Mine.zip"_s));
    EXPECT_TRUE(QFileInfo::exists(m_folders.filePath(u"Mine.zip"_s)));
    screenshot(u"ready"_s);

    EXPECT_THAT(m_events.named(u"export_started"_s),
                ElementsAre(u"export_started kind=data source=settings platform=desktop "
                            u"guest=false"_s));
    const QStringList completed = m_events.named(u"export_completed"_s);
    ASSERT_EQ(completed.size(), 1);
    EXPECT_TRUE(completed[0].startsWith(
        u"export_completed kind=data source=settings platform=desktop guest=false "
        u"project_count=1 wishlist_count=0 photo_count=0 stock_count=0 custom_color_count=0 "
        u"size_bytes="_s));
    // The size in bytes stands between the two checked parts and is left open, as it depends on
    // the archive.
    EXPECT_TRUE(completed[0].endsWith(u" outcome=saved photos_missing=0"_s));

    // a name that already ends in .zip, in capitals, stays as typed
    m_saveAs = u"Other.ZIP"_s;
    clickExport();
    EXPECT_THAT(messages(), ElementsAre(u"Saved as Other.ZIP"_s));
    // Neither Mine.zip nor Other.ZIP existed when it was saved, so there was nothing to ask about
    // yet.
    EXPECT_TRUE(m_asked.isEmpty());

    // ".zip" appended after the dialog: replacing an existing file is asked first
    m_saveAs = u"Mine"_s;
    clickExport();
    EXPECT_THAT(m_asked, ElementsAre(u"Mine.zip"_s));
    EXPECT_THAT(messages(), ElementsAre(u"Saved as Mine.zip"_s));
}

// A finished archive outlives a dismissed dialog: the next click offers it again and does not
// start another run.
TEST_F(ExportPageTest, ADismissedSaveWithPhotosOffersTheSameArchiveAgain)
{
    addPhotoKit();
    // Opening a file for writing does not create its folder.
    QDir().mkpath(m_folders.filePath(u"photos"_s));
    // Places the photo where the service looks for an earlier download, named after the key of its
    // address. The run then needs no request, which the last check confirms.
    QFile cached(m_folders.filePath(u"photos/"_s + exportCacheKey(u"https://photos.test/rose.jpg"_s)
                                    + u".jpg"_s));
    ASSERT_TRUE(cached.open(QIODevice::WriteOnly));
    cached.write("jpeg");
    cached.close();
    makePage();
    synced();
    auto *include = child<QCheckBox>(*m_page, u"exportIncludePhotos"_s);
    ASSERT_TRUE(include->isVisible());
    include->click();

    clickExport();
    // Dismissing the dialog is the user's choice, not an error, so nothing is said.
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_THAT(m_awake, ElementsAre(true, false));
    // value(0) gives an empty string when there is no event, so the check fails cleanly and does
    // not read past the list.
    EXPECT_THAT(m_events.named(u"export_completed"_s).value(0).contains(u"outcome=cancelled"_s),
                true);

    // dismissed again: still the same archive, however often it is offered
    clickExport();
    m_saveAs = u"Photos"_s;
    clickExport();
    ASSERT_EQ(m_proposed.size(), 3);
    // The same proposed name three times shows that the later clicks offer the first archive.
    EXPECT_EQ(m_proposed[0], m_proposed[1]);
    EXPECT_EQ(m_proposed[0], m_proposed[2]);
    EXPECT_THAT(m_awake, ElementsAre(true, false)); // no new run
    EXPECT_THAT(messages(), ElementsAre(u"Saved as Photos.zip"_s));
    EXPECT_TRUE(m_requestTimes.empty());
}

// Ends a run in two ways while its download hangs: with the Stop button and by closing the page.
// The two differ in the stage they report and in what becomes of the photo folder.
TEST_F(ExportPageTest, StopDiscardsTheDownloadsAndClosingKeepsThem)
{
    addPhotoKit();
    makePage();
    synced();
    child<QCheckBox>(*m_page, u"exportIncludePhotos"_s)->click();
    clickExport();
    // clickExport() has returned although the run goes on, because the download is waiting for an
    // answer.
    ASSERT_EQ(m_requestTimes.size(), 1u);
    EXPECT_TRUE(child<QProgressBar>(*m_page, u"exportProgressBar"_s)->isVisible());
    EXPECT_EQ(child<QLabel>(*m_page, u"exportStatus"_s)->text(), u"Downloading photos: 0 of 1"_s);
    screenshot(u"downloading"_s);

    auto *stopButton = child<QPushButton>(*m_page, u"exportStopButton"_s);
    stopButton->click();
    // There is 1 request so far. With the old mark of 0 the wait could end at once while the Stop
    // button still shows; with 2 it cannot, as 1 is not more than 2.
    m_requestsBefore = m_requestTimes.size() + 1; // only the end of the run counts now
    waitForRun();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(child<QPushButton>(*m_page, u"exportButton"_s)->isVisible());
    EXPECT_THAT(m_events.named(u"export_failed"_s),
                ElementsAre(u"export_failed kind=photos source=settings platform=desktop "
                            u"guest=false stage=stopped reason=ExportCancelledException"_s));
    // Stopping throws the downloaded photos away together with their folder.
    EXPECT_FALSE(QFileInfo::exists(m_folders.filePath(u"photos"_s)));

    clickExport();
    ASSERT_EQ(m_requestTimes.size(), 2u);
    // Closes the page in the middle of the download. The run then has to end and report itself
    // without a page, so the test waits for its event and not for a button.
    delete m_page;
    m_page = nullptr;
    pumpUntil([this] { return m_events.named(u"export_failed"_s).size() == 2; });
    EXPECT_EQ(m_events.named(u"export_failed"_s).value(1),
              u"export_failed kind=photos source=settings platform=desktop guest=false "
              u"stage=cancelled reason=ExportCancelledException"_s);
    // Unlike after Stop, the photo folder is still there for a later export.
    EXPECT_TRUE(QFileInfo::exists(m_folders.filePath(u"photos"_s)));
}

TEST_F(ExportPageTest, NoSpaceShowsBothSizesInTheErrorColour)
{
    addPhotoKit();
    // Exactly 10 MB, as the message repeats, and less than the export asks for.
    m_free = 10 * 1'048'576;
    makePage();
    synced();
    child<QCheckBox>(*m_page, u"exportIncludePhotos"_s)->click();
    clickExport();
    EXPECT_THAT(messages(),
                ElementsAre(u"Not enough free space. The export needs about 21\u00A0MB, and this "
                            u"device has 10\u00A0MB free. Free some space and try again."_s));
    screenshot(u"no_space"_s);
    // The stage "space" marks the check made during the run, as opposed to "save", which is
    // reported when the chosen target turns out to be full.
    EXPECT_EQ(m_events.named(u"export_failed"_s).value(0),
              u"export_failed kind=photos source=settings platform=desktop guest=false "
              u"stage=space reason=ExportNoSpaceException"_s);
}

// A file that is missing or cannot be read gives an empty array, so the comparisons fail on their
// own without a separate check.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The work folder on one volume and the target a full stick: the common case.
TEST_F(ExportPageTest, ASaveOntoAFullVolumeKeepsTheOlderArchiveAndLeavesNoPart)
{
    const QString stick = m_folders.filePath(u"stick"_s);
    ASSERT_TRUE(QDir().mkpath(stick));
    // Has to live until the end of the test, as the folder is a small volume of its own only while
    // this object exists.
    const SmallVolume volume(stick, "256k");
    // Mounting is not permitted everywhere, and without a real small volume the test would show
    // nothing, so it is skipped.
    if (!volume.mounted())
        GTEST_SKIP() << "no mount namespace here";
    const QByteArray older(20000, 'o');
    {
        QFile file(stick + u"/Mine.zip"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(older), older.size());
    }
    QFile filler(stick + u"/filler"_s);
    // Unbuffered, so a full volume shows at once as a short or failed write. With a buffer,
    // write() could still report success and the loop would run past the real limit.
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    while (filler.write(QByteArray(4096, 'f')) == 4096) {
    }
    filler.close();

    exec(u"INSERT INTO projects (id, projectName, isWishList, drillType, "
         u"fullOrPartialDrillType, status) VALUES ('k1', 'Rose', 0, 'Square', 'Full', "
         u"'started')"_s);
    makePage();
    synced();
    // Saves below the mounted folder, so the archive has to cross from one volume to another.
    m_saveAs = u"stick/Mine"_s;
    clickExport();
    // Names no free amount, because m_free was left empty.
    EXPECT_THAT(messages(),
                ElementsAre(u"Not enough free space. The export needs about 1\u00A0MB. Free some "
                            u"space and try again."_s));
    // The older archive is unchanged byte for byte, and the listing below shows that no partial
    // file was left beside it.
    EXPECT_EQ(readAll(stick + u"/Mine.zip"_s), older);
    EXPECT_THAT(QDir(stick).entryList(QDir::Files, QDir::Name),
                ElementsAre(u"Mine.zip"_s, u"filler"_s));
    EXPECT_THAT(m_events.named(u"export_failed"_s).value(0).toStdString(),
                testing::HasSubstr("stage=save reason=ExportNoSpaceException"));
    EXPECT_FALSE(QDir(m_folders.filePath(u"work"_s)).entryList({u"*.zip"_s}).isEmpty())
        << "the archive stays in the work folder";

    // with room again, the next try replaces the older archive
    ASSERT_TRUE(QFile::remove(stick + u"/filler"_s));
    // m_saveAs is still set, so this click saves to the same place as the failed try.
    clickExport();
    EXPECT_THAT(messages(), ElementsAre(u"Saved as Mine.zip"_s));
    const QByteArray saved = readAll(stick + u"/Mine.zip"_s);
    // Zip archives begin with these two letters, while the older content was nothing but "o".
    EXPECT_TRUE(saved.startsWith("PK")) << "a whole archive in place of the older one";
    EXPECT_THAT(QDir(stick).entryList(QDir::Files), ElementsAre(u"Mine.zip"_s));
}

// Uses ftp addresses, which the export does not download, so all three photos end up missing while
// the export itself succeeds.
TEST_F(ExportPageTest, MissingPhotosAreToldWithoutTheErrorColour)
{
    for (const QString &id : {u"k1"_s, u"k2"_s, u"k3"_s}) {
        exec(u"INSERT INTO projects (id, projectName, isWishList, drillType, "
             u"fullOrPartialDrillType, status, imageUrl) VALUES (?, 'Old', 0, 'Square', 'Full', "
             u"'started', ?)"_s,
             {id, QString(u"ftp://old.test/"_s + id + u".jpg"_s)});
    }
    makePage();
    synced();
    child<QCheckBox>(*m_page, u"exportIncludePhotos"_s)->click();
    m_saveAs = u"Old"_s;
    // Stops the run while the archive is being written, a state that would otherwise pass too
    // quickly to check.
    m_holdZip = true;
    // Clicked directly, because clickExport() would wait for the end of a run that is being held.
    child<QPushButton>(*m_page, u"exportButton"_s)->click();
    pumpUntil([this] {
        return child<QLabel>(*m_page, u"exportStatus"_s)->text() == u"Putting the file together…"_s;
    });
    // Once the archive is being put together, stopping is no longer offered.
    EXPECT_FALSE(child<QPushButton>(*m_page, u"exportStopButton"_s)->isVisible());
    screenshot(u"building"_s);
    m_zipRelease.set_value();
    waitForRun();

    EXPECT_THAT(messages(),
                ElementsAre(u"Saved as Old.zip"_s,
                            u"3 photos couldn't be downloaded. They're listed in the file with "
                            u"their links."_s));
    // name() gives the colour as #rrggbb, the form searched for in the labels' style sheets.
    const QString errorColour = appliedTheme().errorText.name();
    for (const QLabel *label : m_page->findChildren<QLabel *>(u"exportMessage"_s))
        EXPECT_FALSE(label->styleSheet().contains(errorColour));
    const QStringList completed = m_events.named(u"export_completed"_s);
    ASSERT_EQ(completed.size(), 1);
    // photo_count counts the photos the kits refer to, including those that could not be fetched,
    // so it and photos_missing are both 3.
    EXPECT_TRUE(completed[0].startsWith(u"export_completed kind=photos source=settings "
                                        u"platform=desktop guest=false project_count=3 "
                                        u"wishlist_count=0 photo_count=3 stock_count=0 "
                                        u"custom_color_count=0 size_bytes="_s));
    EXPECT_TRUE(completed[0].endsWith(u" outcome=saved photos_missing=3"_s));
}

// Checks the one part the fixture replaces: the dialog that chooses the path.
TEST(ExportSaveDialogTest, TheRealDialogGivesTheNameTypedAndSaved)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(u"collection.zip"_s);
    QWidget window;
    window.show();

    // The task is started and left waiting, since it can end only when the open dialog is answered
    // further down.
    StartedTask<std::optional<QString>> chosen(
        chooseExportPath(&window, u"Export collection"_s, u"DazzLoom collection.zip"_s));
    auto *dialog = window.findChild<QFileDialog *>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    // The name of the field inside Qt's own file dialog; a dialog drawn by the platform would have
    // no such child.
    auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), u"DazzLoom collection.zip"_s);
    // A full path, so the result does not depend on the folder the dialog happens to show.
    name->setText(target);
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    clickFromTheEventLoop(buttons->button(QDialogButtonBox::Save));
    ASSERT_TRUE(chosen.ended());
    EXPECT_EQ(chosen.value(), target);
}

// Sizes below 1024 MB are given in whole megabytes, larger ones in gigabytes with the decimal sign
// of the language. A non-breaking space keeps number and unit on one line.
TEST(ExportSizeTextTest, MegabytesAndGigabytes)
{
    const auto en = lookupAppLocalizations(u"en"_s);
    const auto de = lookupAppLocalizations(u"de"_s);
    EXPECT_EQ(exportSizeText(25 * 1'048'576, *en), u"25\u00A0MB"_s);
    // A single byte reads as 1 MB, so a size that is not empty is never shown as 0.
    EXPECT_EQ(exportSizeText(1, *en), u"1\u00A0MB"_s);
    // One byte short of 1024 MB stays at 1023 MB and is not rounded up to the next unit.
    EXPECT_EQ(exportSizeText(1'073'741'823, *en), u"1023\u00A0MB"_s);
    // 1.5 times 1,073,741,824 bytes.
    EXPECT_EQ(exportSizeText(1'610'612'736, *en), u"1.5\u00A0GB"_s);
    EXPECT_EQ(exportSizeText(1'610'612'736, *de), u"1,5\u00A0GB"_s);
}

} // namespace
} // namespace dazz::test
