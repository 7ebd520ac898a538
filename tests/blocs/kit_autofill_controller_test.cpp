// The autofill controller over a real editor controller with fake photos and repository, the
// backend scripted: the link rule, the take rules, versions, undo, the outcome and staleness.
#include "blocs/kit_autofill_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QLocale>

#include "blocs/project_editor_controller.h"
#include "editor_fakes.h"
#include "fake_clock.h"
#include "log_capture.h"
#include "scripted_http_client.h"
#include "services/analytics_manager.h"
#include "services/kit_autofill/kit_autofill_api.h"
#include "services/kit_autofill/kit_autofill_fetcher.h"
#include "time_tracking_fakes.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::UnorderedElementsAre;
using Json = nlohmann::ordered_json;

namespace dazz {
namespace {

using Field = KitAutofillField;
using Text = ProjectTextField;

// Pages answered from a table by id; covers from the test's file, or none.
class FakePages final : public KitAutofillPages
{
public:
    // Runs to its end without suspending, so a whole pass of page fetches is over before the
    // controller's caller gets control back. The id is recorded on the way, which lets a test
    // prove which pages were asked for and in what order.
    QCoro::Task<KitAutofillFetched> fetch(KitAutofillFetch page) override
    {
        fetched.append(page.id);
        co_return KitAutofillFetched{page.id, 200, {}, page.url, u"text/html"_s, u"<p>"_s, 5};
    }

    // Hands back a copy of coverFile, so a test that leaves it unset gets nullopt, meaning no
    // cover file. The address is recorded either way, which tells "never asked" from "asked and
    // got nothing".
    QCoro::Task<std::optional<QString>> downloadCover(QString url, QString) override
    {
        covers.append(url);
        co_return std::optional<QString>(coverFile);
    }

    QStringList fetched;
    QStringList covers;
    std::optional<QString> coverFile;
};

// Wraps a result as a finished look-up. The id ends up in the path of the outcome report, so a
// test that reads twice can pass "L2" to keep its look-ups apart.
Json doneWith(const Json &result, const char *lookupId = "L1")
{
    return {{"lookupId", lookupId},
            {"url", "https://shop.de/kit"},
            {"status", "done"},
            {"result", result}};
}

Json planOf(std::initializer_list<const char *> ids)
{
    // Starts as an array so that an empty id list would still give [] and not null.
    Json plan = Json::array();
    for (const char *id : ids)
        plan.push_back({{"id", id}, {"url", std::string("https://shop.de/") + id}});
    return {
        {"lookupId", "L1"}, {"url", "https://shop.de/kit"}, {"status", "fetch"}, {"plan", plan}};
}

// Ten details, with size counted as one although it fills both width and height. The price is in
// USD, the fixture's default currency, so the rule about foreign prices stays out of the way. The
// inch figures are the shop's own rounded ones (30 cm is about 11.81 in), which the unit test
// relies on.
Json kitFields()
{
    return {
        {"name", "Sunset Bay"},
        {"artist", "Mia"},
        {"shop", "Dotty Shop"},
        {"link", "https://shop.de/kit"},
        {"size",
         {{"cm", {{"width", 30}, {"height", 40}}}, {"in", {{"width", 11.8}, {"height", 15.7}}}}},
        {"shape", "round"},
        {"coverage", "partial"},
        {"colors", 42},
        {"drills", 18000},
        {"price", {{"amount", 24.99}, {"currency", "USD"}}}};
}

class KitAutofillControllerTest : public testing::Test
{
protected:
    KitAutofillControllerTest()
    {
        // Pins the locale so that expected texts such as 24.99 and 11.8 do not depend on the
        // settings of the machine running the tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // This source is process-wide, not part of the fixture, which is why the destructor clears
        // it again.
        setDefaultCurrencyCodeSource([] { return u"USD"_s; });
        // Paths and bodies are appended together, so equal indexes belong to the same request;
        // outcomes() depends on that. Parsing throws on a body that is not JSON, an empty one
        // included.
        m_http.setHandler([this](const HttpRequest &request) -> std::optional<HttpResponse> {
            m_paths.append(request.url.path());
            m_bodies.append(Json::parse(request.body.toStdString()));
            // Outcome reports are answered before the queue is looked at; otherwise a report could
            // use up an answer meant for the next read.
            if (request.url.path().endsWith(u"/outcome"_s))
                return HttpResponse{200, {}, "{}", {}};
            if (m_answers.empty())
                return std::nullopt; // left pending until the test answers
            // Plain auto copies the pair, so status and body stay valid after the erase below.
            // Binding by reference would leave them dangling.
            auto [status, body] = m_answers.front();
            m_answers.erase(m_answers.begin());
            return HttpResponse{status, {}, QByteArray::fromStdString(body.dump()), {}};
        });
    }

    // Runs while the controllers still exist, since members are destroyed after this body. Uploads
    // a test left open get an answer here, so the code awaiting them can finish instead of staying
    // suspended.
    ~KitAutofillControllerTest() override
    {
        for (const auto &upload : m_photos.uploads) {
            if (!upload->answer.answered)
                upload->answer.give(u"https://photos/late.jpg"_s);
        }
        setDefaultCurrencyCodeSource({});
    }

    // Builds a fresh editor and a controller on top of it. A test that opens twice must reset
    // m_autofill first, because assigning m_editor destroys the old editor while the old
    // controller would still be using it. Recorded requests, events and fetched pages are not
    // cleared and carry over from one opening to the next.
    void open(bool wishlist = false)
    {
        m_editor = std::make_unique<ProjectEditorController>(
            ProjectEditorServices{m_repository, m_photos, m_analytics, m_clock},
            wishlist,
            std::nullopt);
        // The token and version lambdas are coroutines without captures, so nothing in them can
        // outlive its closure.
        auto api = std::make_shared<KitAutofillApi>(
            m_http,
            m_clock,
            u"https://backend.test"_s,
            []() -> QCoro::Task<std::optional<QString>> { co_return u"tok"_s; },
            []() -> QCoro::Task<QString> { co_return u"1.0"_s; });
        m_autofill = std::make_unique<KitAutofillController>(
            *m_editor, KitAutofillServices{api, m_pages, m_analytics, m_clock, u"/tmp"_s});
    }

    // Queues one backend answer, served first in, first out. Call it before read(): a request that
    // finds the queue empty stays pending.
    void answer(const Json &body, int status = 200) { m_answers.push_back({status, body}); }

    // With enough answers queued the look-up has run to its end when this returns, as the fakes
    // reply without waiting; the tests therefore check the state straight afterwards. A cover
    // upload is the exception and waits for the test to finish it.
    void read(const QString &text = u"https://shop.de/kit"_s)
    {
        m_autofill->start(text, KitAutofillSource::LinkField);
    }

    QString text(Text field) const { return m_editor->textOf(field); }

    // Bodies of the outcome reports in the order they were sent, across all openings in the test.
    QList<Json> outcomes() const
    {
        QList<Json> sent;
        for (qsizetype i = 0; i < m_paths.size(); ++i) {
            if (m_paths[i].endsWith(u"/outcome"_s))
                sent.append(m_bodies[i]);
        }
        return sent;
    }

    // Order matters here: members are destroyed in reverse, so the autofill controller goes first,
    // then the editor, and after them the fakes and services both were built on.
    test::FakeClock m_clock;
    test::RecordingAnalyticsSink m_events;
    AnalyticsManager m_analytics{m_events, m_clock};
    test::EditorTestRepository m_repository;
    test::FakeEditorPhotos m_photos;
    test::ScriptedHttpClient m_http;
    std::shared_ptr<FakePages> m_pages = std::make_shared<FakePages>();
    std::vector<std::pair<int, Json>> m_answers;
    QStringList m_paths;
    QList<Json> m_bodies;
    std::unique_ptr<ProjectEditorController> m_editor;
    std::unique_ptr<KitAutofillController> m_autofill;
    test::LogCapture m_log;
};

TEST(KitAutofillLinkTest, FindsTheLinkInWhatTheUserGave)
{
    const struct
    {
        const char *text;
        // Unset means that no link may be found in the text.
        std::optional<const char *> link;
    } cases[] = {
        {"(see https://x.com/a).", "https://x.com/a"},
        {"look at https://shop.example/kit/42 please", "https://shop.example/kit/42"},
        {"Buy it: HTTPS://Shop.de/k?id=3\"!", "HTTPS://Shop.de/k?id=3"},
        {"shop.de/kit", "https://shop.de/kit"},
        {"  www.shop.co.uk:8443/a#b  ", "https://www.shop.co.uk:8443/a#b"},
        {"http://shop.de", "http://shop.de"},
        {"https://localhost/kit", std::nullopt},
        {"https://10.0.0.1/kit", std::nullopt},
        {"shop.d3/kit", std::nullopt},
        {"sunset bay kit", std::nullopt},
        {"kit.", std::nullopt},
        {"", std::nullopt},
        {"ftp://shop.de/kit", std::nullopt},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto found = KitAutofillController::linkIn(QString::fromUtf8(c.text));
        if (c.link)
            EXPECT_EQ(found, QString::fromUtf8(*c.link));
        else
            EXPECT_EQ(found, std::nullopt);
    }
}

TEST_F(KitAutofillControllerTest, FillsEmptyFieldsMarksThemAndSkipsWhatTheUserTyped)
{
    open();
    // Typed before the read, so the field is neither empty nor marked when the answer comes and
    // must keep its text.
    m_editor->setText(Text::ProjectName, u"My own name"_s);
    answer(doneWith({{"kind", "kit"}, {"shopName", "Dotty"}, {"fields", kitFields()}}));

    read(u"  see https://www.shop.de/kit  "_s);

    EXPECT_EQ(m_autofill->linkText(), u"see https://www.shop.de/kit"_s);
    // Nine is the ten details of kitFields() less the name the user typed.
    EXPECT_EQ(m_autofill->state(),
              KitAutofillState(KitAutofillFilled{u"Dotty"_s, 9, {}, std::nullopt}));
    EXPECT_EQ(text(Text::ProjectName), u"My own name"_s);
    EXPECT_EQ(text(Text::ArtistName), u"Mia"_s);
    EXPECT_EQ(text(Text::ObtainedFrom), u"Dotty Shop"_s);
    EXPECT_EQ(text(Text::Width), u"30"_s);
    EXPECT_EQ(text(Text::Height), u"40"_s);
    EXPECT_EQ(text(Text::NumberOfDrills), u"18000"_s);
    EXPECT_EQ(text(Text::Cost), u"24.99"_s);
    EXPECT_EQ(m_editor->edited().drillType(), DrillType::Round);
    EXPECT_EQ(m_editor->edited().fullOrPartialDrillType(), FullOrPartialDrillType::Partial);
    EXPECT_FALSE(m_autofill->markedFields().contains(Field::Name));
    EXPECT_EQ(m_autofill->markedFields().size(), 9);
    // the look-up sends the whole text as entered, trimmed
    EXPECT_EQ(m_bodies.front()["url"], "see https://www.shop.de/kit");

    // the user's edit takes the mark away
    m_editor->setText(Text::ArtistName, u"Mia Rose"_s);
    EXPECT_FALSE(m_autofill->markedFields().contains(Field::Artist));

    // Saving sends the report; the dispose() further down must then add nothing.
    m_autofill->onSaved();
    ASSERT_EQ(outcomes().size(), 1);
    const Json saved = outcomes().front();
    EXPECT_EQ(saved["result"], "saved");
    // ordered_json compares objects in key order, so these checks fix the order field, how, final
    // as well as the values.
    EXPECT_EQ(saved["fields"][0],
              (Json{{"field", "name"}, {"how", "skipped"}, {"final", "My own name"}}));
    EXPECT_EQ(saved["fields"][1],
              (Json{{"field", "artist"}, {"how", "changed"}, {"final", "Mia Rose"}}));
    // A detail left as filled is reported without its final text, unlike a skipped or changed one.
    EXPECT_EQ(saved["fields"][2], (Json{{"field", "shop"}, {"how", "kept"}}));
    // Skipped details are reported too, so all ten appear although nine were filled.
    EXPECT_EQ(saved["fields"].size(), 10U);
    EXPECT_EQ(m_events.names.last(), u"kit_autofill_saved"_s);
    m_autofill->dispose();
    EXPECT_EQ(outcomes().size(), 1); // once per look-up
}

// Name still carries its mark from the first read, so "Second" replaces "First". Editing the
// artist to "Bea" removed that mark, and from then on the field counts as the user's own, so
// "Cleo" is not taken.
TEST_F(KitAutofillControllerTest, ASecondReadRefillsOnlyTheFieldsStillMarked)
{
    open();
    answer(doneWith({{"kind", "kit"}, {"fields", {{"name", "First"}, {"artist", "Ann"}}}}));
    read();
    m_editor->setText(Text::ArtistName, u"Bea"_s);
    answer(doneWith({{"kind", "kit"}, {"fields", {{"name", "Second"}, {"artist", "Cleo"}}}}, "L2"));
    read(u"https://shop.de/other"_s);
    EXPECT_EQ(text(Text::ProjectName), u"Second"_s);
    EXPECT_EQ(text(Text::ArtistName), u"Bea"_s);
    EXPECT_THAT(m_autofill->markedFields(), UnorderedElementsAre(Field::Name));
}

// The editor shows USD and the shop asks 24.99 EUR. Taking the price switches the currency of the
// whole kit, so a shipping, tax or sold amount already entered would change its meaning. A
// currency the user picked blocks it as well, even when it is the USD already shown.
TEST_F(KitAutofillControllerTest,
       TakesAPriceInAnotherCurrencyOnlyWhenNoOtherMoneyFieldMeansOtherwise)
{
    const struct
    {
        const char *name;
        // Run after open() and before the read, to put the editor in the state under test.
        std::function<void(ProjectEditorController &)> before;
        bool taken;
    } cases[] = {
        {"nothing else", [](ProjectEditorController &) {}, true},
        {"shipping",
         [](ProjectEditorController &e) { e.setText(Text::ShippingCost, u"4"_s); },
         false},
        {"tax", [](ProjectEditorController &e) { e.setText(Text::TaxCost, u" 1 "_s); }, false},
        {"sold", [](ProjectEditorController &e) { e.setText(Text::SoldPrice, u"9"_s); }, false},
        {"picked",
         [](ProjectEditorController &e) { e.pickCurrency(Currency::fromCode(u"USD"_s)); },
         false},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Must go before open(), which replaces the editor this controller works on.
        m_autofill.reset();
        open();
        c.before(*m_editor);
        answer(doneWith(
            {{"kind", "kit"}, {"fields", {{"price", {{"amount", 24.99}, {"currency", "EUR"}}}}}}));
        read();
        // Cost and currency move together: a refused price leaves the cost empty and USD in place,
        // never a bare 24.99 in the wrong currency.
        EXPECT_EQ(text(Text::Cost), c.taken ? u"24.99"_s : QString());
        EXPECT_EQ(m_editor->currencyShown().code(), c.taken ? u"EUR"_s : u"USD"_s);
        EXPECT_EQ(m_autofill->markedFields().contains(Field::Price), c.taken);
    }
}

TEST_F(KitAutofillControllerTest, UndoRestoresCostAndCurrencyAndReportsOnce)
{
    open();
    // Not touched by the autofill, so undo has to leave it as it is.
    m_editor->setText(Text::Notes, u"mine"_s);
    answer(doneWith(
        {{"kind", "kit"},
         {"fields", {{"name", "Sunset"}, {"price", {{"amount", 30}, {"currency", "EUR"}}}}}}));
    read();
    ASSERT_EQ(m_editor->edited().currency(), u"EUR"_s);
    EXPECT_EQ(text(Text::Cost), u"30"_s);

    m_autofill->undo();

    EXPECT_EQ(text(Text::Cost), QString());
    EXPECT_EQ(text(Text::ProjectName), QString());
    EXPECT_EQ(text(Text::Notes), u"mine"_s);
    // Undo has to bring back "no currency chosen", not merely the USD that was shown; the picked
    // flag and the pick source return to their earlier values too.
    EXPECT_EQ(m_editor->edited().currency(), std::nullopt);
    EXPECT_FALSE(m_editor->currencyPicked());
    EXPECT_EQ(m_editor->currencyPickSource(), u"editor"_s);
    EXPECT_TRUE(m_autofill->markedFields().isEmpty());
    EXPECT_EQ(m_autofill->linkText(), QString());
    EXPECT_EQ(m_autofill->state(), KitAutofillState(KitAutofillIdle{}));
    // The undo already reported this look-up, so disposing must not send a second outcome.
    m_autofill->dispose();
    ASSERT_EQ(outcomes().size(), 1);
    EXPECT_EQ(outcomes().front()["result"], "undone");
    EXPECT_EQ(m_paths.last(), u"/api/kit-autofill/L1/outcome"_s);
}

TEST_F(KitAutofillControllerTest, OffersVersionsOnlyFromTwoAndAppliesThePickedOne)
{
    // The two versions differ in size alone, so the width and height show which one was applied.
    const Json versions = Json::array(
        {{{"title", "30x40"},
          {"fields",
           {{"size",
             {{"cm", {{"width", 30}, {"height", 40}}}, {"in", {{"width", 12}, {"height", 16}}}}}}}},
         {{"title", "40x50"},
          {"fields",
           {{"size",
             {{"cm", {{"width", 40}, {"height", 50}}},
              {"in", {{"width", 16}, {"height", 20}}}}}}}}});
    open();
    answer(
        doneWith({{"kind", "kit"}, {"fields", {{"name", "Sunset"}}}, {"versions", {versions[0]}}}));
    read();
    // Points into the controller's live state, so it must not be used after the next read or pick
    // changes that state.
    const auto *one = std::get_if<KitAutofillFilled>(&m_autofill->state());
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->versions.isEmpty());
    // A lone version is not offered, and its size is not filled in either.
    EXPECT_EQ(text(Text::Width), QString());

    answer(doneWith({{"kind", "kit"}, {"fields", {{"name", "Sunset"}}}, {"versions", versions}}));
    read(u"https://shop.de/two"_s);
    const auto *two = std::get_if<KitAutofillFilled>(&m_autofill->state());
    ASSERT_TRUE(two);
    EXPECT_EQ(two->versions.size(), 2);
    m_autofill->pickVersion(1);
    EXPECT_EQ(text(Text::Width), u"40"_s);
    EXPECT_EQ(text(Text::Height), u"50"_s);
    // Two details: the name from the read and the size from the picked version. The offer is gone
    // from the state after the pick.
    EXPECT_EQ(m_autofill->state(),
              KitAutofillState(KitAutofillFilled{std::nullopt, 2, {}, std::nullopt}));
    m_autofill->pickVersion(0); // nothing offered any more
    EXPECT_EQ(text(Text::Width), u"40"_s);
    m_autofill->dispose();
    // The report carries the zero-based index of the pick; the later call with 0 had no effect and
    // must not show up here.
    EXPECT_EQ(outcomes().front()["version"], 1);
}

TEST_F(KitAutofillControllerTest, ACancelledReadChangesNothingWhenItsAnswerComes)
{
    open();
    // No answer is queued, so the request stays pending and the controller stays in its reading
    // state.
    read();
    ASSERT_EQ(m_autofill->state(), KitAutofillState(KitAutofillReading{u"shop.de/kit"_s}));
    read(u"https://shop.de/ignored"_s); // a read while reading is ignored
    EXPECT_EQ(m_http.pendingCount(), 1U);
    m_autofill->cancel();
    EXPECT_EQ(m_autofill->state(), KitAutofillState(KitAutofillIdle{}));
    // A complete, valid answer is released after the cancel, so only the controller's own check
    // for an outdated read can keep the fields empty.
    m_http.release(HttpResponse{
        200,
        {},
        QByteArray::fromStdString(doneWith({{"kind", "kit"}, {"fields", kitFields()}}).dump()),
        {}});
    EXPECT_EQ(m_autofill->state(), KitAutofillState(KitAutofillIdle{}));
    EXPECT_EQ(text(Text::ProjectName), QString());
    EXPECT_TRUE(m_autofill->markedFields().isEmpty());
}

TEST_F(KitAutofillControllerTest, SwitchingTheUnitShowsTheShopsOtherSizeUntilTheUserEditsIt)
{
    open();
    answer(doneWith({{"kind", "kit"}, {"fields", kitFields()}}));
    read();
    // Passes a unit without numbers, so the figures seen afterwards come from the autofill's
    // handling of the switch.
    const auto unit = [this](SizeMeasureUnit to) {
        m_editor->updateEditedProject(m_editor->edited().copyWith(
            {.dimensions = PictureDimensions(std::nullopt, std::nullopt, to)}));
    };
    unit(SizeMeasureUnit::Inch);
    // The shop's own inch figure, not 30 cm converted, which would be about 11.81.
    EXPECT_EQ(text(Text::Width), u"11.8"_s);
    EXPECT_EQ(text(Text::Height), u"15.7"_s);
    EXPECT_TRUE(m_autofill->markedFields().contains(Field::Size));
    // Width and height share one mark, so editing either makes the whole size the user's.
    // Switching back to cm then leaves 12 and 15.7 as they stand instead of restoring 30 and 40.
    m_editor->setText(Text::Width, u"12"_s);
    EXPECT_FALSE(m_autofill->markedFields().contains(Field::Size));
    unit(SizeMeasureUnit::Cm);
    EXPECT_EQ(text(Text::Width), u"12"_s);
    EXPECT_EQ(text(Text::Height), u"15.7"_s);
}

TEST_F(KitAutofillControllerTest, EachFailureShowsItsNoticeAndKeepsTheLinkUnlessNotALink)
{
    const struct
    {
        int status;
        Json body;
        KitAutofillNotice notice;
        // Whether the link found in the text is still put into the editor's link field after the
        // failure.
        bool linkKept;
    } cases[] = {
        {400, {{"error", "not_a_link"}}, KitAutofillNotice::NotALink, false},
        {429, Json::object(), KitAutofillNotice::Limit, true},
        {500, Json::object(), KitAutofillNotice::Unread, true},
        {200, {{"status", "odd"}}, KitAutofillNotice::Unread, true},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        m_autofill.reset();
        open();
        answer(c.body, c.status);
        // Holds a bare host and a full link: the full one wins although it comes second, and its
        // closing full stop is dropped.
        read(u"look: shop.de/kit https://shop.de/kit/7."_s);
        EXPECT_EQ(m_autofill->state(), KitAutofillState(KitAutofillIdle{c.notice, {}}));
        EXPECT_EQ(text(Text::ObtainedFromUrl), c.linkKept ? u"https://shop.de/kit/7"_s : QString());
    }
    // Nothing is queued for this read, so the notice has to come without a backend reply; a
    // request would have left the state at reading.
    m_autofill->start(u"   "_s, KitAutofillSource::LinkField);
    EXPECT_EQ(m_autofill->state(),
              KitAutofillState(KitAutofillIdle{KitAutofillNotice::NotALink, {}}));
}

// Four requests use the four answers: the opening look-up, then three to the parse path. The plans
// a b, a c and c d lead to fetching a and b, then c, then d, since pages already held are not
// fetched again. The last plan arrives after the third pass, so e is never fetched.
TEST_F(KitAutofillControllerTest, FetchesNewPagesEachPassAndGivesUpAfterThree)
{
    open();
    answer(planOf({"a", "b"}));
    answer(planOf({"a", "c"}));
    answer(planOf({"c", "d"}));
    answer(planOf({"e"}));
    read();
    EXPECT_THAT(m_pages->fetched, ElementsAre(u"a"_s, u"b"_s, u"c"_s, u"d"_s));
    EXPECT_EQ(m_paths.count(u"/api/kit-autofill/parse"_s), 3);
    // Responses add up over the passes: the last request carries a, b, c and d, not just the
    // newest page.
    EXPECT_EQ(m_bodies.last()["responses"].size(), 4U);
    EXPECT_EQ(m_autofill->state(),
              KitAutofillState(KitAutofillIdle{KitAutofillNotice::Unread, {}}));
}

TEST_F(KitAutofillControllerTest, ShopPagesAndOtherPagesGiveTheirNotices)
{
    open();
    answer(
        doneWith({{"kind", "shop_page"}, {"shopName", "Dotty"}, {"fields", {{"shop", "Dotty"}}}}));
    read();
    EXPECT_EQ(m_autofill->state(),
              KitAutofillState(KitAutofillIdle{KitAutofillNotice::ShopPage, u"Dotty"_s}));
    // A page that is not a kit still fills what it gave, here the name, even though the notice
    // says there are no kit details.
    answer(doneWith({{"kind", "not_a_kit"}, {"fields", {{"name", "Mug"}}}}, "L2"));
    read(u"https://shop.de/mug"_s);
    EXPECT_EQ(m_autofill->state(),
              KitAutofillState(KitAutofillIdle{KitAutofillNotice::NoKitDetails, {}}));
    EXPECT_EQ(text(Text::ProjectName), u"Mug"_s);
    // The link that was just read is not offered again, and neither is text without a link.
    EXPECT_FALSE(m_autofill->offersToRead(u"https://shop.de/mug"_s));
    EXPECT_FALSE(m_autofill->offersToRead(u"no link"_s));
}

TEST_F(KitAutofillControllerTest, SetsTheShopsCoverUnlessTheKitHasOne)
{
    open();
    m_pages->coverFile = u"/tmp/kit_link_cover_1.jpg"_s;
    answer(doneWith(
        {{"kind", "kit"}, {"fields", {{"name", "A"}, {"coverUrl", "https://cdn.de/a.jpg"}}}}));
    read();
    // Name and cover make two. The cover is counted before its upload ends, so the number stays
    // the same once it does.
    EXPECT_EQ(std::get<KitAutofillFilled>(m_autofill->state()).details,
              2); // the cover is on its way
    ASSERT_EQ(m_photos.uploads.size(), 1U);
    EXPECT_EQ(m_photos.uploads[0]->path, u"/tmp/kit_link_cover_1.jpg"_s);
    m_photos.finish(0, u"https://photos/a.jpg"_s);
    EXPECT_TRUE(m_autofill->markedFields().contains(Field::Cover));
    EXPECT_EQ(std::get<KitAutofillFilled>(m_autofill->state()).details, 2);

    // a picture of the user's own keeps its place
    m_autofill.reset();
    open();
    m_editor->updateEditedProject(
        m_editor->edited().copyWith({.imageUrl = u"https://photos/mine.jpg"_s}));
    // This upload stays unanswered until the fixture's destructor, so waiting for it would never
    // end. The editor is passed as a parameter because parameters are copied into the coroutine
    // frame, while a capture would vanish with the temporary lambda.
    fireAndForget(
        [](ProjectEditorController *editor) -> QCoro::Task<> {
            co_await editor->uploadImage(u"/tmp/mine.jpg"_s, false);
        }(m_editor.get()),
        u"test upload"_s);
    answer(doneWith(
        {{"kind", "kit"}, {"fields", {{"name", "A"}, {"coverUrl", "https://cdn.de/a.jpg"}}}}));
    read();
    // The one download is from the first half of the test, as m_pages is shared by both openings;
    // the second read asked for none.
    EXPECT_EQ(m_pages->covers.size(), 1);
    m_autofill->dispose();
    // Takes the latest report, since the list may also hold one from the first half.
    EXPECT_EQ(outcomes().back()["fields"].back()["how"], "skipped");
}

} // namespace
} // namespace dazz
