// Kit autofill in the desktop kit editor: the bar's three bodies, the marks, the price note
// and the link offer, over a real autofill controller whose backend is scripted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "blocs/kit_autofill_controller.h"
#include "blocs/project_editor_controller.h"
#include "dazz_build_paths.h"
#include "desktop/kit_autofill/desktop_kit_autofill_bar.h"
#include "desktop/kit_autofill/kit_autofill_marks.h"
#include "editor_fakes.h"
#include "editor_test_support.h"
#include "fake_clock.h"
#include "scripted_http_client.h"
#include "services/kit_autofill/kit_autofill_api.h"
#include "services/kit_autofill/kit_autofill_fetcher.h"
#include "widget_helpers.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace dazz {
namespace {

using test::child;

// No shop page ever comes; a picture comes only for the addresses in `pictures`.
class NoPages final : public KitAutofillPages
{
public:
    // Finishes without suspending and carries the page's id back with "network" and no content, so
    // whatever a test sees filled in came from the scripted backend.
    QCoro::Task<KitAutofillFetched> fetch(KitAutofillFetch page) override
    {
        co_return KitAutofillFetched{page.id, {}, u"network"_s, {}, {}, {}, 1};
    }

    QCoro::Task<std::optional<QString>> downloadCover(QString url, QString) override
    {
        // The address is noted before the lookup, so misses count as well as hits and a repeated
        // address is listed twice. The map's value is the path of a local file that stands for the
        // download.
        asked.append(url);
        co_return pictures.contains(url) ? std::optional(pictures.value(url)) : std::nullopt;
    }

    QStringList asked;
    QMap<QString, QString> pictures;
};

// A one-colour PNG in `dir`, as a shop's cover picture.
QString drawnPicture(const QTemporaryDir &dir, QSize size, const QColor &colour)
{
    // The file name is fixed, so a second call with the same directory overwrites the first
    // picture. The path is good only while the caller keeps `dir` alive, since QTemporaryDir
    // removes its files when destroyed.
    const QString path = dir.filePath(u"cover.png"_s);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    picture.save(path);
    return path;
}

// Builds the backend's finished answer for one kit, with six entries under "fields". The size is
// given in centimetres and inches, and the price is in EUR, which differs from the default
// currency the fixture sets. Tests change single fields of the returned value before they hand it
// to `m_answer`.
Json filledKit(bool versions = false)
{
    Json result = {
        {"kind", "kit"},
        {"shopName", "Dotty Shop"},
        {"fields",
         {{"name", "Sunset Bay"},
          {"shop", "Dotty Shop"},
          {"size",
           {{"cm", {{"width", 30}, {"height", 40}}}, {"in", {{"width", 11.8}, {"height", 15.7}}}}},
          {"shape", "round"},
          {"colors", 42},
          {"price", {{"amount", 24.99}, {"currency", "EUR"}}}}}};
    if (versions) {
        // The two versions differ in what they carry: the first has a shape and a price of 19.9,
        // the second has no shape, a width of 40.5 and a price of 29. The differing numbers let a
        // test tell which version was picked.
        result["versions"] = Json::array({{{"title", "Small"},
                                           {"fields",
                                            {{"shape", "square"},
                                             {"size",
                                              {{"cm", {{"width", 30}, {"height", 40}}},
                                               {"in", {{"width", 11.8}, {"height", 15.7}}}}},
                                             {"price", {{"amount", 19.9}, {"currency", "EUR"}}}}}},
                                          {{"title", "Large"},
                                           {"fields",
                                            {{"size",
                                              {{"cm", {{"width", 40.5}, {"height", 50}}},
                                               {"in", {{"width", 16}, {"height", 19.7}}}}},
                                             {"price", {{"amount", 29}, {"currency", "EUR"}}}}}}});
    }
    return {
        {"lookupId", "L1"}, {"url", "https://shop.de/kit"}, {"status", "done"}, {"result", result}};
}

// Opens a real editor with a real autofill controller on a fake clock and scripted HTTP.
// `m_answer` steers the backend: when set, a lookup is answered at once; when empty, the request
// stays open and the bar keeps showing that it is reading, until the test releases a response
// itself. The value is read when the request arrives, so it has to be set before the link is sent.
class KitAutofillBarTest : public testing::Test
{
protected:
    KitAutofillBarTest()
    {
        // The source is global to the process, so TearDown puts an empty one back; otherwise later
        // tests would inherit USD. USD against the answer's EUR is what makes the price note
        // appear.
        setDefaultCurrencyCodeSource([] { return u"USD"_s; });
        m_http.setHandler([this](const HttpRequest &request) -> std::optional<HttpResponse> {
            // Outcome reports are answered straight away, even while `m_answer` is empty, so only
            // the lookup itself can be left waiting.
            if (request.url.path().endsWith(u"/outcome"_s))
                return HttpResponse{200, {}, "{}", {}};
            if (!m_answer)
                return std::nullopt;
            return HttpResponse{200, {}, QByteArray::fromStdString(m_answer->dump()), {}};
        });
    }

    void SetUp() override { open(u"en"_s); }

    void TearDown() override
    {
        // The editor is a child of the window's page but was given `*m_locale`, and `m_locale` is
        // destroyed before `m_window`. Deleting the editor here ends it while the objects it
        // refers to still exist. The QPointer turns null by itself, so a test that has already
        // deleted the editor does no harm.
        delete m_editor;
        test::settle();
        // a cover upload left waiting by a closed editor fails as the photo service stops
        for (std::size_t i = 0; i < m_photos.uploads.size(); ++i) {
            if (!m_photos.uploads[i]->answer.answered)
                m_photos.failOffline(i);
        }
        setDefaultCurrencyCodeSource({});
    }

    // Replaces the current editor with a fresh one in `language`. With `stored` the editor gets an
    // existing kit and no autofill; otherwise it starts a new kit with one. SetUp has already
    // opened an English editor, so a test calls this only to get another language or a stored kit.
    void open(const QString &language, bool stored = false)
    {
        // The old editor has to go before `m_locale` is assigned below, because that assignment
        // destroys the locale service the editor was given.
        delete m_editor;
        test::settle();
        m_locale = std::make_unique<LocaleService>(
            [language] { return std::optional<QString>(language); });
        m_locale->install();
        m_locale->initialize();
        std::optional<Project> kit;
        if (stored) {
            kit = Project(DrillType::Square,
                          FullOrPartialDrillType::Full,
                          ProjectStatusTypes::Started,
                          {})
                      .copyWith({.documentID = u"k1"_s, .projectName = u"Owl"_s});
            m_repository.setKits({*kit});
        }
        auto controller = std::make_unique<ProjectEditorController>(
            ProjectEditorServices{m_repository, m_photos, m_analytics, m_clock}, false, kit);
        std::unique_ptr<KitAutofillController> autofill;
        if (!stored) {
            auto api = std::make_shared<KitAutofillApi>(
                m_http,
                m_clock,
                u"https://backend.test"_s,
                []() -> QCoro::Task<std::optional<QString>> { co_return u"tok"_s; },
                []() -> QCoro::Task<QString> { co_return u"1.0"_s; });
            // The autofill takes a reference to the controller object. Moving the unique_ptr into
            // the editor further down moves only the pointer, so the reference stays valid.
            autofill = std::make_unique<KitAutofillController>(
                *controller, KitAutofillServices{api, m_pages, m_analytics, m_clock, u"/tmp"_s});
        }
        m_autofill = autofill.get();
        DesktopEditorServices services{*m_locale, &m_flow, nullptr, false, {}};
        m_editor = new DesktopProjectEditor(
            std::move(controller), std::move(autofill), std::move(services), m_window.page);
        m_window.page->layout()->addWidget(m_editor);
        // `shown` asks isVisible, which is true only when all the parents are shown too, so the
        // window must be on show before any text is checked.
        m_window.window.show();
        test::settle();
    }

    // Null for a stored kit, which has no autofill. The helpers that dereference it, `linkBox`,
    // `shown` and `readInBox`, may be called only when the bar exists.
    QWidget *bar() const { return m_editor->findChild<QWidget *>(u"desktopKitAutofillBar"_s); }

    QLineEdit *linkBox() const { return child<QLineEdit>(*bar(), u"kitAutofillLinkBox"_s); }

    QString shown(const QString &name) const
    {
        auto *label = bar()->findChild<QLabel *>(name);
        // An empty result stands for a label that is missing, hidden or blank alike.
        return label && label->isVisible() ? label->text() : QString();
    }

    // Types the link and presses Return as a user would. With `m_answer` set, the answer has been
    // handled by the time this returns; without it, the bar is left reading.
    void readInBox(const QString &text)
    {
        QLineEdit *box = linkBox();
        box->setFocus();
        box->clear();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        test::settle();
    }

    // The marks shown in the editor, by the text of the label they follow.
    QStringList markedLabels() const
    {
        QStringList labels;
        for (auto *mark : m_editor->findChildren<KitAutofillMark *>(u"kitAutofillMark"_s)) {
            auto *label = qobject_cast<QLabel *>(mark->parentWidget());
            // isVisibleTo asks only about the widgets between the mark and the editor, so the
            // result does not depend on the window being shown. Marks whose parent is not a label
            // are left out.
            if (mark->isVisibleTo(m_editor) && label)
                labels.append(label->text());
        }
        // Sorting makes the expected lists independent of where the fields stand in the form.
        labels.sort();
        return labels;
    }

    // The texts a version row shows, top to bottom.
    static QStringList rowTexts(const QWidget *row)
    {
        QStringList texts;
        for (auto *label : row->findChildren<QLabel *>()) {
            if (!label->text().isEmpty()) // the radio circle has none
                texts.append(label->text());
        }
        return texts;
    }

    QString priceNote() const
    {
        auto *note = m_editor->findChild<QLabel *>(u"kitAutofillPriceNote"_s);
        return note && note->isVisibleTo(m_editor) ? note->text() : QString();
    }

    // Writes the window as `<name>_<light|dark>_<language>.png`, built afresh in each theme.
    void
    screenshots(const QString &name, const QString &language, const std::function<void()> &drive)
    {
        QDir().mkpath(QString::fromUtf8(DAZZ_SCREENSHOT_DIR));
        for (const bool dark : {false, true}) {
            // The theme is set before `open`, so the editor is built under it. "kit_autofill_bar"
            // in German gives kit_autofill_bar_light_de.png and kit_autofill_bar_dark_de.png.
            // `drive` runs once for each theme and must therefore set up everything it needs
            // again.
            applyAppTheme(*qApp, dark);
            open(language);
            drive();
            test::settle();
            const QString path = QString::fromUtf8(DAZZ_SCREENSHOT_DIR) + u'/' + name
                                 + (dark ? u"_dark_"_s : u"_light_"_s) + language + u".png"_s;
            EXPECT_TRUE(m_window.window.grab().save(path)) << path.toStdString();
        }
        // The theme belongs to the application, so it is set back to light for whatever runs next.
        applyAppTheme(*qApp, false);
    }

    test::FakeClock m_clock;
    test::RecordingAnalyticsSink m_events;
    AnalyticsManager m_analytics{m_events, m_clock};
    test::EditorTestRepository m_repository;
    test::FakeEditorPhotos m_photos;
    test::ScriptedHttpClient m_http;
    std::optional<Json> m_answer;
    std::shared_ptr<NoPages> m_pages = std::make_shared<NoPages>();
    test::RecordingFlow m_flow;
    test::EditorWindow m_window;
    std::unique_ptr<LocaleService> m_locale;
    QPointer<DesktopProjectEditor> m_editor;
    KitAutofillController *m_autofill = nullptr;
};

TEST_F(KitAutofillBarTest, ReadsALinkFillsTheFormWithMarksAndUndoes)
{
    ASSERT_TRUE(bar());
    EXPECT_EQ(shown(u"kitAutofillTitle"_s), u"Fill in from a shop link"_s);
    EXPECT_EQ(linkBox()->placeholderText(), u"Paste the link to the kit's page"_s);
    EXPECT_THAT(markedLabels(), testing::IsEmpty());

    readInBox(u"https://www.shop.de/kit"_s);
    EXPECT_EQ(shown(u"kitAutofillReadingText"_s), u"Reading the kit's page…"_s);
    EXPECT_EQ(shown(u"kitAutofillReadingLink"_s), u"shop.de/kit"_s);
    ASSERT_TRUE(bar()->findChild<KitAutofillReadingDrills *>());

    m_http.release(HttpResponse{200, {}, QByteArray::fromStdString(filledKit().dump()), {}});
    test::settle();
    EXPECT_EQ(shown(u"kitAutofillFilledTitle"_s), u"Filled in from Dotty Shop"_s);
    EXPECT_EQ(shown(u"kitAutofillFilledBody"_s), u"6 details. Check them, then save."_s);
    EXPECT_TRUE(bar()->findChild<QWidget *>(u"kitAutofillLegend"_s));
    // Six details give seven marks, because the one size entry fills both Width and Height.
    EXPECT_THAT(markedLabels(),
                testing::ElementsAre(u"Drill Type"_s,
                                     u"Height"_s,
                                     u"Number of Colors"_s,
                                     u"Obtained From"_s,
                                     u"Price"_s,
                                     u"Project Name"_s,
                                     u"Width"_s));
    EXPECT_EQ(priceNote(), u"The shop's price is in Euro. Your default is US Dollar."_s);
    EXPECT_EQ(m_editor->field(ProjectTextField::ProjectName)->lineEdit()->text(), u"Sunset Bay"_s);

    // the user's own edit takes the field's mark away
    QLineEdit *name = m_editor->field(ProjectTextField::ProjectName)->lineEdit();
    QTest::keyClicks(name, u"!"_s);
    test::settle();
    EXPECT_FALSE(markedLabels().contains(u"Project Name"_s));

    QTest::mouseClick(child<QPushButton>(*bar(), u"kitAutofillUndo"_s), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(shown(u"kitAutofillTitle"_s), u"Fill in from a shop link"_s);
    EXPECT_EQ(linkBox()->text(), QString());
    EXPECT_THAT(markedLabels(), testing::IsEmpty());
    EXPECT_EQ(priceNote(), QString());
    EXPECT_EQ(m_editor->field(ProjectTextField::Cost)->lineEdit()->text(), QString());
    // Undo clears what the autofill wrote, such as the cost, but keeps a field the user has edited
    // since: the name stays "Sunset Bay!".
    EXPECT_EQ(name->text(), u"Sunset Bay!"_s);
}

TEST_F(KitAutofillBarTest, OffersTheVersionsAndPicksOne)
{
    m_answer = filledKit(true);
    readInBox(u"shop.de/kit"_s);
    EXPECT_EQ(shown(u"kitAutofillFilledBody"_s),
              u"The shop sells this kit in 2 versions. Which one is yours?"_s);
    QPushButton *small = child<QPushButton>(*bar(), u"kitAutofillVersion0"_s);
    // The row shows shape, size and price but not the version's title, and 19.9 is written with
    // two decimals.
    EXPECT_THAT(rowTexts(small), testing::ElementsAre(u"Square"_s, u"30 × 40 cm"_s, u"€19.90"_s));
    // the compact rows stand close together, each as low as its two lines allow
    QPushButton *large = child<QPushButton>(*bar(), u"kitAutofillVersion1"_s);
    // QRect::bottom() is the last row of pixels inside the rectangle, so the extra 1 makes this
    // the true gap. A row at 0 with height 52 has its bottom at 51; the next at 56 gives 56 - 51 -
    // 1 = 4.
    EXPECT_EQ(large->y() - small->geometry().bottom() - 1, 4);
    EXPECT_LE(small->height(), 52);
    // The list ends exactly where its last row does, with no spare space below.
    EXPECT_EQ(child<QWidget>(*bar(), u"kitAutofillVersions"_s)->height(),
              large->geometry().bottom() + 1);
    QTest::mouseClick(child<QPushButton>(*bar(), u"kitAutofillVersion1"_s), Qt::LeftButton);
    test::settle();
    EXPECT_FALSE(bar()->findChild<QWidget *>(u"kitAutofillVersions"_s));
    EXPECT_EQ(m_editor->field(ProjectTextField::Width)->lineEdit()->text(), u"40.5"_s);
    EXPECT_EQ(m_editor->field(ProjectTextField::Cost)->lineEdit()->text(), u"29"_s);
}

TEST_F(KitAutofillBarTest, AVersionRowNamesTheShapeInTheUsersLanguage)
{
    // Reopening comes first because the editor takes its language when it is built. Only the shape
    // changes with the language; size and price read as they do in English.
    open(u"de"_s);
    m_answer = filledKit(true);
    readInBox(u"shop.de/kit"_s);
    EXPECT_THAT(rowTexts(child<QPushButton>(*bar(), u"kitAutofillVersion0"_s)),
                testing::ElementsAre(u"Eckig"_s, u"30 × 40 cm"_s, u"€19.90"_s));
}

TEST_F(KitAutofillBarTest, AnEmptyBoxIsNotALinkAndAnEditedKitShowsNoAutofill)
{
    QTest::mouseClick(child<QPushButton>(*bar(), u"kitAutofillFillIn"_s), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(shown(u"kitAutofillNoticeTitle"_s), u"This doesn't look like a link."_s);
    EXPECT_EQ(bar()->findChild<QLabel *>(u"kitAutofillNoticeBody"_s), nullptr);
    // The empty box is turned down before anything is sent to the backend.
    EXPECT_TRUE(m_http.requests().empty());

    // the offer under the link field reads what the field holds
    QLineEdit *link = m_editor->field(ProjectTextField::ObtainedFromUrl)->lineEdit();
    auto *offer = m_editor->findChild<KitAutofillLinkOffer *>();
    ASSERT_TRUE(offer);
    EXPECT_FALSE(offer->isVisibleTo(m_editor));
    // the price fields stay where the pointer may be heading while the offer comes and goes
    QLineEdit *price = m_editor->field(ProjectTextField::Cost)->lineEdit();
    // Positions are mapped to the editor because the price box and the offer may have different
    // parents, whose own coordinates could not be compared.
    const auto priceAt = [this, price] { return price->mapTo(m_editor, QPoint(0, 0)); };
    const QPoint before = priceAt();
    QTest::keyClicks(link, u"https://shop.de/owl"_s);
    test::settle();
    EXPECT_TRUE(offer->isVisibleTo(m_editor));
    EXPECT_EQ(priceAt(), before);
    const QRect offerArea(offer->mapTo(m_editor, QPoint(0, 0)), offer->size());
    EXPECT_LE(offerArea.bottom(), before.y()) << "the offer stands above the price, on no field";
    m_answer = filledKit();
    QTest::mouseClick(offer->fillInButton(), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(shown(u"kitAutofillFilledTitle"_s), u"Filled in from Dotty Shop"_s);
    EXPECT_FALSE(offer->isVisibleTo(m_editor));

    // A stored kit gets no autofill, so neither the bar nor the offer, price note or marks are
    // created at all, rather than being hidden.
    open(u"en"_s, true);
    EXPECT_EQ(bar(), nullptr);
    EXPECT_EQ(m_editor->findChild<KitAutofillLinkOffer *>(), nullptr);
    EXPECT_EQ(m_editor->findChild<KitAutofillPriceNote *>(), nullptr);
    EXPECT_EQ(m_editor->findChild<KitAutofillMark *>(), nullptr);
}

TEST_F(KitAutofillBarTest, TheThumbnailShowsTheShopsPicture)
{
    const struct
    {
        const char *cover;
        const char *asked;
    } cases[] = {
        {"https://shop.test/c.jpg?width=1200&v=2", "https://shop.test/c.jpg?width=240&v=2"},
        {"https://shop.test/c.jpg?v=2", "https://shop.test/c.jpg?v=2"},
        {"https://shop.test/c.jpg", "https://shop.test/c.jpg"},
    };

    for (const auto &c : cases) {
        EXPECT_EQ(KitAutofillController::thumbnailAddress(QString::fromUtf8(c.cover)),
                  QString::fromUtf8(c.asked));
    }

    const QTemporaryDir dir;
    const QString picture = drawnPicture(dir, QSize(120, 160), Qt::darkCyan);
    // Only the 240 wide address has a picture, so the bar can show one only if it asks for the
    // thumbnail address and not for the full cover.
    m_pages->pictures.insert(u"https://shop.test/c.jpg?width=240&v=2"_s, picture);
    Json answer = filledKit();
    answer["result"]["fields"]["coverUrl"] = "https://shop.test/c.jpg?width=1200&v=2";
    m_answer = answer;
    readInBox(u"shop.de/kit"_s);
    test::settle();
    QWidget *thumb = child<QWidget>(*bar(), u"kitAutofillThumb"_s);
    EXPECT_TRUE(thumb->property("showsPicture").toBool());
    EXPECT_EQ(thumb->accessibleName(), u"The kit's picture"_s);
    EXPECT_TRUE(m_pages->asked.contains(u"https://shop.test/c.jpg?width=240&v=2"_s));
    const QImage shown = thumb->grab().toImage();
    // The middle is taken from the grabbed image's own size, so the check also holds on a scaled
    // display, and it stays clear of the thumbnail's edges.
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::darkCyan));

    // once asked, an address is not fetched again when the bar is built afresh
    const qsizetype asked = m_pages->asked.size();
    // Undo brings the link box back, which `readInBox` needs for the second lookup.
    QTest::mouseClick(child<QPushButton>(*bar(), u"kitAutofillUndo"_s), Qt::LeftButton);
    test::settle();
    m_answer = filledKit();
    m_answer->at("result")["fields"]["coverUrl"] = "https://shop.test/none.jpg";
    readInBox(u"shop.de/kit"_s);
    test::settle();
    EXPECT_FALSE(child<QWidget>(*bar(), u"kitAutofillThumb"_s)->property("showsPicture").toBool());
    // The new address has no width, so cover and thumbnail are the same address, and `asked` lists
    // it once for each request.
    EXPECT_EQ(m_pages->asked.size(), asked + 2); // the cover and its thumbnail
}

TEST_F(KitAutofillBarTest, ACoverFillWaitingOnItsUploadEndsWhenTheEditorCloses)
{
    const QTemporaryDir dir;
    const QString picture = drawnPicture(dir, QSize(24, 32), Qt::darkCyan);
    m_pages->pictures.insert(u"https://shop.test/cover.png"_s, picture);
    m_answer = filledKit();
    m_answer->at("result")["fields"]["coverUrl"] = "https://shop.test/cover.png";
    readInBox(u"shop.de/kit"_s);
    // The download succeeded and the upload has begun but has no answer yet, so the fill is held
    // at this point when the editor is deleted. ASSERT is needed because the next line reads the
    // first upload.
    ASSERT_EQ(m_photos.uploads.size(), 1U);
    EXPECT_EQ(m_photos.uploads[0]->path, picture);

    delete m_editor;
    test::settle();
    // the fill's frame finished (it held the pages), though the upload never answered
    EXPECT_EQ(m_pages.use_count(), 1);

    // the upload's late answer lands nowhere and its photo is given back
    m_photos.finish(0, u"https://photos.test/late.jpg"_s);
    test::settle();
    EXPECT_EQ(m_photos.released, QStringList{u"https://photos.test/late.jpg"_s});
    EXPECT_TRUE(m_repository.inserted.isEmpty());
    EXPECT_TRUE(m_repository.modified.isEmpty());
}

TEST_F(KitAutofillBarTest, TheReadingDrillsRunOnTheControllersClock)
{
    // No answer is set, so the lookup stays open and the drills stay on screen for both grabs.
    readInBox(u"https://shop.de/kit"_s);
    auto *drills = bar()->findChild<KitAutofillReadingDrills *>();
    ASSERT_TRUE(drills);
    // inside the first and the last cell, clear of the border and the symbol
    const auto firstLikeLast = [drills] {
        const QImage shown = drills->grab().toImage();
        // `step` is the distance from one cell to the next, so 10 * step + 3 is the same spot in
        // the eleventh cell as 3 is in the first. Halfway through the run the first cell holds a
        // drill and the eleventh does not, which makes the colours differ.
        const int step = (drills->width() + 5) / KitAutofillReadingDrills::kCells;
        return shown.pixelColor(3, 9) == shown.pixelColor(10 * step + 3, 9);
    };
    EXPECT_TRUE(firstLikeLast());
    m_clock.advance(std::chrono::milliseconds(1300)); // half a run: six drills placed
    EXPECT_FALSE(firstLikeLast());
}

TEST(KitAutofillReadingDrillsTest, PlacesADrillEachTwelfthOfTheRun)
{
    const struct
    {
        double t;
        // The count is t * 12 rounded down: 0.08 gives 0.96 and so 0, 0.09 gives 1.08 and so 1,
        // and 0.95 gives 11.4 and so 11. Below t = 1 it does not pass 11, so the last twelfth
        // shows the full row.
        int placed;
    } cases[] = {{0, 0}, {0.08, 0}, {0.09, 1}, {0.5, 6}, {0.9, 10}, {0.95, 11}, {0.999, 11}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(KitAutofillReadingDrills::placedAt(c.t), c.placed);
    }
}

TEST_F(KitAutofillBarTest, Screenshots)
{
    const QTemporaryDir dir;
    const QString picture = drawnPicture(dir, QSize(240, 320), QColor(0xE8, 0x77, 0x9C));
    for (const QString &language : {u"en"_s, u"de"_s}) {
        screenshots(u"kit_autofill_bar"_s, language, [] {});
        // The lookup is left open, and the clock is moved by a fixed amount so that each picture
        // catches the drills at the same point, half a run in.
        screenshots(u"kit_autofill_reading"_s, language, [this] {
            readInBox(u"https://www.dotty-shop.de/products/sunset-bay-diamond-painting"_s);
            m_clock.advance(std::chrono::milliseconds(1300));
        });
        screenshots(u"kit_autofill_filled"_s, language, [this, &picture] {
            m_pages->pictures.insert(u"https://shop.test/cover.png"_s, picture);
            m_answer = filledKit();
            m_answer->at("result")["fields"]["coverUrl"] = "https://shop.test/cover.png";
            readInBox(u"https://shop.de/kit"_s);
            // `m_answer` outlives the reopened editors. Left set, it would answer the German
            // reading shots at once, and they would show a filled form instead.
            m_answer.reset();
        });
        screenshots(u"kit_autofill_versions"_s, language, [this] {
            m_answer = filledKit(true);
            readInBox(u"https://shop.de/kit"_s);
            m_answer.reset();
        });
        screenshots(u"kit_autofill_notice"_s, language, [this] {
            // A shop page that yields only the shop's name, with no kit details, brings up the
            // notice body.
            m_answer = Json{{"lookupId", "L1"},
                            {"url", "https://shop.de/"},
                            {"status", "done"},
                            {"result",
                             {{"kind", "shop_page"},
                              {"shopName", "Dotty Shop"},
                              {"fields", {{"shop", "Dotty Shop"}}}}}};
            readInBox(u"https://shop.de/"_s);
            m_answer.reset();
        });
        screenshots(u"kit_autofill_offer"_s, language, [this] {
            // Typing alone is enough to show the offer; nothing is clicked, so no lookup starts.
            QTest::keyClicks(m_editor->field(ProjectTextField::ObtainedFromUrl)->lineEdit(),
                             u"https://shop.de/owl"_s);
        });
    }
}

} // namespace
} // namespace dazz
