// Kit check on the collection page: the real host, page and panel over a scripted backend
// client and fake pages; what the user sees for each kind of answer, and the screenshots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>

#include "dazz_build_paths.h"
#include "desktop/kit_check/desktop_kit_check_host.h"
#include "desktop/kit_check/kit_check_compare_page.h"
#include "desktop/kit_check/kit_check_panel.h"
#include "desktop/kit_check/kit_check_parts.h"
#include "desktop/kit_check/kit_check_services.h"
#include "desktop/projects/desktop_projects_page.h"
#include "desktop/projects/kit_sections_view.h"
#include "kit_pictures.h"
#include "l10n/app_localizations.h"
#include "photos_test_support.h"
#include "projects_page_fixture.h"
#include "run_task.h"
#include "scripted_http_client.h"
#include "started_task.h"
#include "styles/app_theme.h"
#include "styles/kit_check_palette.h"
#include "styles/theme_applier.h"
#include "utils/feature_flag_source.h"
#include "widget_helpers.h"
#include "widgets/desktop_button_spinner.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace dazz::test {
namespace {

using Json = nlohmann::ordered_json;

// Gives the same answer for whatever flag name is asked. The host is handed a pointer to the
// fixture's instance, so a test switches the feature by setting `on` before it shows the host.
class SwitchableFlags final : public FeatureFlagSource
{
public:
    bool isOn(const QString &) const override { return on; }

    bool on = true;
};

// The pages a result opens, answering as the test says and counting what was asked.
class FakeKitCheckPages final : public KitCheckPages
{
public:
    // An unset cropAnswer comes back as nullopt, a crop page closed without a crop. The answer is
    // copied out, so the scripted value stays in place for later calls.
    QCoro::Task<std::optional<QString>> crop(QWidget *, QString picture) override
    {
        crops.append(picture);
        co_return std::optional<QString>(cropAnswer);
    }

    // Records the picture and the kit id joined by a bar, so one string shows that both were
    // handed over, for example "<path>/shot.png|k1". A kit without an id leaves nothing after the
    // bar.
    QCoro::Task<std::optional<bool>> compare(QWidget *, QString picture, Project kit) override
    {
        compared.append(picture + u'|' + kit.documentID().value_or(QString()));
        co_return std::optional<bool>(compareAnswer);
    }

    QCoro::Task<> kitsWithoutPhoto(QWidget *) override
    {
        // The page itself has nothing to answer, so the count is the whole record. The co_return
        // below is what makes this a coroutine; without it the function would have to build and
        // return a task itself.
        ++withoutPhoto;
        co_return;
    }

    QStringList crops;
    QStringList compared;
    int withoutPhoto = 0;
    std::optional<QString> cropAnswer;
    // Unset stands for a compare page closed without an answer, true for "same kit" and false for
    // "not the same".
    std::optional<bool> compareAnswer;
};

// Builds one entry of the backend's "matches" list. The inner pairs begin with a string, so the
// JSON library reads them as an object; a braced list of several such objects then becomes an
// array, which is how the tests write their answers.
Json match(const char *id, const char *level, double score)
{
    return {{"projectId", id}, {"level", level}, {"score", score}};
}

class KitCheckHostTest : public ProjectsPageFixture
{
protected:
    KitCheckHostTest()
    {
        // Six kits with six different statuses. The ids are what match() refers to, and the number
        // six is repeated in answerWith() and in the toolbar's item count. They carry no cover,
        // which the test of the kits without a photo relies on.
        m_kits = {pageKit(u"k1"_s, u"Sunset harbour"_s, ProjectStatusTypes::Started),
                  pageKit(u"k2"_s, u"Night owl"_s, ProjectStatusTypes::ReceivedNotStarted),
                  pageKit(u"k3"_s, u"Rose garden"_s, ProjectStatusTypes::CompletedKept),
                  pageKit(u"k4"_s, u"Blue whale"_s, ProjectStatusTypes::OnHold),
                  pageKit(u"k5"_s, u"Tea time"_s, ProjectStatusTypes::NotReceived),
                  pageKit(u"k6"_s, u"Fox den"_s, ProjectStatusTypes::Abandoned)};
        m_source->publishProjects(m_kits);
        m_source->publishWishlist({});
        // A real image file is written, since the panel and the compare page show the picture from
        // its path.
        m_picture = m_dir.filePath(u"shot.png"_s);
        renderKitCover(3, QSize(300, 400)).save(m_picture);
    }

    // Builds the collection page, wraps it in the host and shows the host in the test window.
    // Flags must be set before the call; the scripted answers may change afterwards, because the
    // callbacks below read the fixture's members when they run.
    DesktopKitCheckHost &showHost()
    {
        auto *page = new DesktopProjectsPage(m_scope, m_locale, {});
        m_page = page;
        KitCheckHostServices services{m_locale, selection()};
        services.flow = &m_scope.get<ProjectsFlow>();
        services.flags = &m_flags;
        services.pages = m_pages;
        // Each call builds a fresh cubit and API object, but they share m_http, so the request
        // list runs on across all checks of a test.
        services.makeCheck = [this](QString file, KitCheckSource source) {
            KitCheckServices check;
            // The two callbacks at the end return finished tasks, so nothing has to be waited for
            // before the request goes out.
            check.api = std::make_shared<KitCheckApi>(
                m_http,
                m_clock,
                u"https://backend.test"_s,
                [] { return readyTask(std::optional<QString>(u"tok"_s)); },
                [] { return readyTask(u"1.0"_s); });
            // Searches m_kits at the time of the call, so a kit appended by a test is found too. A
            // kit without an id matches nothing, as an empty optional is not equal to a string.
            check.projectById = [this](const QString &id) -> std::optional<Project> {
                for (const Project &kit : m_kits) {
                    if (kit.documentID() == id)
                        return kit;
                }
                return std::nullopt;
            };
            check.analytics = &m_analytics;
            check.clock = &m_clock;
            // Ignores the file and hands back fixed bytes, so the request does not depend on real
            // image encoding.
            check.encode = [](QString) { return readyTask(QByteArray("JPEG")); };
            return std::make_unique<KitCheckCubit>(std::move(file), std::move(check), source);
        };
        // Reads m_pickAnswer when the dialog would open: unset acts as a cancelled dialog, a path
        // as the chosen file.
        services.pick = [this](QWidget *) {
            return readyTask(ImagePickResult{m_pickAnswer, std::nullopt});
        };
        services.paste = [this] { return readyTask(m_clipboard); };
        m_host = wrapInKitCheck(page, std::move(services), false);
        show(m_host);
        return *m_host;
    }

    // Makes the backend answer with these matches. The handler stays set, so later checks get the
    // same answer until it is replaced. The check id is fixed at "c1", which a refinement later
    // sends back as its parent.
    void answerWith(Json matches, int withoutPhoto = 0, int preparing = 0)
    {
        const Json body = {{"checkId", "c1"},
                           {"checked", 6},
                           {"withoutPhoto", withoutPhoto},
                           {"preparing", preparing},
                           {"matches", std::move(matches)}};
        // The body is captured by copy because the handler outlives this call.
        m_http.setHandler([body](const HttpRequest &) {
            return HttpResponse{200, {}, QByteArray::fromStdString(body.dump()), {}};
        });
    }

    // Answers with an empty body, so the status code alone decides which message the panel shows.
    void failWith(int status)
    {
        m_http.setHandler([status](const HttpRequest &) {
            return HttpResponse{status, {}, {}, {}};
        });
    }

    // Drops `files` on the host as a file manager would.
    void drop(const QStringList &files)
    {
        // Both events keep a bare pointer to this object, so it has to live until they are
        // delivered. sendEvent delivers before it returns, so a local variable is enough.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &file : files)
            urls.append(QUrl::fromLocalFile(file));
        data.setUrls(urls);
        const QPoint at(200, 200);
        // A drop is preceded by a drag enter, which gives the host its chance to accept the data.
        // The position is in the host's own coordinates, since the events go straight to it.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_host, &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_host, &dropped);
        settle();
    }

    // Focuses the host first so that it is the one to get the keys. What is pasted comes from
    // m_clipboard, not from the system's clipboard.
    void pressCtrlV()
    {
        m_host->setFocus();
        QTest::keyClick(m_host, Qt::Key_V, Qt::ControlModifier);
        settle();
    }

    // Null while no panel is shown. Ask again after each step instead of keeping the pointer,
    // since selecting a kit or adding one takes the panel away.
    KitCheckPanel *panel() const { return m_host->panel(); }

    // Collects the text of the labels with this object name, hidden ones included; use count()
    // where visibility matters.
    QStringList texts(const QString &name) const
    {
        QStringList found;
        for (const auto *label : m_host->findChildren<QLabel *>(name))
            found.append(label->text());
        return found;
    }

    // Counts the widgets with this name that are not hidden. isVisibleTo looks at the widget and
    // its parents up to the host, so the result does not depend on the window being on screen.
    int count(const QString &name) const
    {
        int shown = 0;
        for (const auto *widget : m_host->findChildren<QWidget *>(name)) {
            if (widget->isVisibleTo(m_host))
                ++shown;
        }
        return shown;
    }

    QPushButton *button(const QString &name) const { return child<QPushButton>(*m_host, name); }

    // Returns the name once for each matching event, so callers can check the number by size or by
    // listing the names.
    QStringList eventsNamed(const QString &name) const
    {
        QStringList found;
        for (const auto &[event, parameters] : m_sink.events) {
            if (event == name)
                found.append(event);
        }
        return found;
    }

    ScriptedHttpClient m_http;
    SwitchableFlags m_flags;
    // Shared with the host, so a test can script answers and read the records while the host uses
    // the same object.
    std::shared_ptr<FakeKitCheckPages> m_pages = std::make_shared<FakeKitCheckPages>();
    // Read by projectById and published to the page separately. A test that changes the list has
    // to publish it again, or the page will not know the new kit.
    QList<Project> m_kits;
    // Deletes the pictures, with the copies the tests make, when the fixture goes.
    QTemporaryDir m_dir;
    QString m_picture;
    std::optional<QString> m_pickAnswer;
    // The paths a paste yields; an empty list acts as an empty clipboard.
    QStringList m_clipboard;
    DesktopProjectsPage *m_page = nullptr;
    DesktopKitCheckHost *m_host = nullptr;
};

// Hiding the button and the hint is not enough: the keyboard and drag paths have to be dead as
// well, so both are tried here.
TEST_F(KitCheckHostTest, WithTheFlagOffThereIsNoKitCheck)
{
    m_flags.on = false;
    showHost();
    EXPECT_FALSE(child<QPushButton>(*m_host, u"kitCheckButton"_s)->isVisibleTo(m_host));
    EXPECT_FALSE(child<QWidget>(*m_host, u"kitCheckHintLine"_s)->isVisibleTo(m_host));
    // A usable picture is on the clipboard, so a check that does not start is down to the flag and
    // not to a lack of input.
    m_clipboard = {m_picture};
    pressCtrlV();
    drop({m_picture});
    EXPECT_EQ(m_host->cubit(), nullptr);
    EXPECT_THAT(m_http.requests(), IsEmpty());
}

// Walks one host through the ways to start a check. After each step the cubit's first picture and
// source tell whether a new check replaced the old one or the old one was kept.
TEST_F(KitCheckHostTest, PasteDropAndPickStartChecks)
{
    answerWith(Json::array());
    showHost();
    EXPECT_TRUE(child<QPushButton>(*m_host, u"kitCheckButton"_s)->isVisibleTo(m_host));
    EXPECT_TRUE(child<QWidget>(*m_host, u"kitCheckHintLine"_s)->isVisibleTo(m_host));

    // three dropped pictures: the first is checked
    const QString second = m_dir.filePath(u"b.jpg"_s);
    const QString third = m_dir.filePath(u"c.jpg"_s);
    // The copies have the same pixels but their own paths, and it is the path that tells the
    // checks apart below.
    QFile::copy(m_picture, second);
    QFile::copy(m_picture, third);
    drop({m_picture, second, third});
    ASSERT_NE(m_host->cubit(), nullptr);
    EXPECT_EQ(m_host->cubit()->firstPicture(), m_picture);
    EXPECT_EQ(m_host->cubit()->source(), KitCheckSource::Drop);
    EXPECT_NE(panel(), nullptr);
    // The hint gives way once a panel is shown.
    EXPECT_FALSE(child<QWidget>(*m_host, u"kitCheckHintLine"_s)->isVisibleTo(m_host));

    // an empty clipboard says so and keeps the check shown
    m_clipboard.clear();
    pressCtrlV();
    EXPECT_EQ(m_host->cubit()->firstPicture(), m_picture);

    // A paste while a check is shown replaces it, and the source changes from Drop to Paste with
    // it.
    m_clipboard = {second};
    pressCtrlV();
    EXPECT_EQ(m_host->cubit()->firstPicture(), second);
    EXPECT_EQ(m_host->cubit()->source(), KitCheckSource::Paste);

    // the toolbar's button: a cancelled dialog changes nothing, a chosen file is checked
    clickFromTheEventLoop(child<QPushButton>(*m_host, u"kitCheckButton"_s));
    settle();
    EXPECT_EQ(m_host->cubit()->firstPicture(), second);
    m_pickAnswer = third;
    clickFromTheEventLoop(child<QPushButton>(*m_host, u"kitCheckButton"_s));
    settle();
    EXPECT_EQ(m_host->cubit()->firstPicture(), third);
    EXPECT_EQ(m_host->cubit()->source(), KitCheckSource::SearchIcon);
    // Three requests: the drop, the paste of the second picture and the chosen file. The two extra
    // dropped pictures, the empty clipboard and the cancelled dialog sent none.
    EXPECT_EQ(m_http.requests().size(), 3);
}

// The level of each match decides where it is shown: strong as the lead card, possible as a small
// card, weak as a tile under "nearest". The title and the footer's two buttons follow from which
// levels are present.
TEST_F(KitCheckHostTest, ShowsEachKindOfAnswer)
{
    const struct
    {
        const char *name;
        Json matches;
        QString title;
        int leadCards;
        int smallCards;
        QStringList nearest; // title, then the tiles' count
        // Tiles stop at three: the last case has five weak matches and expects 3.
        int tiles;
        QString left;
        QString right;
        // The ids the page marks in its list. Strong and possible matches count and weak ones do
        // not, so the last case has six matches but the single badge k1.
        QSet<QString> badges;
    } cases[] = {
        {"strong and two possible",
         {match("k1", "strong", 0.8), match("k2", "possible", 0.4), match("k3", "possible", 0.3)},
         u"Looks like you have this"_s,
         1,
         2,
         {},
         0,
         u"Add anyway"_s,
         u"Done"_s,
         {u"k1"_s, u"k2"_s, u"k3"_s}},
        {"only weak",
         {match("k1", "weak", 0.2), match("k2", "weak", 0.1)},
         u"No close match"_s,
         0,
         0,
         {u"Nearest in your stack"_s},
         2,
         u"Add as new kit"_s,
         u"Add to Wish List"_s,
         {}},
        {"possible and five weak",
         {match("k1", "possible", 0.4),
          match("k2", "weak", 0.2),
          match("k3", "weak", 0.2),
          match("k4", "weak", 0.1),
          match("k5", "weak", 0.1),
          match("k6", "weak", 0.1)},
         u"Might be one of these"_s,
         0,
         1,
         {u"Less close"_s},
         3,
         u"Add as new kit"_s,
         u"Add to Wish List"_s,
         {u"k1"_s}},
    };

    // One host serves all cases, so each also shows that nothing of the previous answer stays
    // behind; the summary title, for one, must be there exactly once.
    showHost();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        answerWith(c.matches);
        m_host->check(m_picture, KitCheckSource::Drop);
        settle();
        ASSERT_NE(panel(), nullptr);
        EXPECT_THAT(texts(u"kitCheckSummaryTitle"_s), ElementsAre(c.title));
        EXPECT_EQ(count(u"kitCheckLeadCard"_s), c.leadCards);
        EXPECT_EQ(count(u"kitCheckMatchCard"_s), c.smallCards);
        EXPECT_EQ(texts(u"kitCheckNearestTitle"_s), c.nearest);
        EXPECT_EQ(count(u"kitCheckNearestTile"_s), c.tiles);
        EXPECT_EQ(button(u"kitCheckAddKit"_s)->text(), c.left);
        // The right-hand button is a different widget with its own name depending on the answer:
        // "Done" after a strong match, the wish list button otherwise.
        const QString rightName = c.right == u"Done"_s ? u"kitCheckDone"_s : u"kitCheckAddWish"_s;
        EXPECT_EQ(button(rightName)->text(), c.right);
        EXPECT_EQ(m_host->kitCheck().matchedKitIds, c.badges);
        // answerWith() was called with both counts at zero, and then neither line may appear.
        EXPECT_EQ(count(u"kitCheckWithoutPhoto"_s), 0);
        EXPECT_EQ(count(u"kitCheckPreparing"_s), 0);
    }
}

// Follows one strong match through the panel's actions in turn: the notes on kits not compared,
// the same-or-not answer, the compare page and the crop. The event counts build on each other, so
// the order of the steps matters.
TEST_F(KitCheckHostTest, CountsKitsNotComparedAndAnswersSameKit)
{
    // One without a photo and two still preparing, so the singular and the plural wording are both
    // covered.
    answerWith({match("k1", "strong", 0.8)}, 1, 2);
    showHost();
    m_host->check(m_picture, KitCheckSource::Drop);
    settle();
    EXPECT_THAT(texts(u"kitCheckWithoutPhoto"_s),
                ElementsAre(u"1 kit has no photo, so it wasn't checked."_s));
    EXPECT_THAT(texts(u"kitCheckPreparing"_s),
                ElementsAre(u"2 kits are still being prepared. Check again in a moment."_s));
    clickFromTheEventLoop(button(u"kitCheckSeeThem"_s));
    settle();
    EXPECT_EQ(m_pages->withoutPhoto, 1);

    clickFromTheEventLoop(button(u"kitCheckSame"_s));
    settle();
    EXPECT_TRUE(button(u"kitCheckSame"_s)->isChecked());
    EXPECT_FALSE(button(u"kitCheckNotSame"_s)->isChecked());
    // The two answers exclude each other, and changing one's mind is recorded as a second event.
    // The lead card stays after "not the same".
    clickFromTheEventLoop(button(u"kitCheckNotSame"_s));
    settle();
    EXPECT_FALSE(button(u"kitCheckSame"_s)->isChecked());
    EXPECT_TRUE(button(u"kitCheckNotSame"_s)->isChecked());
    EXPECT_EQ(count(u"kitCheckLeadCard"_s), 1);
    EXPECT_EQ(eventsNamed(u"kit_check_feedback"_s).size(), 2);

    // closing the compare page records nothing; an answer there is recorded
    clickFromTheEventLoop(button(u"kitCheckCompare"_s));
    settle();
    // compareAnswer is still unset here, so the page counts as closed without an answer and the
    // number of feedback events stays at 2.
    EXPECT_THAT(m_pages->compared, ElementsAre(m_picture + u"|k1"_s));
    EXPECT_EQ(eventsNamed(u"kit_check_feedback"_s).size(), 2);
    m_pages->compareAnswer = true;
    clickFromTheEventLoop(button(u"kitCheckCompare"_s));
    settle();
    // The answer from the compare page is the third event, and it also flips the panel's buttons
    // back from "not same" to "same".
    EXPECT_EQ(eventsNamed(u"kit_check_feedback"_s).size(), 3);
    EXPECT_TRUE(button(u"kitCheckSame"_s)->isChecked());

    // a crop is checked as a refinement, starting from the first picture
    const QString cropped = m_dir.filePath(u"crop.png"_s);
    // A second file with its own path, so the assertions can tell the crop from the picture it was
    // cut from.
    QFile::copy(m_picture, cropped);
    m_pages->cropAnswer = cropped;
    clickFromTheEventLoop(button(u"kitCheckCrop"_s));
    settle();
    EXPECT_THAT(m_pages->crops, ElementsAre(m_picture));
    EXPECT_EQ(pictureOf(m_host->cubit()->state()), cropped);
    // The refinement names the check it came from: "c1" is the id the first answer carried.
    EXPECT_EQ(QUrlQuery(m_http.requests().back().url).queryItemValue(u"parent"_s), u"c1"_s);
}

// Goes through the failures on one host and then retries from the last of them.
TEST_F(KitCheckHostTest, FailuresOfferRetryUnlessThePictureIsBad)
{
    showHost();

    // With 415 the picture itself is refused, so sending it again is not offered; the other two
    // may pass later and keep the retry button. Choosing a new image is possible in all three
    // cases.
    const struct
    {
        int status;
        QString text;
        bool retry;
    } cases[] = {
        {415, u"This image couldn't be read. Try another one."_s, false},
        {429, u"That's a lot of checks. Try again in an hour."_s, true},
        {503, u"Photo check isn't available right now. Try again in a minute."_s, true},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        failWith(c.status);
        m_host->check(m_picture, KitCheckSource::Paste);
        settle();
        EXPECT_THAT(texts(u"kitCheckErrorText"_s), ElementsAre(c.text));
        EXPECT_EQ(count(u"kitCheckRetry"_s), c.retry ? 1 : 0);
        EXPECT_EQ(count(u"kitCheckNewImage"_s), 1);
    }
    // The last case was 503, so the retry button is on show. The handler is swapped before the
    // click, and the retry has to send exactly one more request, for which an empty match list
    // then shows as "No close match".
    const std::size_t sent = m_http.requests().size();
    answerWith(Json::array());
    clickFromTheEventLoop(button(u"kitCheckRetry"_s));
    settle();
    EXPECT_EQ(m_http.requests().size(), sent + 1);
    EXPECT_THAT(texts(u"kitCheckSummaryTitle"_s), ElementsAre(u"No close match"_s));
}

// Selecting a kit and adding the picture both take the panel away, but the first keeps the check
// while the second ends it.
TEST_F(KitCheckHostTest, ASelectedKitHidesThePanelAndAddingOpensTheEditor)
{
    answerWith({match("k1", "strong", 0.8)});
    showHost();
    m_host->check(m_picture, KitCheckSource::Drop);
    settle();
    ASSERT_NE(panel(), nullptr);

    // The second argument says whether the id is a wish list item. k2 is a collection kit, so the
    // panel and the badges go.
    selection().select(u"k2"_s, false);
    settle();
    EXPECT_EQ(panel(), nullptr);
    EXPECT_THAT(m_host->kitCheck().matchedKitIds, IsEmpty());
    EXPECT_NE(m_host->cubit(), nullptr); // the check is kept
    selection().select(u"w1"_s, true);   // a wishlist item leaves the collection's list shown
    settle();
    ASSERT_NE(panel(), nullptr);
    // Clearing the selection still finds the finished check, so its title is back without a new
    // one having been started.
    selection().clear();
    settle();
    ASSERT_NE(panel(), nullptr);
    EXPECT_THAT(texts(u"kitCheckSummaryTitle"_s), ElementsAre(u"Looks like you have this"_s));

    clickFromTheEventLoop(button(u"kitCheckAddKit"_s));
    settle();
    EXPECT_EQ(panel(), nullptr);
    // Adding ends the check. The checked picture goes into the editor's request as the cover, and
    // the kit is meant for the collection, not the wish list.
    EXPECT_EQ(m_host->cubit(), nullptr);
    ASSERT_EQ(m_requests.size(), 1);
    EXPECT_EQ(m_requests[0].cover, m_picture);
    EXPECT_FALSE(m_requests[0].isWishList);
    // Cancelling the editor adds no second action event.
    cancelEditor();
    EXPECT_THAT(eventsNamed(u"kit_check_action"_s), ElementsAre(u"kit_check_action"_s));
}

// Every part of the 360 px panel stays inside it, and the footer's long German labels take a
// second line instead of being cut.
TEST_F(KitCheckHostTest, EveryAnswerFitsThePanelInGerman)
{
    // The long name puts pressure on the cards and tiles. The constructor has already published
    // six kits, so the longer list is published again.
    m_kits.append(pageKit(u"k7"_s,
                          u"Eine sehr lange Sonnenuntergangsstimmung am Hafen"_s,
                          ProjectStatusTypes::ReceivedNotStarted));
    m_source->publishProjects(m_kits);
    showHost();
    m_window->resize(1100, 760);
    m_locale.setLocale(u"de"_s);
    // The three layouts: a strong match, weak ones alone, and a possible one with weak ones. k7
    // appears in each, once as a card beside the lead, once as the first tile and once as a tile
    // under a card.
    const Json answers[] = {
        {match("k1", "strong", 0.8), match("k7", "possible", 0.4)},
        {match("k7", "weak", 0.2), match("k4", "weak", 0.2), match("k5", "weak", 0.1)},
        {match("k6", "possible", 0.4), match("k7", "weak", 0.2), match("k3", "weak", 0.2)},
    };
    for (const Json &matches : answers) {
        SCOPED_TRACE(matches.dump());
        answerWith(matches, 2, 1);
        m_host->check(m_picture, KitCheckSource::Drop);
        settle();
        ASSERT_NE(panel(), nullptr);
        const int right = panel()->width();
        for (const char *name : {"kitCheckSummary",
                                 "kitCheckLeadCard",
                                 "kitCheckMatchCard",
                                 "kitCheckNearestTile",
                                 "kitCheckCrop",
                                 "kitCheckNewImage"}) {
            // A layout that lacks a part simply yields no children for its name, and hidden ones
            // are skipped.
            for (QWidget *part : panel()->findChildren<QWidget *>(QString::fromUtf8(name))) {
                if (!part->isVisibleTo(panel()))
                    continue;
                // The part's right edge in the panel's coordinates: a card at x = 20 that is 320
                // wide ends at 340, inside the panel's 360.
                const int edge = part->mapTo(panel(), QPoint(part->width(), 0)).x();
                EXPECT_LE(edge, right) << name;
            }
        }
        for (const QString &name : {u"kitCheckAddKit"_s, u"kitCheckDone"_s, u"kitCheckAddWish"_s}) {
            auto *pill = panel()->findChild<WrappingPillButton *>(name);
            // Which footer buttons exist depends on the answer, so a missing one is no failure.
            if (!pill)
                continue;
            const QStringList lines = pill->lines();
            EXPECT_LE(lines.size(), 2) << name.toStdString();
            // The lines joined by spaces have to give back the whole label, which shows that no
            // word was dropped or shortened.
            EXPECT_EQ(lines.join(u' '), pill->text()) << name.toStdString();
            // Two lines also need the height for them, or the second would be clipped.
            EXPECT_GE(pill->height(), pill->heightForWidth(pill->width()));
        }
    }
    // The last answer has no strong match, so the wish list button is there. Its German label must
    // really need two lines; otherwise the wrapping would not have been put to the test.
    EXPECT_EQ(panel()->findChild<WrappingPillButton *>(u"kitCheckAddWish"_s)->lines().size(), 2);

    // while the check runs, the progress mark turns
    m_http.setHandler({});
    m_host->check(m_picture, KitCheckSource::Drop);
    settle();
    auto *spinner = panel()->findChild<DesktopButtonSpinner *>(u"kitCheckSpinner"_s);
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->turning());
    // Answers the waiting request, so the check is not left pending when the test ends.
    m_http.release(HttpResponse{503, {}, {}, {}});
    settle();
    m_locale.setLocale(u"en"_s);
}

// Tests the page by itself, over its own repository and without the host.
TEST_F(KitCheckHostTest, KitsWithoutAPhotoAreRowsWithACoverPlaceholder)
{
    QList<Project> kits = m_kits;
    // Index 1 is k2: with a picture address it no longer belongs on this page, while the other
    // five kits do.
    kits[1] = kits[1].copyWith({.imageUrl = u"https://photos.test/k2.jpg"_s});
    PhotosTestRepository repository;
    repository.setKits(kits);
    repository.setWishlist({pageKit(u"w1"_s, u"Dream kit"_s, ProjectStatusTypes::WishList)});
    QList<QString> opened;
    auto *page = new KitsWithoutPhotoPage(repository, m_locale, [&opened](const Project &kit) {
        opened.append(kit.documentID().value_or(QString()));
    });
    show(page);
    m_window->resize(520, 760);
    settle();
    // Kept to compare with the page's rows after the focus change: the same pointers mean the
    // focused row is still the one on show.
    const QList<QPushButton *> rows = page->rows();
    QStringList names;
    for (QPushButton *row : rows) {
        names.append(child<QLabel>(*row, u"kitWithoutPhotoName"_s)->text());
        auto *cover = row->findChild<KitCover *>();
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(cover->size(), QSize(40, 40));
        EXPECT_TRUE(cover->showsPlaceholder());
    }
    // the collection first, the kit with a cover left out, the wishlist last
    EXPECT_THAT(names,
                ElementsAre(u"Sunset harbour"_s,
                            u"Rose garden"_s,
                            u"Blue whale"_s,
                            u"Tea time"_s,
                            u"Fox den"_s,
                            u"Dream kit"_s));
    EXPECT_EQ(child<QLabel>(*rows.last(), u"kitWithoutPhotoStatus"_s)->text(), u"Wish List"_s);
    // the row Tab reached shows it, the others do not
    rows.at(1)->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_EQ(page->rows(), rows) << "the rows were built again";
    // Samples the leftmost pixel at half height, where the focus frame is drawn and neither cover
    // nor text gets in the way; a row 56 px high is read at y = 28.
    const auto edge = [](QPushButton *row) {
        return row->grab().toImage().pixelColor(0, row->height() / 2);
    };
    EXPECT_EQ(edge(rows.at(1)), KitCheckPalette::current().accent);
    EXPECT_NE(edge(rows.at(2)), KitCheckPalette::current().accent);
    for (const QString &language : {u"en"_s, u"de"_s}) {
        m_locale.setLocale(language);
        settle();
        writeScreenshot(*m_window, u"kit_check_without_photo"_s, language);
    }
    m_locale.setLocale(u"en"_s);
    // The rows are asked for again after the language switches. Index 1 is k3, since k2 is not
    // listed.
    clickFromTheEventLoop(page->rows().at(1));
    settle();
    EXPECT_THAT(opened, ElementsAre(u"k3"_s));

    // a kit that gets a cover leaves the list
    kits[2] = kits[2].copyWith({.imageUrl = u"https://photos.test/k3.jpg"_s});
    // Index 2 is k3. The open page follows the repository, so its six rows become five without
    // being opened again.
    repository.setKits(kits);
    settle();
    EXPECT_EQ(page->rows().size(), 5);
    delete m_window; // the page goes before the repository it follows
    // The window is gone, so the fixture must not be left with a pointer to it.
    m_window = nullptr;
}

TEST_F(KitCheckHostTest, Screenshots)
{
    QImage cover = renderKitCover(3, QSize(300, 400));
    showHost();
    m_window->resize(1100, 760);
    // Takes one state in both languages. The step that brings it about runs after the language is
    // set, and is also handed to writeScreenshot so that it can be repeated there.
    const auto shoot = [this](const char *name, const std::function<void()> &start) {
        for (const QString &language : {u"en"_s, u"de"_s}) {
            m_locale.setLocale(language);
            start();
            settle();
            writeScreenshot(*m_window, QString::fromUtf8(name), language, [&start] {
                start();
                settle();
            });
        }
        m_locale.setLocale(u"en"_s);
    };
    shoot("kit_check_strong", [this] {
        answerWith({match("k1", "strong", 0.8), match("k2", "possible", 0.4)}, 1, 1);
        m_host->check(m_picture, KitCheckSource::Drop);
    });
    shoot("kit_check_weak", [this] {
        answerWith({match("k3", "weak", 0.2), match("k4", "weak", 0.2), match("k5", "weak", 0.1)});
        m_host->check(m_picture, KitCheckSource::Drop);
    });
    shoot("kit_check_possible", [this] {
        answerWith({match("k6", "possible", 0.4), match("k3", "weak", 0.2)});
        m_host->check(m_picture, KitCheckSource::Drop);
    });
    // 429 rather than 415, so the picture includes the retry button.
    shoot("kit_check_failed", [this] {
        failWith(429);
        m_host->check(m_picture, KitCheckSource::Drop);
    });
    // Comes last because its requests are left open; the release after it answers what is waiting.
    shoot("kit_check_progress", [this] {
        m_http.setHandler({});
        m_host->check(m_picture, KitCheckSource::Drop);
    });
    m_http.release(HttpResponse{503, {}, {}, {}});
    settle();
}

// Every control of the toolbar gets at least the width its whole label needs.
void expectNothingCut(QWidget &toolbar)
{
    // The toolbar as a whole has to fit first. The checks below do not stop at the first failure,
    // so one run names every control that is cut.
    EXPECT_LE(toolbar.minimumSizeHint().width(), toolbar.width());
    // QAbstractButton takes in both the push buttons and the tool buttons. Hidden controls take no
    // room and are skipped.
    for (const auto *button : toolbar.findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(&toolbar)) {
            EXPECT_GE(button->width(), button->sizeHint().width())
                << button->objectName().toStdString();
        }
    }
    for (const auto *label : toolbar.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&toolbar)) {
            EXPECT_GE(label->width(), label->minimumSizeHint().width())
                << label->text().toStdString();
        }
    }
}

// Narrows and widens the page in both languages, with and without the panel, and checks what the
// toolbar gives up: first the labels of list, grid and sort, then the item count, then part of the
// search field's width.
TEST_F(KitCheckHostTest, ToolbarGivesUpLabelsBesideThePanel)
{
    showHost();
    auto *toolbar = child<QWidget>(*m_page, u"desktopToolbar"_s);
    auto *grid = child<QToolButton>(*m_page, u"viewGrid"_s);
    auto *list = child<QToolButton>(*m_page, u"viewList"_s);
    auto *sort = child<QToolButton>(*m_page, u"sortButton"_s);
    auto *add = child<QPushButton>(*m_page, u"newProject"_s);
    auto *search = child<QWidget>(*m_page, u"projectsSearch"_s);
    // Icon only means the label was given up; the button's text stays set for the tooltip and for
    // screen readers.
    const auto labelled = [](const QToolButton *button) {
        return button->toolButtonStyle() != Qt::ToolButtonIconOnly;
    };
    answerWith({match("k1", "strong", 0.8)});

    // the page's share of a 1,244, a 1,024 and a 1,440 px wide window, beside the shell's
    // sidebar; in the smallest the panel goes under the page's toolbar, beside the kits, and
    // goes back beside the page when the window grows
    const struct
    {
        // The window's width less the sidebar's 237 px, which gives 1007, 787 and 1203.
        int width;
        bool panel;
    } cases[] = {{1244 - 237, true},
                 {1024 - 237, true},
                 {1440 - 237, true},
                 {1440 - 237, false},
                 {1244 - 237, false}};

    for (const QString &language : {u"en"_s, u"de"_s}) {
        m_locale.setLocale(language);
        settle();
        for (const auto &c : cases) {
            SCOPED_TRACE(language.toStdString() + " " + std::to_string(c.width)
                         + (c.panel ? " with the panel" : ""));
            // The panel is opened once and then carried through the next widths, so the resizing
            // of an open panel is tested and not just a fresh layout at each width.
            if (c.panel && !panel())
                m_host->check(m_picture, KitCheckSource::Drop);
            if (!c.panel && panel())
                m_host->closePanel();
            m_window->resize(c.width, 760);
            settle();
            ASSERT_EQ(panel() != nullptr, c.panel);
            expectNothingCut(*toolbar);
            // The page may not be squeezed below the narrowest form of its toolbar.
            EXPECT_GE(m_page->width(), toolbar->minimumSizeHint().width());
            if (panel()) {
                // Panel, toolbar and kits have different parents, so their rectangles are brought
                // into the window's coordinates before they are compared.
                const QRect shown(panel()->mapTo(m_window, QPoint(0, 0)), panel()->size());
                EXPECT_TRUE(m_window->rect().contains(shown));
                // in no window does it cover the toolbar or the kits
                auto *kits = child<QWidget>(*m_page, u"kitSections"_s);
                for (const QWidget *covered : {toolbar, kits}) {
                    const QRect area(covered->mapTo(m_window, QPoint(0, 0)), covered->size());
                    EXPECT_FALSE(area.intersects(shown)) << covered->objectName().toStdString();
                }
                // with room beside the page the panel covers none of it
                if (c.width > 1024 - 237) {
                    // The page has to end where the panel begins or before: in the 1007 px case a
                    // 360 px panel leaves it at most 647.
                    EXPECT_LE(m_page->mapTo(m_window, QPoint(m_page->width(), 0)).x(), shown.x());
                }
            }
            // the add button keeps its words; what gives way goes in order
            EXPECT_EQ(add->text(), m_locale.localizations().newProject());
            // a window as wide as asked: the toolbar's tightest form leaves room for the panel
            EXPECT_EQ(m_window->width(), c.width);
            EXPECT_GE(search->width(), 140);
            // after the labels the count goes, kept in the title's tooltip; then the search narrows
            auto *count = child<QLabel>(*toolbar, u"toolbarSubtitle"_s);
            const QString items = m_locale.localizations().itemsCount(6);
            // The count and the full search width go together. While the count is shown the search
            // keeps its 250 px; once it is hidden, the sort label must already be gone.
            if (count->isVisibleTo(toolbar)) {
                EXPECT_EQ(count->text(), items);
                EXPECT_EQ(search->width(), 250);
            } else {
                EXPECT_FALSE(labelled(sort));
                EXPECT_EQ(child<QLabel>(*toolbar, u"toolbarTitle"_s)->toolTip(), items);
            }
            // With the next check this fixes the order: no sort label means no grid label, and no
            // grid label means no list label. Since a hidden count in turn means no sort label, a
            // narrowed search implies that the three labels are gone.
            if (!labelled(grid)) {
                EXPECT_FALSE(labelled(list));
            }
            if (!labelled(sort)) {
                EXPECT_FALSE(labelled(grid));
            }
            for (const QToolButton *button : {grid, list, sort}) {
                // A button without its label still has to say what it is, to a screen reader by
                // its name and to the mouse by its tooltip.
                EXPECT_EQ(button->accessibleName(), button->text());
                if (!labelled(button)) {
                    EXPECT_EQ(button->toolTip(), button->text());
                }
            }
        }
        // The last case left the panel closed, so at this width the labels have to come back.
        m_window->resize(1440 - 237, 760);
        settle();
        EXPECT_TRUE(labelled(grid));
        EXPECT_TRUE(labelled(sort));
        EXPECT_EQ(sort->toolTip(), m_locale.localizations().sort());
        m_host->check(m_picture, KitCheckSource::Drop);
        m_window->resize(1244 - 237, 760);
        settle();
        writeScreenshot(*m_window, u"kit_check_narrow_toolbar"_s, language);
        m_window->resize(1024 - 237, 760);
        settle();
        writeScreenshot(*m_window, u"kit_check_smallest_window"_s, language);
        // Leaves no panel behind, so the second language starts from the same state as the first.
        m_host->closePanel();
    }
    m_locale.setLocale(u"en"_s);
}

// The button and the hint are built once, so a change of theme or language has to reach the
// existing widgets.
TEST_F(KitCheckHostTest, ToolbarButtonAndHintFollowThemeAndLanguage)
{
    showHost();
    QPushButton *camera = button(u"kitCheckButton"_s);
    auto *hint = child<QLabel>(*m_host, u"kitCheckHintText"_s);
    // Asks for the palette at each call, because the theme changes between the checks.
    const auto tint = [] { return KitCheckPalette::current().accentTint.name(QColor::HexArgb); };
    EXPECT_TRUE(camera->styleSheet().contains(tint()));
    const QString lightTint = tint();
    applyAppTheme(*qApp, true);
    settle();
    // Were both themes to share this tint, the style sheet check after it would prove nothing,
    // hence the assertion.
    ASSERT_NE(tint(), lightTint);
    EXPECT_TRUE(camera->styleSheet().contains(tint()));
    EXPECT_TRUE(nearColor(glyphColor(camera->icon().pixmap(17).toImage()),
                          KitCheckPalette::current().accent));
    EXPECT_TRUE(
        hint->styleSheet().contains(appliedTheme().colors.onSurfaceVariant.name(QColor::HexArgb)));
    // The theme belongs to the application and not to this window, so it goes back to light for
    // the tests that follow. On the way, the switch back is checked too.
    applyAppTheme(*qApp, false);
    settle();
    EXPECT_TRUE(camera->styleSheet().contains(lightTint));

    m_locale.setLocale(u"de"_s);
    // No settle() in between: the texts have to change as soon as the language does.
    EXPECT_EQ(hint->text(), m_locale.localizations().kitCheckDesktopHint(u"Ctrl+V"_s));
    EXPECT_EQ(camera->toolTip(), m_locale.localizations().kitCheckTooltip());
    m_locale.setLocale(u"en"_s);
    EXPECT_EQ(camera->toolTip(), m_locale.localizations().kitCheckTooltip());
}

// Opens the compare page through the real pages object instead of the fake, to cover how it is
// opened, focused, recoloured and closed.
TEST_F(KitCheckHostTest, ComparePageOpensOnThePictureAndFollowsTheTheme)
{
    showHost();
    auto pages = desktopKitCheckPages(m_locale, nullptr, nullptr, nullptr);
    // Starts the coroutine and holds on to it, since it ends only when the page closes; the test
    // works on the open page meanwhile.
    StartedTask<std::optional<bool>> compare(
        pages->compare(m_page, m_picture, pageKit(u"k9"_s, u"Tea time"_s)));
    settle();
    auto *page = m_window->findChild<KitCheckComparePage *>();
    ASSERT_NE(page, nullptr);
    auto *close = child<QToolButton>(*page, u"compareClose"_s);
    // the picture has the keys, the close button no focus frame
    EXPECT_EQ(QApplication::focusWidget(), page->yours());
    EXPECT_FALSE(close->hasFocus());
    // Resized before the scale is read, because the fitting scale depends on the size of the area.
    // Plus has to enlarge from there and 0 has to return to exactly that value.
    page->yours()->resize(400, 300);
    const double fit = page->yours()->scale();
    QTest::keyClick(page->yours(), Qt::Key_Plus);
    EXPECT_GT(page->yours()->scale(), fit);
    QTest::keyClick(page->yours(), Qt::Key_0);
    EXPECT_DOUBLE_EQ(page->yours()->scale(), fit);
    // a click on Close does not take the focus; Tab still reaches it
    EXPECT_EQ(close->focusPolicy(), Qt::TabFocus);

    // a theme switch while it is open recolours it
    const auto closeInk = [close] { return glyphColor(close->icon().pixmap(22).toImage()); };
    const QColor lightText = KitCheckPalette::current().text;
    EXPECT_TRUE(nearColor(closeInk(), lightText));
    applyAppTheme(*qApp, true);
    settle();
    const KitCheckPalette &dark = KitCheckPalette::current();
    // The light and dark text colours have to differ, or the comparisons below could pass without
    // any recolouring.
    ASSERT_NE(dark.text, lightText);
    EXPECT_TRUE(nearColor(closeInk(), dark.text));
    EXPECT_TRUE(page->styleSheet().contains(dark.background.name(QColor::HexArgb)));
    EXPECT_TRUE(child<QLabel>(*page, u"compareCoverTitle"_s)
                    ->styleSheet()
                    .contains(dark.text.name(QColor::HexArgb)));
    EXPECT_TRUE(child<QWidget>(*page, u"compareBar"_s)
                    ->styleSheet()
                    .contains(dark.surface.name(QColor::HexArgb)));
    // switched while open, not built afresh
    QDir().mkpath(QString::fromUtf8(DAZZ_SCREENSHOT_DIR));
    EXPECT_TRUE(m_window->grab().save(QString::fromUtf8(DAZZ_SCREENSHOT_DIR)
                                      + u"/kit_check_compare_switched_dark_en.png"_s));
    applyAppTheme(*qApp, false);
    settle();
    EXPECT_TRUE(nearColor(closeInk(), lightText));

    // Esc from the picture closes the page and tells nothing
    keyFromTheEventLoop(page->yours(), Qt::Key_Escape);
    // The value may be read only after the task has ended, so the test stops here if the page is
    // still open.
    ASSERT_TRUE(compare.ended());
    EXPECT_EQ(compare.value(), std::nullopt);
}

TEST_F(KitCheckHostTest, ComparePageScreenshotAndAnswers)
{
    // Two levels: the outer one is empty until the callback runs, the inner one is empty when the
    // page closes without an answer. That keeps "not called" apart from "called with nothing".
    std::optional<std::optional<bool>> answer;
    // Each call makes a page in the theme and language of that moment, and they all report into
    // the same variable.
    const auto make = [&] {
        return new KitCheckComparePage(m_picture,
                                       pageKit(u"k9"_s, u"  "_s),
                                       m_locale,
                                       nullptr,
                                       [&answer](std::optional<bool> a) { answer = a; });
    };
    auto *page = make();
    show(page);
    m_window->resize(520, 760);
    // The name is two blanks and is shown as it is: those two and the one before the dot make
    // three.
    EXPECT_EQ(child<QLabel>(*page, u"compareCoverTitle"_s)->text(), u"   · Started"_s);
    // The kit has no cover, so that pane is empty, while the user's own picture is loaded by the
    // time the page is shown.
    EXPECT_EQ(page->cover()->source(), ZoomablePicture::Source::None);
    EXPECT_EQ(page->yours()->source(), ZoomablePicture::Source::Picture);
    EXPECT_FALSE(page->yours()->spinner()->isVisible());
    // a cover on its way turns a spinner in its pane until it comes or fails
    page->cover()->setSource(ZoomablePicture::Source::Loading);
    EXPECT_TRUE(page->cover()->spinner()->turning());
    page->cover()->setSource(ZoomablePicture::Source::Broken);
    EXPECT_FALSE(page->cover()->spinner()->turning());
    page->cover()->setSource(ZoomablePicture::Source::None);
    // zoom stays between fitting the picture and four times covering the area
    page->yours()->zoomBy(100, QPointF(10, 10));
    EXPECT_DOUBLE_EQ(page->yours()->scale(), page->yours()->maxScale());
    page->yours()->zoomBy(0.0001, QPointF(10, 10));
    EXPECT_DOUBLE_EQ(page->yours()->scale(), page->yours()->fitScale());
    // the page is made in the theme and language it opens in
    const auto remake = [&] {
        // The page variable is captured by reference and points to the new page afterwards; child
        // pointers taken from the old one are no longer valid.
        delete page;
        page = make();
        m_window->layout()->addWidget(page);
        page->setFocus(); // where its page dialog puts the focus
        QTest::mouseMove(page, QPoint(page->width() - 20, 20)); // hovering nothing
        settle();
    };
    for (const QString &language : {u"en"_s, u"de"_s}) {
        m_locale.setLocale(language);
        // The page is made anew for the screenshot instead of being switched while open, which the
        // previous test covers.
        writeScreenshot(*m_window, u"kit_check_compare"_s, language, remake);
    }
    m_locale.setLocale(u"en"_s);
    // The page on show was made for the last screenshot, so a fresh one is made in English before
    // its button is clicked.
    remake();
    clickFromTheEventLoop(child<QPushButton>(*page, u"compareNotSame"_s));
    settle();
    // The outer value is set, so the callback ran, and the inner false is the "not the same"
    // answer.
    EXPECT_EQ(answer, std::optional<std::optional<bool>>(false));
}

} // namespace
} // namespace dazz::test
