/*
 * Follows a kit through the editor, from typed texts to the stored kit: field functions turn text
 * into numbers and errors, and the controller gathers texts, status, currency and cover into a kit
 * that save() writes or refuses. The fixture lends the editor a repository, photos, a cover
 * checker, a clock and an event sink, and the tests read there what the editor did. Uploads and
 * cover checks wait until a test answers them by index, which makes late and swapped answers
 * possible. Editors work on the fixture's own members, not on copies, so they have to be gone
 * before the fixture is.
 */
#include "blocs/project_editor_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLocale>

#include "editor_fakes.h"
#include "fake_clock.h"
#include "log_capture.h"
#include "run_task.h"
#include "services/analytics_manager.h"
#include "time_tracking_fakes.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace dazz {
namespace {

using test::FakeCoverChecker;
using test::FakeEditorPhotos;

TEST(ProjectEditorFieldsTest, InitialTextsOfNumbers)
{
    // The default locale is global to the process, so it is set here and not left to the machine
    // that runs the test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Values picked for their fractions: sizes and prices keep one decimal at least (40.0), the
    // drill count drops it (3500), and the colour count is cut to two places (2.456 becomes 2.46).
    // Fields without a value give an empty text, not "0".
    const Project kit(DrillType::Square,
                      FullOrPartialDrillType::Full,
                      ProjectStatusTypes::Started,
                      {.dimensions = PictureDimensions(40.0, 50.25),
                       .cost = 12.5,
                       .numberOfColors = 2.456,
                       .numberOfDrills = 3500.0,
                       .priceSold = 0.1});

    const struct
    {
        ProjectTextField field;
        QString text;
    } cases[] = {
        {ProjectTextField::Width, u"40.0"_s},
        {ProjectTextField::Height, u"50.25"_s},
        {ProjectTextField::Cost, u"12.5"_s},
        {ProjectTextField::SoldPrice, u"0.1"_s},
        {ProjectTextField::NumberOfDrills, u"3500"_s},
        {ProjectTextField::NumberOfColors, u"2.46"_s},
        {ProjectTextField::ShippingCost, QString()},
        {ProjectTextField::ProjectName, QString()},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(toString(c.field).toStdString());
        EXPECT_EQ(initialFieldText(kit, c.field), c.text);
    }
    // Large values are written out in full, without an exponent, and still end in ".0".
    EXPECT_EQ(projectNumberText(1e21), u"1000000000000000000000.0"_s);
}

// The same text means different things by field: "12.500" is 12500 as a drill count, where the
// point groups thousands, but 12.5 as a colour count, and is refused there for not being whole. An
// empty name is an error while one of spaces passes, and an empty size is simply unset.
TEST(ProjectEditorFieldsTest, ParsesAndValidatesEachField)
{
    const struct
    {
        ProjectTextField field;
        QString text;
        std::optional<double> number;
        std::optional<ProjectFieldError> error;
    } cases[] = {
        {ProjectTextField::NumberOfDrills, u"12.500"_s, 12500, std::nullopt},
        {ProjectTextField::NumberOfDrills, u"12 500"_s, 12500, std::nullopt},
        // a count is whole: the drill count's comma is a decimal one here, the colours' point too
        {ProjectTextField::NumberOfDrills,
         u"1,5"_s,
         std::nullopt,
         ProjectFieldError::InvalidNumber},
        {ProjectTextField::NumberOfColors,
         u"12.500"_s,
         std::nullopt,
         ProjectFieldError::InvalidNumber},
        {ProjectTextField::Cost, u"12,5"_s, 12.5, std::nullopt},
        {ProjectTextField::Cost, u"abc"_s, std::nullopt, ProjectFieldError::InvalidNumber},
        {ProjectTextField::Width, u""_s, std::nullopt, std::nullopt},
        {ProjectTextField::ProjectName, u"   "_s, std::nullopt, std::nullopt},
        {ProjectTextField::ProjectName, u""_s, std::nullopt, ProjectFieldError::Required},
        {ProjectTextField::ObtainedFromUrl, u"   "_s, std::nullopt, std::nullopt},
        {ProjectTextField::ObtainedFromUrl,
         u" shop.example.com/kit "_s,
         std::nullopt,
         std::nullopt},
        {ProjectTextField::ObtainedFromUrl,
         u"not a link"_s,
         std::nullopt,
         ProjectFieldError::InvalidUrl},
        {ProjectTextField::Notes, u"12,,5"_s, std::nullopt, std::nullopt},
    };

    // Number and error are checked side by side. Having neither is valid: it stands for an empty
    // field or for one that holds no number, such as notes.
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(toString(c.field) + u" "_s + c.text).toStdString());
        EXPECT_EQ(parseFieldNumber(c.field, c.text), c.number);
        EXPECT_EQ(validateProjectField(c.field, c.text), c.error);
    }
}

// Typos and signs that once reached totals, pace and estimates as if they were real.
TEST(ProjectEditorFieldsTest, RefusesNumbersNoKitHas)
{
    // Cases sit on both sides of the limits: prices from 0 to 1,000,000, sizes above 0 up to 1000,
    // drills up to 10,000,000 and colours up to 1000. Signs, exponents, "inf" and "nan" are
    // refused even where a general number parser would read them, so "1e3" does not become 1000.
    const struct
    {
        ProjectTextField field;
        QString text;
        std::optional<double> number;
    } cases[] = {
        {ProjectTextField::Cost, u"-25.50"_s, std::nullopt},
        {ProjectTextField::Cost, u"0"_s, 0},
        {ProjectTextField::Cost, u" 25.50 "_s, 25.5},
        {ProjectTextField::Cost, u"+4.99"_s, std::nullopt},
        {ProjectTextField::ShippingCost, u"1e3"_s, std::nullopt},
        {ProjectTextField::TaxCost, u"1000000"_s, 1'000'000},
        {ProjectTextField::TaxCost, u"1000000.01"_s, std::nullopt},
        {ProjectTextField::SoldPrice, u"inf"_s, std::nullopt},
        {ProjectTextField::SoldPrice, u"nan"_s, std::nullopt},
        {ProjectTextField::Height, u"-50"_s, std::nullopt},
        {ProjectTextField::Height, u"0"_s, std::nullopt},
        {ProjectTextField::Height, u",5"_s, 0.5},
        {ProjectTextField::Width, u"1000"_s, 1000},
        {ProjectTextField::Width, u"1001"_s, std::nullopt},
        {ProjectTextField::NumberOfDrills, u"1e9"_s, std::nullopt},
        {ProjectTextField::NumberOfDrills, u"1e3"_s, std::nullopt},
        {ProjectTextField::NumberOfDrills, u"-120"_s, std::nullopt},
        {ProjectTextField::NumberOfDrills, u"10 000 000"_s, 10'000'000},
        {ProjectTextField::NumberOfDrills, u"10.000.001"_s, std::nullopt},
        {ProjectTextField::NumberOfDrills, u"25300"_s, 25'300},
        {ProjectTextField::NumberOfColors, u"42"_s, 42},
        {ProjectTextField::NumberOfColors, u"42.0"_s, 42},
        {ProjectTextField::NumberOfColors, u"4.5"_s, std::nullopt},
        {ProjectTextField::NumberOfColors, u"1001"_s, std::nullopt},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(QString(toString(c.field) + u" "_s + c.text).toStdString());
        EXPECT_EQ(parseFieldNumber(c.field, c.text), c.number);
        // No case here has an empty text, so a missing number must come with an error. An empty
        // optional field would break this rule.
        EXPECT_EQ(validateProjectField(c.field, c.text),
                  c.number ? std::nullopt : std::optional(ProjectFieldError::InvalidNumber));
    }
}

// Holds what an editor works with. `m_events` and `m_clock` stand before `m_analytics`, which is
// built from them, as members are created in the order of declaration. Every kit made by stored()
// has the id "k1", so a test that calls it twice describes the same kit again.
class ProjectEditorControllerTest : public testing::Test
{
protected:
    ProjectEditorControllerTest()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // With EUR as the fixed default, the currency tests don't depend on the machine's region.
        setDefaultCurrencyCodeSource([] { return u"EUR"_s; });
    }

    // The currency source is global too. It is cleared here, or the next tests in the process
    // would inherit EUR.
    ~ProjectEditorControllerTest() override { setDefaultCurrencyCodeSource({}); }

    std::unique_ptr<ProjectEditorController>
    open(std::optional<Project> stored, bool wishlistMode = false, bool kitCheck = true)
    {
        // The checker is optional for the editor: with `kitCheck` false it gets a null pointer.
        return std::make_unique<ProjectEditorController>(
            ProjectEditorServices{
                m_repository, m_photos, m_analytics, m_clock, kitCheck ? &m_checker : nullptr},
            wishlistMode,
            std::move(stored));
    }

    // A stored kit the repository holds.
    Project stored(Project::Changes changes = {},
                   ProjectStatusTypes status = ProjectStatusTypes::Started)
    {
        // The id is added with a copy, after which a kit with wishlist status also gets its
        // wishlist flag. That flag decides which of the repository's two lists takes the kit.
        Project kit(DrillType::Square, FullOrPartialDrillType::Full, status, changes);
        kit = kit.copyWith({.documentID = u"k1"_s});
        if (status == ProjectStatusTypes::WishList)
            kit = kit.copyWith({.isWishList = true});
        if (kit.isWishList())
            m_repository.setKits({}, {kit});
        else
            m_repository.setKits({kit});
        return kit;
    }

    // Answers what is still pending, once the editors are gone.
    void TearDown() override
    {
        // gtest calls this after the test body has returned, so editors held in locals are
        // destroyed by then. The answers let tasks that still wait run to their end, and they also
        // cover uploads that finish after their editor. Those already answered are skipped, so
        // nothing is answered twice.
        for (const auto &upload : m_photos.uploads) {
            if (!upload->answer.answered)
                upload->answer.give(u"https://photos/late.jpg"_s);
        }
        for (const auto &check : m_checker.checks) {
            if (!check->answer.answered)
                check->answer.give(std::nullopt);
        }
    }

    ProjectSaveOutcome save(ProjectEditorController &editor)
    {
        return test::runTask(editor.save());
    }

    test::FakeClock m_clock;
    test::RecordingAnalyticsSink m_events;
    AnalyticsManager m_analytics{m_events, m_clock};
    test::EditorTestRepository m_repository;
    FakeEditorPhotos m_photos;
    FakeCoverChecker m_checker;
    test::LogCapture m_log;
};

// A new kit takes its first status from the list it was opened in, and the details section is
// hidden for the wishlist. These defaults must not count as unsaved changes, or closing an
// untouched editor would ask about them.
TEST_F(ProjectEditorControllerTest, NewKitStartsEmptyInItsList)
{
    for (const bool wishlist : {false, true}) {
        SCOPED_TRACE(wishlist);
        const auto editor = open(std::nullopt, wishlist);
        EXPECT_EQ(editor->edited().status(),
                  wishlist ? ProjectStatusTypes::WishList : ProjectStatusTypes::NotReceived);
        EXPECT_EQ(editor->edited().drillType(), DrillType::Square);
        for (const ProjectTextField field : kProjectTextFields)
            EXPECT_EQ(editor->textOf(field), QString());
        EXPECT_EQ(editor->totalCostStream().value(), 0);
        EXPECT_EQ(editor->imageEditState().value(), ProjectImageEditState::ImageNotSet);
        EXPECT_EQ(editor->showsProjectDetailsSection(), !wishlist);
        EXPECT_FALSE(editor->hasUnsavedChanges());
    }
}

TEST_F(ProjectEditorControllerTest, OpeningDropsAStaleAbandonedDate)
{
    // Both kits carry the same date, and the status decides: a started kit loses it on opening, an
    // abandoned one keeps it.
    const LocalDateTime day = LocalDateTime::fromFields(2024, 3, 5);
    const auto started = open(stored({.dateAbandoned = day}));
    EXPECT_FALSE(started->edited().dateAbandoned());
    const auto abandoned = open(stored({.dateAbandoned = day}, ProjectStatusTypes::Abandoned));
    EXPECT_EQ(abandoned->edited().dateAbandoned(), day);
}

// Listening delivers the current total at once, hence the leading 0. Then follow 12.5 and 15.5;
// the empty tax text changes nothing and sends nothing. "abc" counts as 0, which leaves the 3 for
// shipping.
TEST_F(ProjectEditorControllerTest, TotalCostFollowsEveryCostText)
{
    const auto editor = open(std::nullopt);
    std::vector<double> totals;
    const Subscription listening =
        editor->totalCostStream().listen([&](double total) { totals.push_back(total); });
    editor->setText(ProjectTextField::Cost, u"12,5"_s);
    editor->setText(ProjectTextField::ShippingCost, u"3"_s);
    editor->setText(ProjectTextField::TaxCost, u""_s);
    EXPECT_EQ(editor->totalCostStream().value(), 15.5);
    editor->setText(ProjectTextField::Cost, u"abc"_s);
    EXPECT_EQ(editor->totalCost(), 3);
    EXPECT_THAT(totals, ElementsAre(0, 12.5, 15.5, 3));
    // Errors come in the order of the fields and not of typing: the name, which was not touched at
    // all, stands first.
    EXPECT_THAT(editor->validateAll(),
                ElementsAre(std::pair(ProjectTextField::ProjectName, ProjectFieldError::Required),
                            std::pair(ProjectTextField::Cost, ProjectFieldError::InvalidNumber)));
}

// Two streams with different rules. `textChanges` speaks when the text differs from before, so
// typing "Ann" twice counts once. `filledTexts` reports each fillText() call, even with the same
// text, and stays silent for setText().
TEST_F(ProjectEditorControllerTest, AnnouncesChangedAndFilledTextsAtOnce)
{
    const auto editor = open(std::nullopt);
    QList<ProjectTextField> changed;
    QList<ProjectTextField> filled;
    const Subscription a =
        editor->textChanges().listen([&](ProjectTextField f) { changed.append(f); });
    const Subscription b =
        editor->filledTexts().listen([&](ProjectTextField f) { filled.append(f); });
    editor->setText(ProjectTextField::ArtistName, u"Ann"_s);
    editor->setText(ProjectTextField::ArtistName, u"Ann"_s);
    editor->fillText(ProjectTextField::ArtistName, u"Ann"_s);
    editor->fillText(ProjectTextField::ProjectName, u"Sunset"_s);
    EXPECT_THAT(changed, ElementsAre(ProjectTextField::ArtistName, ProjectTextField::ProjectName));
    EXPECT_THAT(filled, ElementsAre(ProjectTextField::ArtistName, ProjectTextField::ProjectName));
    EXPECT_TRUE(editor->hasUnsavedChanges());
}

// Changes are measured against the opened kit, not by whether something was touched: a note typed
// and cleared again leaves nothing unsaved. A running upload counts although no cover is set yet,
// and removing the cover takes that back.
TEST_F(ProjectEditorControllerTest, UnsavedChangesAreTheUsersOwn)
{
    const auto editor = open(stored({.projectName = u"Kit"_s}));
    EXPECT_FALSE(editor->hasUnsavedChanges());
    editor->setText(ProjectTextField::Notes, u"x"_s);
    EXPECT_TRUE(editor->hasUnsavedChanges());
    editor->setText(ProjectTextField::Notes, u""_s);
    EXPECT_FALSE(editor->hasUnsavedChanges());
    auto upload = editor->uploadImage(u"/tmp/a.png"_s);
    EXPECT_TRUE(editor->hasUnsavedChanges()) << "a cover on its way";
    editor->removeCover();
    EXPECT_FALSE(editor->hasUnsavedChanges());
    editor->updateEditedProject(editor->edited().copyWith({.rating = 4}));
    EXPECT_TRUE(editor->hasUnsavedChanges());

    QStringList shown;
    const Subscription listening = editor->currencyShownStream().listen(
        [&](const Currency &currency) { shown.append(currency.code()); });
    // Three picks leave one EUR and one GBP in the list, as picking the currency already shown is
    // not announced again.
    editor->pickCurrency(Currency::fromCode(u"EUR"_s));
    editor->pickCurrency(Currency::fromCode(u"GBP"_s));
    editor->pickCurrency(Currency::fromCode(u"GBP"_s));
    EXPECT_EQ(shown, (QStringList{u"EUR"_s, u"GBP"_s}));
}

// The abandoned date is the day without the time, so 14:30 becomes midnight. It survives a change
// back to Started, and a second Abandoned does not replace it.
TEST_F(ProjectEditorControllerTest, AbandoningSetsTodayOnceAndKeepsIt)
{
    m_clock.setNow(LocalDateTime::fromFields(2024, 3, 5, 14, 30).instant());
    const auto editor = open(stored());
    editor->changeStatus(ProjectStatusTypes::Abandoned);
    const auto first = editor->edited().dateAbandoned();
    EXPECT_EQ(first, LocalDateTime::fromFields(2024, 3, 5));
    // The clock moves two days on; without this, a date wrongly set anew would equal the first one
    // and go unnoticed.
    m_clock.advance(std::chrono::hours(48));
    editor->changeStatus(ProjectStatusTypes::Started);
    EXPECT_EQ(editor->edited().dateAbandoned(), first);
    editor->changeStatus(ProjectStatusTypes::Abandoned);
    EXPECT_EQ(editor->edited().dateAbandoned(), first);
    EXPECT_TRUE(editor->isOrWasAbandoned());
    EXPECT_TRUE(editor->hasUnsavedChanges());
}

// While the editor is open, the repository delivers a changed kit. Tags and currency not edited
// here follow it and don't count as unsaved, since the user did not make the change. Once set in
// the editor they stay, and the later "d" and JPY are ignored.
TEST_F(ProjectEditorControllerTest, FollowsStoredTagsAndCurrencyUntilPickedHere)
{
    const Project kit = stored({.tags = QStringList{u"a"_s}});
    const auto editor = open(kit);
    m_repository.setKits({kit.copyWith({.tags = QStringList{u"b"_s}, .currency = u"GBP"_s})});
    EXPECT_EQ(editor->edited().tags(), QStringList{u"b"_s});
    EXPECT_EQ(editor->currencyShown().code(), u"GBP"_s);
    EXPECT_EQ(editor->currencyShownStream().value().code(), u"GBP"_s);
    EXPECT_FALSE(editor->hasUnsavedChanges());

    editor->setTags({u"c"_s});
    editor->pickCurrency(Currency::fromCode(u"USD"_s));
    m_repository.setKits({kit.copyWith({.tags = QStringList{u"d"_s}, .currency = u"JPY"_s})});
    EXPECT_EQ(editor->edited().tags(), QStringList{u"c"_s});
    EXPECT_EQ(editor->edited().currency(), u"USD"_s);
    EXPECT_TRUE(editor->hasUnsavedChanges());
}

// Shows which texts are tidied and which are not: the link is trimmed, the name keeps its spaces.
// A width without a height gives no dimensions at all.
TEST_F(ProjectEditorControllerTest, BuildsTheKitFromTheTexts)
{
    const auto editor = open(std::nullopt);
    editor->setText(ProjectTextField::ProjectName, u" Sunset "_s);
    editor->setText(ProjectTextField::Width, u"40"_s);
    editor->setText(ProjectTextField::ObtainedFromUrl, u"  shop.example.com/kit  "_s);
    editor->setText(ProjectTextField::ShippingCost, u"4"_s);
    editor->setText(ProjectTextField::NumberOfDrills, u"12.500"_s);
    Project built = editor->buildProject();
    EXPECT_EQ(built.projectName(), u" Sunset "_s);
    EXPECT_FALSE(built.dimensions());
    EXPECT_EQ(built.obtainedFromUrl(), u"shop.example.com/kit"_s);
    EXPECT_EQ(built.shippingCost(), 4);
    // No currency was picked. The shipping price alone makes the kit take the default, EUR.
    EXPECT_EQ(built.currency(), u"EUR"_s);
    EXPECT_EQ(built.numberOfDrills(), 12500);
    EXPECT_FALSE(built.artistName());

    editor->setText(ProjectTextField::Height, u"50,5"_s);
    // This was the only price, and without one the built kit has no currency either.
    editor->setText(ProjectTextField::ShippingCost, u""_s);
    built = editor->buildProject();
    EXPECT_EQ(built.dimensions(), PictureDimensions(40.0, 50.5, SizeMeasureUnit::Cm));
    EXPECT_FALSE(built.currency());

    // A currency stored with the kit wins over the default when a price is typed.
    const auto priced = open(stored({.currency = u"GBP"_s}));
    priced->setText(ProjectTextField::Cost, u"3"_s);
    EXPECT_EQ(priced->buildProject().currency(), u"GBP"_s);
}

// changeStatus() alone is enough to move the item. Saving clears the wishlist flag, the repository
// holds the kit in one list and not in both, and the move is reported with a single event.
TEST_F(ProjectEditorControllerTest, SavingAWishlistItemAsStartedMovesIt)
{
    const auto editor = open(stored({.projectName = u"Kit"_s}, ProjectStatusTypes::WishList));
    editor->changeStatus(ProjectStatusTypes::Started);
    const auto outcome = save(*editor);
    const auto *updated = std::get_if<ProjectSaveUpdated>(&outcome);
    ASSERT_TRUE(updated);
    EXPECT_TRUE(updated->movedBetweenLists);
    EXPECT_FALSE(updated->project.isWishList());
    EXPECT_THAT(m_events.names, ElementsAre(u"switched_wishlist_to_project"_s));
    EXPECT_EQ(m_repository.projectItems().size(), 1);
    EXPECT_THAT(m_repository.wishlistItems(), IsEmpty());
}

// Leftovers are offered when a save takes a kit from unfinished to completed and none are recorded
// yet. A kit that was already completed, here a sold one now marked as kept, gets no offer.
TEST_F(ProjectEditorControllerTest, FinishingAKitOffersLeftoversOnlyWithoutThem)
{
    const QList<BagsRequiredRecord> bags{BagsRequiredRecord(DrillType::Square, u"310"_s, 1),
                                         BagsRequiredRecord(DrillType::Square, u"321"_s, 2),
                                         BagsRequiredRecord(DrillType::Square, u"B5200"_s, 1)};
    const ProjectLeftovers leftovers(LocalDateTime::fromFields(2024, 1, 1), DrillType::Square);

    const struct
    {
        ProjectStatusTypes from;
        std::optional<ProjectLeftovers> leftovers;
        bool offers;
    } cases[] = {
        {ProjectStatusTypes::Started, std::nullopt, true},
        {ProjectStatusTypes::Started, leftovers, false},
        {ProjectStatusTypes::CompletedSold, std::nullopt, false},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(rawStringValue(c.from).toStdString());
        const auto editor = open(stored(
            {.projectName = u"Kit"_s, .bagsRequired = bags, .leftovers = c.leftovers}, c.from));
        editor->changeStatus(ProjectStatusTypes::CompletedKept);
        const auto outcome = save(*editor);
        ASSERT_TRUE(std::holds_alternative<ProjectSaveUpdated>(outcome));
        EXPECT_EQ(std::get<ProjectSaveUpdated>(outcome).offersLeftovers, c.offers);
        // The same answer must also reach the result handed to the caller, where it takes the form
        // of a value that is present or not.
        const auto result = editorResultFor(outcome);
        ASSERT_TRUE(result);
        EXPECT_EQ(std::get<ProjectEditorUpdated>(*result).offerLeftoversFor.has_value(), c.offers);
    }
}

// The kit is square while its bags say round. Saving changes the bags to the kit's type and leaves
// colours and amounts alone, so 2.5 bags stay 2.5. No edit is needed for this.
TEST_F(ProjectEditorControllerTest, SaveRetypesBagsToTheKitsDrills)
{
    const QList<BagsRequiredRecord> round{BagsRequiredRecord(DrillType::Round, u"310"_s, 1),
                                          BagsRequiredRecord(DrillType::Round, u"321"_s, 2.5)};
    const auto editor = open(stored({.projectName = u"Kit"_s, .bagsRequired = round}));
    const auto outcome = save(*editor);
    const auto &bags = std::get<ProjectSaveUpdated>(outcome).project.bagsRequired();
    EXPECT_THAT(bags,
                ElementsAre(BagsRequiredRecord(DrillType::Square, u"310"_s, 1),
                            BagsRequiredRecord(DrillType::Square, u"321"_s, 2.5)));
}

// One bad text stops the whole save: the cost of 12.50 is readable, but it does not slip into the
// edited kit next to the unreadable width. Nothing is written and no event is sent.
TEST_F(ProjectEditorControllerTest, InvalidTextsWriteNothing)
{
    const auto editor = open(stored({.projectName = u"Kit"_s}));
    editor->setText(ProjectTextField::Cost, u"12,50"_s);
    editor->setText(ProjectTextField::Width, u"abc"_s);
    const Project before = editor->edited();
    EXPECT_TRUE(std::holds_alternative<ProjectSaveValidationFailed>(save(*editor)));
    EXPECT_EQ(editor->edited(), before);
    EXPECT_THAT(m_repository.modified, IsEmpty());
    EXPECT_THAT(m_events.names, IsEmpty());
}

TEST_F(ProjectEditorControllerTest, ANegativePriceIsRefusedAndStaysTyped)
{
    const auto editor = open(stored({.projectName = u"Kit"_s}));
    editor->setText(ProjectTextField::Cost, u"-25.50"_s);
    editor->setText(ProjectTextField::ShippingCost, u"4.99"_s);
    editor->setText(ProjectTextField::TaxCost, u"3.20"_s);
    editor->setText(ProjectTextField::NumberOfDrills, u"1e9"_s);
    // the refused price counts nothing, as an unreadable one does
    EXPECT_DOUBLE_EQ(editor->totalCost(), 8.19);

    EXPECT_TRUE(std::holds_alternative<ProjectSaveValidationFailed>(save(*editor)));
    EXPECT_THAT(
        editor->validateAll(),
        testing::UnorderedElementsAre(
            testing::Pair(ProjectTextField::Cost, ProjectFieldError::InvalidNumber),
            testing::Pair(ProjectTextField::NumberOfDrills, ProjectFieldError::InvalidNumber)));
    // Refused texts stay as typed, so the user can correct them instead of starting again.
    EXPECT_EQ(editor->textOf(ProjectTextField::Cost), u"-25.50"_s);
    EXPECT_EQ(editor->textOf(ProjectTextField::NumberOfDrills), u"1e9"_s);
    EXPECT_THAT(m_repository.modified, IsEmpty());

    editor->setText(ProjectTextField::Cost, u"25.50"_s);
    editor->setText(ProjectTextField::NumberOfDrills, u"25 300"_s);
    EXPECT_TRUE(std::holds_alternative<ProjectSaveUpdated>(save(*editor)));
    // Exactly one write: the refused save before it left none behind.
    ASSERT_EQ(m_repository.modified.size(), 1U);
    EXPECT_EQ(m_repository.modified.front().cost(), 25.5);
    EXPECT_EQ(m_repository.modified.front().numberOfDrills(), 25'300);
}

// The old cover is released after the write has succeeded. On a failed write the stored kit still
// shows that picture, so releasing it early would leave the kit with a dead link. The editor keeps
// its changes, and the same save can simply be repeated.
TEST_F(ProjectEditorControllerTest, AFailedWriteKeepsTheEditAndReleasesNothing)
{
    const auto editor =
        open(stored({.imageUrl = u"https://photos/old.jpg"_s, .projectName = u"Kit"_s}));
    editor->setText(ProjectTextField::ProjectName, u"Renamed"_s);
    editor->removeCover();
    m_repository.failWrites = true;
    EXPECT_EQ(save(*editor), ProjectSaveOutcome(ProjectSaveUpdateFailed{}));
    EXPECT_EQ(editor->textOf(ProjectTextField::ProjectName), u"Renamed"_s);
    EXPECT_THAT(m_photos.released, IsEmpty());
    EXPECT_THAT(m_events.names, IsEmpty());

    m_repository.failWrites = false;
    EXPECT_TRUE(std::holds_alternative<ProjectSaveUpdated>(save(*editor)));
    EXPECT_THAT(m_photos.released, ElementsAre(u"https://photos/old.jpg"_s));
}

// A refused insert is told apart from a failed update and carries its reason. The editor stays
// usable, and the second try inserts the kit.
TEST_F(ProjectEditorControllerTest, ARefusedInsertSaysSo)
{
    const auto editor = open(std::nullopt);
    editor->setText(ProjectTextField::ProjectName, u"New"_s);
    m_repository.refuseInserts = true;
    EXPECT_EQ(save(*editor),
              ProjectSaveOutcome(ProjectSaveInsertFailed{ProjectSaveError::Refused}));
    m_repository.refuseInserts = false;
    const auto outcome = save(*editor);
    ASSERT_TRUE(std::holds_alternative<ProjectSaveInserted>(outcome));
    EXPECT_EQ(std::get<ProjectSaveInserted>(outcome).project.documentID(), u"kit-1"_s);
    // The event belongs to pressing save and not to its success, so two tries send it twice.
    EXPECT_THAT(m_events.names, ElementsAre(u"project_add_save"_s, u"project_add_save"_s));
}

// The kit vanishes from the repository while the editor is open, so saving turns into an insert.
// The name is kept, but cover and progress photos are dropped, as those pictures may have been
// released together with the deleted kit.
TEST_F(ProjectEditorControllerTest, AKitDeletedElsewhereIsInsertedWithoutReleasedPhotos)
{
    const auto editor =
        open(stored({.imageUrl = u"https://photos/old.jpg"_s,
                     .projectName = u"Kit"_s,
                     .progressImages = QList<ProgressImageRecord>{
                         ProgressImageRecord(u"https://photos/p1.jpg"_s, u"1"_s)}}));
    m_repository.removeKit(u"k1"_s);
    EXPECT_FALSE(editor->syncedProjectIsPresent());
    const auto outcome = save(*editor);
    ASSERT_TRUE(std::holds_alternative<ProjectSaveInserted>(outcome));
    const Project &inserted = std::get<ProjectSaveInserted>(outcome).project;
    EXPECT_EQ(inserted.projectName(), u"Kit"_s);
    EXPECT_FALSE(inserted.imageUrl());
    EXPECT_THAT(inserted.progressImages(), IsEmpty());
}

// Picking the currency the kit already has is no change and sends no event. A real change is
// reported at save time, with the source that was given along with the pick.
TEST_F(ProjectEditorControllerTest, CurrencyPickIsReportedOnlyWhenItChanges)
{
    const auto same = open(stored({.projectName = u"Kit"_s, .currency = u"GBP"_s}));
    same->pickCurrency(Currency::fromCode(u"GBP"_s));
    save(*same);
    EXPECT_FALSE(m_events.names.contains(u"kit_currency_picked"_s));
    const auto other = open(stored({.projectName = u"Kit"_s, .currency = u"GBP"_s}));
    other->pickCurrency(Currency::fromCode(u"USD"_s), u"autofill"_s);
    save(*other);
    EXPECT_EQ(m_events.names.last(), u"kit_currency_picked"_s);
    const AnalyticsParameters expected{{u"currency"_s, u"USD"_s}, {u"source"_s, u"autofill"_s}};
    EXPECT_EQ(m_events.last, expected);
}

TEST_F(ProjectEditorControllerTest, DeletingReleasesThePhotosOnlyOnceTheKitIsGone)
{
    const Project kit = stored({.imageUrl = u"https://photos/c.jpg"_s,
                                .progressImages = QList<ProgressImageRecord>{
                                    ProgressImageRecord(u"https://photos/p1.jpg"_s, u"1"_s)}});
    // With the delete refused, the kit still exists and needs its photos, so none may be released.
    m_repository.failWrites = true;
    open(kit)->deleteProject();
    EXPECT_THAT(m_photos.released, IsEmpty());
    m_repository.failWrites = false;
    open(kit)->deleteProject();
    EXPECT_THAT(m_repository.deleted, ElementsAre(u"k1"_s));
    // The cover goes first, then the progress photos.
    EXPECT_THAT(m_photos.released,
                ElementsAre(u"https://photos/c.jpg"_s, u"https://photos/p1.jpg"_s));
    // A new kit has nothing stored to delete, so the repository is not asked.
    open(std::nullopt)->deleteProject();
    EXPECT_EQ(m_repository.deleted.size(), 1);
}

// List and kind of editor together give four events. The third editor is opened without wishlist
// mode but with a wishlist item, so for a stored kit its own list decides.
TEST_F(ProjectEditorControllerTest, CancelSendsTheEventOfTheEditor)
{
    open(std::nullopt, true)->onEditingCancelled();
    open(std::nullopt)->onEditingCancelled();
    open(stored({}, ProjectStatusTypes::WishList))->onEditingCancelled();
    open(stored())->onEditingCancelled();
    EXPECT_THAT(m_events.names,
                ElementsAre(u"wishlist_add_cancel"_s,
                            u"project_add_cancel"_s,
                            u"wishlist_edit_cancel"_s,
                            u"project_edit_cancel"_s));
}

// Covers: uploads and checks answered out of order.

TEST_F(ProjectEditorControllerTest, OnlyTheLatestUploadSetsTheCover)
{
    // The second upload replaces the first as the current one. The answers arrive the other way
    // round: b becomes the cover, then a comes too late, gives its caller no address and is
    // released, because no kit will ever use it.
    const auto editor = open(std::nullopt);
    auto first = editor->uploadImage(u"/tmp/a.png"_s);
    auto second = editor->uploadImage(u"/tmp/b.png"_s);
    EXPECT_EQ(editor->imageEditState().value(), ProjectImageEditState::ImageUploading);
    // The index is the order in which the uploads were started, counted over all editors of the
    // test.
    m_photos.finish(1, u"https://photos/b.jpg"_s);
    m_photos.finish(0, u"https://photos/a.jpg"_s);
    EXPECT_EQ(test::runTask(std::move(first)), std::nullopt);
    EXPECT_EQ(test::runTask(std::move(second)), u"https://photos/b.jpg"_s);
    EXPECT_EQ(editor->edited().imageUrl(), u"https://photos/b.jpg"_s);
    EXPECT_EQ(editor->imageEditState().value(), ProjectImageEditState::ImageSet);
    EXPECT_THAT(m_photos.released, ElementsAre(u"https://photos/a.jpg"_s));
}

// Removing the cover must also call off the upload under way. When its picture arrives later it is
// released and not set, so the removed cover can't come back.
TEST_F(ProjectEditorControllerTest, RemovingTheCoverMidUploadReleasesIt)
{
    const auto editor = open(stored({.imageUrl = u"https://photos/old.jpg"_s}));
    auto upload = editor->uploadImage(u"/tmp/a.png"_s);
    editor->removeCover();
    m_photos.finish(0, u"https://photos/a.jpg"_s);
    EXPECT_EQ(test::runTask(std::move(upload)), std::nullopt);
    EXPECT_FALSE(editor->edited().imageUrl());
    EXPECT_EQ(editor->imageEditState().value(), ProjectImageEditState::ImageNotSet);
    EXPECT_THAT(m_photos.released, ElementsAre(u"https://photos/a.jpg"_s));
}

// Two uploads finish one after the other, and the second is saved with the kit. Dispose then
// releases the first, which no kit uses, and has to spare the saved one.
TEST_F(ProjectEditorControllerTest, DisposeReleasesEveryUnsavedUpload)
{
    auto editor = open(std::nullopt);
    editor->setText(ProjectTextField::ProjectName, u"Kit"_s);
    for (std::size_t i = 0; i < 2; ++i) {
        auto upload = editor->uploadImage(u"/tmp/%1.png"_s.arg(i));
        m_photos.finish(i, u"https://photos/%1.jpg"_s.arg(i));
        test::runTask(std::move(upload));
    }
    ASSERT_TRUE(std::holds_alternative<ProjectSaveInserted>(save(*editor)));
    editor->dispose();
    EXPECT_THAT(m_photos.released, ElementsAre(u"https://photos/0.jpg"_s));

    // Cleared so that the next check sees the second editor's releases alone.
    m_photos.released.clear();
    editor = open(std::nullopt);
    auto upload = editor->uploadImage(u"/tmp/c.png"_s);
    // Index 2, since the two uploads of the first editor count as well.
    m_photos.finish(2, u"https://photos/c.jpg"_s);
    test::runTask(std::move(upload));
    editor->onEditingCancelled();
    // Destroying the editor without calling dispose() must release the upload too, and exactly
    // once.
    editor.reset();
    EXPECT_THAT(m_photos.released, ElementsAre(u"https://photos/c.jpg"_s));
}

// Being offline is no error for a cover. The local file is shown as the pending cover and counts
// as an unsaved change, and the save passes it on with the kit's id and the address of the picture
// it will replace.
TEST_F(ProjectEditorControllerTest, AnOfflineCoverWaitsAndGoesToTheOutboxWithTheSave)
{
    const auto editor =
        open(stored({.imageUrl = u"https://photos/old.jpg"_s, .projectName = u"Kit"_s}));
    auto upload = editor->uploadImage(u"/tmp/new.png"_s);
    m_photos.failOffline(0);
    EXPECT_EQ(test::runTask(std::move(upload)), std::nullopt);
    EXPECT_EQ(editor->pendingCover().value(), u"/tmp/new.png"_s);
    EXPECT_EQ(editor->imageEditState().value(), ProjectImageEditState::ImageSet);
    EXPECT_EQ(editor->coverError().value(), std::nullopt);
    EXPECT_TRUE(editor->hasUnsavedChanges());

    ASSERT_TRUE(std::holds_alternative<ProjectSaveUpdated>(save(*editor)));
    ASSERT_EQ(m_photos.queued.size(), 1);
    EXPECT_EQ(
        m_photos.queued[0],
        (FakeEditorPhotos::QueuedCover{u"k1"_s, u"/tmp/new.png"_s, u"https://photos/old.jpg"_s}));
    // the outbox replaces the old cover once the new one is stored
    EXPECT_THAT(m_photos.released, IsEmpty());
}

// The save does not wait for the running upload but hands the file to the outbox under the id the
// insert has just given.
TEST_F(ProjectEditorControllerTest, SavingDuringAnUploadHandsThePictureToTheOutbox)
{
    const auto editor = open(std::nullopt);
    editor->setText(ProjectTextField::ProjectName, u"Kit"_s);
    auto upload = editor->uploadImage(u"/tmp/new.png"_s);
    const auto outcome = save(*editor);
    ASSERT_TRUE(std::holds_alternative<ProjectSaveInserted>(outcome));
    ASSERT_EQ(m_photos.queued.size(), 1);
    EXPECT_EQ(m_photos.queued[0].projectId, u"kit-1"_s);
    EXPECT_EQ(m_photos.queued[0].replacing, std::nullopt);
    // The first upload still completes afterwards. Its picture is now a duplicate of what the
    // outbox will store, so it is released.
    m_photos.finish(0, u"https://photos/twice.jpg"_s);
    EXPECT_EQ(test::runTask(std::move(upload)), std::nullopt);
    EXPECT_THAT(m_photos.released, ElementsAre(u"https://photos/twice.jpg"_s));
}

// Unlike being offline, an unreadable file can't succeed later: an error is shown, nothing is left
// pending, and the state returns to what it was, ImageSet with the old cover or ImageNotSet
// without one.
TEST_F(ProjectEditorControllerTest, AnUnreadablePictureKeepsTheOldCover)
{
    const auto editor = open(stored({.imageUrl = u"https://photos/old.jpg"_s}));
    auto upload = editor->uploadImage(u"/tmp/broken.png"_s);
    m_photos.failUnreadable(0);
    test::runTask(std::move(upload));
    EXPECT_EQ(editor->coverError().value(), CoverUploadError::Unreadable);
    EXPECT_EQ(editor->edited().imageUrl(), u"https://photos/old.jpg"_s);
    EXPECT_EQ(editor->imageEditState().value(), ProjectImageEditState::ImageSet);
    EXPECT_EQ(editor->pendingCover().value(), std::nullopt);

    const auto empty = open(std::nullopt);
    auto again = empty->uploadImage(u"/tmp/broken.png"_s);
    m_photos.failUnreadable(1);
    test::runTask(std::move(again));
    EXPECT_EQ(empty->imageEditState().value(), ProjectImageEditState::ImageNotSet);
}

// Each upload starts a check of its picture, and a later upload makes the earlier check outdated.
TEST_F(ProjectEditorControllerTest, OnlyTheLatestCoverCheckIsShown)
{
    const auto editor = open(std::nullopt);
    const KitMatch match{stored({.projectName = u"Other"_s}), KitCheckLevel::Strong, 0.9, u"c1"_s};
    auto first = editor->uploadImage(u"/tmp/a.png"_s);
    auto second = editor->uploadImage(u"/tmp/b.png"_s);
    ASSERT_EQ(m_checker.checks.size(), 2);
    EXPECT_EQ(m_checker.checks[0]->exclude, std::nullopt);
    // The newer check answers first and finds nothing. The match that then arrives for the older
    // picture must not be shown, since it is about a cover no longer chosen.
    m_checker.checks[1]->answer.give(std::nullopt);
    m_checker.checks[0]->answer.give(match);
    EXPECT_EQ(editor->coverMatch().value(), std::nullopt);

    auto third = editor->uploadImage(u"/tmp/c.png"_s);
    m_checker.checks[2]->answer.give(match);
    EXPECT_EQ(editor->coverMatch().value(), (KitCoverMatch{u"/tmp/c.png"_s, match}));
    editor->logCoverMatchAction(u"open"_s);
    // Saying yes keeps the match on screen, saying no clears it. The second no finds no match to
    // answer and sends nothing, so the feedback holds two entries for three calls.
    editor->answerCoverMatch(true);
    EXPECT_TRUE(editor->coverMatch().value());
    editor->answerCoverMatch(false);
    EXPECT_FALSE(editor->coverMatch().value());
    editor->answerCoverMatch(false);
    EXPECT_THAT(m_checker.feedback, ElementsAre(true, false));
    EXPECT_THAT(m_checker.actions, ElementsAre(u"open:match"_s));
    editor->dispose();
}

// A collection kit already stored is not checked against the others, and neither is a cropped
// picture, even for a new kit. The crop sends an event of its own.
TEST_F(ProjectEditorControllerTest, OnlyNewKitsAndWishlistItemsAreChecked)
{
    const auto collection = open(stored());
    auto a = collection->uploadImage(u"/tmp/a.png"_s);
    const auto cropped = open(std::nullopt);
    auto b = cropped->uploadCroppedImage(u"/tmp/b.png"_s);
    EXPECT_THAT(m_checker.checks, IsEmpty());
    EXPECT_THAT(m_events.names, ElementsAre(u"kit_photo_cropped"_s));
    const auto wish = open(stored({}, ProjectStatusTypes::WishList), true);
    auto c = wish->uploadImage(u"/tmp/c.png"_s);
    ASSERT_EQ(m_checker.checks.size(), 1);
    // The wishlist item's own id is excluded, or it could be reported as a match for itself. A new
    // kit, having no id, excludes nothing.
    EXPECT_EQ(m_checker.checks[0]->exclude, u"k1"_s);
}

} // namespace
} // namespace dazz
