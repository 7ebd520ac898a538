// The phone kit editor page over the real editor controller, kits repository and mobile
// projects flow at 390 x 844: saving, modes, the first-kit form, autofill fills, leaving and
// the controls.
#include "mobile/editor/project_editor_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "blocs/project_editor_controller.h"
#include "desktop/editor/editor_columns.h"
#include "desktop/editor/project_editor_text_bindings.h"
#include "desktop/leftovers/leftovers_flow.h"
#include "desktop/settings/currency_picker.h"
#include "editor_fakes.h"
#include "editor_test_support.h"
#include "mobile/photos/mobile_camera.h"
#include "mobile/shell/mobile_bars.h"
#include "mobile_fixture.h"
#include "overlays/overlay_route.h"
#include "overlays/snack_bar.h"
#include "services/feature_flags.h"
#include "started_task.h"
#include "widgets/photo_thumbnail.h"
#include "widgets/star_rating.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

using F = ProjectTextField;
using Section = ProjectEditorPage::Section;

// open() puts a real editor page on the navigator, with pickers that answer from the fixture's
// fields and note how they were called. Tests set an answer, click, settle, and then look at the
// page, the repository, the route names and the recorded events.
class ProjectEditorPageTest : public MobileFixture
{
protected:
    void SetUp() override
    {
        MobileFixture::SetUp();
        auto *root = new QLabel(u"root"_s);
        // The root label gives the editor a page to return to; without one below it, closing the
        // editor could not be seen in the route names.
        show(root);
    }

    void TearDown() override
    {
        // The message dialogs are top-level windows, and a test may leave one open, so they are
        // removed before the fixture takes down the rest. topLevelWidgets() returns a list of its
        // own, so deleting widgets during the walk does not disturb it.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(top))
                delete top;
        }
        MobileFixture::TearDown();
    }

    // The defaults describe a new project in the full form. Tests name just the members that
    // differ, and C++ wants designated members in the order they are declared here.
    struct Open
    {
        bool wishlist = false;
        std::optional<Project> stored{};
        bool firstKit = false;
        // Null stands for the fixture's own repository. Another one has to outlive the page that
        // is opened on it.
        ProjectsRepository *repository = nullptr;
        EditorAutofillFactory autofill{};
    };

    ProjectEditorPage &open(Open how)
    {
        ProjectEditorServices services{
            how.repository ? *how.repository : *m_repository, m_photos, m_analytics, m_clock};
        // Captures copies, since `services` and `how` end with open() while the factory belongs to
        // the page and must not depend on them.
        const EditorControllerFactory controller = [services, how] {
            return std::make_unique<ProjectEditorController>(services, how.wishlist, how.stored);
        };
        ProjectEditorPageServices page{m_locale, m_flow.get(), &m_flags, nullptr, nullptr, {}};
        // Returns whatever m_picture holds at the time of the click: a file, an error, or neither
        // for a cancelled choice.
        page.input.album = [this](QWidget *) -> QCoro::Task<ImagePickResult> {
            m_taken.append(u"album"_s);
            co_return m_picture;
        };
        page.input.camera = [this](QWidget *) -> QCoro::Task<std::optional<QString>> {
            m_taken.append(u"camera"_s);
            // The two failures are thrown from the coroutine, so they reach the page where it
            // awaits the camera.
            if (m_camera == Camera::Missing)
                throw NoCameraError();
            if (m_camera == Camera::Broken)
                throw Error(u"the sensor is busy"_s);
            co_return m_picture.file;
        };
        page.input.pickDate =
            [this](QWidget *, QDate initial, QDate, QDate) -> QCoro::Task<std::optional<QDate>> {
            m_pickerStarts.push_back(initial);
            co_return m_pickedDate;
        };
        // Of the currencies passed in, the second is recorded: the one in force when the picker
        // opens.
        page.input.pickCurrency = [this](QWidget *,
                                         Currency,
                                         Currency current,
                                         QList<Currency>) -> QCoro::Task<std::optional<Currency>> {
            m_currencyStarts.append(current.code());
            co_return m_pickedCurrency;
        };
        auto *editor =
            new ProjectEditorPage(controller, how.autofill, how.firstKit, std::move(page));
        // Pushed directly, because the flow's own editor page is a label in this fixture. The
        // route name is the one the flow uses, so its page changes and the expected route names
        // fit.
        m_navigator->push(editor, u"Project Editor"_s);
        settleAll();
        m_page = editor;
        return *editor;
    }

    // `kit` as the repository stores it.
    Project kept(const Project &kit)
    {
        // Stores the kit and finds it again by name, so names must differ within a test. Projects
        // and wishlist items are separate lists, and both are searched.
        store(kit);
        for (const Project &at : m_repository->projectItems() + m_repository->wishlistItems()) {
            if (at.projectName() == kit.projectName())
                return at;
        }
        ADD_FAILURE() << "not stored";
        return kit;
    }

    // Looks the field up on the current page each time. open() must have run, and the form must
    // have the field: the short form has none for the width.
    QLineEdit *edit(ProjectTextField field) const { return m_page->field(field)->lineEdit(); }

    void type(ProjectTextField field, const QString &text)
    {
        QLineEdit *box = edit(field);
        box->setFocus();
        // With everything selected, the first key replaces the old text. An empty `text` sends no
        // key and so leaves the old text in place.
        box->selectAll();
        QTest::keyClicks(box, text);
    }

    // The save, its write and the flow's page change.
    void finish()
    {
        // Each stage can queue work for the next one, so settling is repeated.
        for (int i = 0; i < 3; ++i)
            settleAll();
    }

    // Counts since the start of the test, as nothing here empties the sink. Expected numbers
    // therefore add up over the steps of a test.
    int eventCount(const QString &name) const { return int(m_sink.names().count(name)); }

    // Asks whether a message is showing before it reads the label, so the text of an earlier,
    // hidden message does not count.
    QString message() const
    {
        SnackBarHost *messages = m_page->messages();
        return messages->isShowingMessage() ? messages->label()->text() : QString();
    }

    QDialog *shownDialog() const
    {
        // Dialogs are looked for among the top-level windows, not inside m_window. Null means that
        // none is visible.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    FakeEditorPhotos m_photos;
    QPointer<ProjectEditorPage> m_page;
    // The answer for both album and camera; the camera passes on just its file.
    ImagePickResult m_picture;
    enum class Camera
    {
        Shoots, // m_picture's file, none: cancelled
        Missing,
        Broken,
    };
    Camera m_camera = Camera::Shoots;
    QStringList m_taken;
    std::optional<Currency> m_pickedCurrency;
    QStringList m_currencyStarts;
};

Project storedKit(const QString &name, Project::Changes changes = {})
{
    // The id is derived from the name: "Koi" becomes "kit-Koi". Different names thus give
    // different ids, and a name used twice would give the same one.
    changes.documentID = QString(u"kit-"_s + name);
    return phoneKit(name, ProjectStatusTypes::Started, changes);
}

TEST_F(ProjectEditorPageTest, TwoQuickSavesStoreOneKitAndShowIt)
{
    ProjectEditorPage &page = open({});
    type(F::ProjectName, u"Harbour at Dawn"_s);
    // Both clicks are given with no settling in between, so the second does not wait for the first
    // save to end. One stored kit shows that the page took a single save.
    clickFromTheEventLoop(page.checkButton());
    clickFromTheEventLoop(page.checkButton());
    finish();
    ASSERT_EQ(m_repository->projectItems().size(), 1);
    EXPECT_EQ(m_repository->projectItems().first().projectName(), u"Harbour at Dawn"_s);
    // the flow puts the new kit's page in place of the editor
    EXPECT_EQ(m_navigator->routeNames(), QStringList({u"/"_s, u"Project Viewer Page"_s}));
    // Leaving through a save must not be reported as a cancel.
    EXPECT_EQ(eventCount(u"project_add_cancel"_s), 0);
}

TEST_F(ProjectEditorPageTest, EmptyNameShowsItsErrorAndTheDialog)
{
    ProjectEditorPage &page = open({});
    QTest::mouseClick(page.checkButton(), Qt::LeftButton);
    finish();
    QLabel *error = page.field(F::ProjectName)->errorLabel();
    EXPECT_TRUE(error->isVisible());
    // The expected text comes from the same function the forms use, so this checks the kind of
    // error and leaves the wording to that function.
    EXPECT_EQ(error->text(),
              projectFieldErrorText(m_locale.localizations(), ProjectFieldError::Required));
    QDialog *dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>(u"messageDialogTitle"_s)->text(),
              u"Form Validation Error"_s);
    EXPECT_EQ(dialog->findChild<QLabel *>(u"messageDialogMessage"_s)->text(),
              u"Please check the form for errors."_s);
    // The editor is still on top and nothing was written: the check stopped the save before it
    // reached the repository.
    EXPECT_EQ(m_navigator->routeNames().constLast(), u"Project Editor"_s);
    EXPECT_TRUE(m_repository->projectItems().isEmpty());
}

// A save the repository does not take keeps the page and every field and says why.
TEST_F(ProjectEditorPageTest, RefusedOrFailedSaveSaysWhyAndKeepsTheFields)
{
    struct Case
    {
        bool stored;
        QString reason;
    };

    // The repository refuses inserts and fails writes in both cases. Which reason appears depends
    // on the path: a new kit is inserted and reports the refusal, a stored one is modified and
    // reports the failed write.
    for (const Case &c : {Case{false, u"Saving was refused. Sign in again and try once more."_s},
                          Case{true, u"It couldn't be written on this computer. Try again."_s}}) {
        SCOPED_TRACE(c.stored);
        EditorTestRepository refusing;
        refusing.refuseInserts = true;
        refusing.failWrites = true;
        std::optional<Project> stored;
        if (c.stored) {
            stored = storedKit(u"Lighthouse"_s);
            // The edited kit has to be in this repository, since the save modifies it instead of
            // inserting it.
            refusing.setKits({*stored});
        }
        ProjectEditorPage &page = open({.stored = stored, .repository = &refusing});
        type(F::ProjectName, u"Koi Pond"_s);
        type(F::ObtainedFrom, u"Craft Corner"_s);
        QTest::mouseClick(page.checkButton(), Qt::LeftButton);
        finish();
        EXPECT_EQ(message(), u"The project couldn't be saved. "_s + c.reason);
        EXPECT_EQ(m_navigator->routeNames().constLast(), u"Project Editor"_s);
        EXPECT_EQ(edit(F::ProjectName)->text(), u"Koi Pond"_s);
        EXPECT_EQ(edit(F::ObtainedFrom)->text(), u"Craft Corner"_s);
        // The saving state has to end after a failure too, or the second click below would have no
        // effect.
        EXPECT_FALSE(page.isSaving());
        // and the user can try again
        refusing.refuseInserts = false;
        refusing.failWrites = false;
        QTest::mouseClick(page.checkButton(), Qt::LeftButton);
        finish();
        // The sum covers both cases: one insert for the new kit, or one modification for the
        // stored one, and nothing from the failed attempt.
        EXPECT_EQ(refusing.inserted.size() + refusing.modified.size(), 1);
        // The page was opened on the local repository, so it is closed and settled before that
        // object goes out of scope.
        m_navigator->popUntil(MobileNavigator::rootRoute());
        settleAll();
    }
}

TEST_F(ProjectEditorPageTest, TitleSectionsAndMenuFollowTheMode)
{
    struct Case
    {
        bool wishlist;
        bool stored;
        QString title;
        bool details;
        bool allOpen;
    };

    // The details section is absent for a new wishlist item alone. Stored kits open with every
    // section unfolded, while new ones show just the basic information.
    for (const Case &c : {Case{false, false, u"Add Project"_s, true, false},
                          Case{false, true, u"Edit Project"_s, true, true},
                          Case{true, false, u"Add to Wish List"_s, false, false},
                          Case{true, true, u"Edit Wish List Item"_s, true, true}}) {
        SCOPED_TRACE(c.title.toStdString());
        std::optional<Project> stored;
        if (c.stored) {
            // Named after the case's title, which differs from row to row, so kept() cannot return
            // the kit of an earlier case.
            Project kit = storedKit(c.title);
            if (c.wishlist)
                kit = kit.copyWith({.isWishList = true, .status = ProjectStatusTypes::WishList});
            stored = kept(kit);
        }
        ProjectEditorPage &page = open({.wishlist = c.wishlist, .stored = stored});
        EXPECT_EQ(page.appBar()->title()->text(), c.title);
        EXPECT_EQ(page.section(Section::Details) != nullptr, c.details);
        // Also looks through the widget tree, so a section that is merely hidden would not pass as
        // absent.
        EXPECT_EQ(page.findChild<QWidget *>(u"detailsSection"_s) != nullptr, c.details);
        EXPECT_TRUE(page.isSectionOpen(Section::BasicInfo));
        EXPECT_EQ(page.section(Section::Purchase)->isOpen(), c.allOpen);
        EXPECT_EQ(page.section(Section::Notes)->isOpen(), c.allOpen);
        // The menu holds the delete entry, and a kit that was never stored has nothing to delete.
        EXPECT_EQ(page.menuButton() != nullptr, c.stored);
        EXPECT_EQ(page.field(F::ObtainedFrom)->label()->text(),
                  c.wishlist ? u"Shop Name"_s : u"Obtained From"_s);
        EXPECT_EQ(page.field(F::ObtainedFromUrl)->label()->text(),
                  c.wishlist ? u"Shop URL"_s : u"Obtained From URL"_s);
        // The full form is saved by the check button in the bar; the button at the end belongs to
        // a form that began as the short one.
        EXPECT_EQ(page.saveButton(), nullptr);
        m_navigator->popUntil(MobileNavigator::rootRoute());
        settleAll();
    }
}

TEST_F(ProjectEditorPageTest, FirstKitShortFormThenMoreDetails)
{
    ProjectEditorPage &page = open({.firstKit = true});
    ASSERT_TRUE(page.isShort());
    // The short form has no sections at all, and the name field stands by itself.
    EXPECT_EQ(page.section(Section::BasicInfo), nullptr);
    EXPECT_NE(page.field(F::ProjectName), nullptr);
    EXPECT_EQ(page.field(F::Width), nullptr);
    QStringList chips;
    for (QToolButton *chip : page.statusChips())
        chips.append(chip->text());
    EXPECT_EQ(
        chips,
        QStringList(
            {u"Not Received"_s, u"Received, Not Started"_s, u"Started"_s, u"Completed - Kept"_s}));
    // the chip follows the edited kit's status
    QTest::mouseClick(page.statusChips().at(2), Qt::LeftButton);
    settleAll();
    EXPECT_EQ(page.controller().edited().status(), ProjectStatusTypes::Started);
    EXPECT_TRUE(page.statusChips().at(2)->isChecked());
    EXPECT_FALSE(page.statusChips().at(0)->isChecked());
    ASSERT_NE(page.saveButton(), nullptr);
    EXPECT_EQ(page.saveButton()->text(), u"Save"_s);

    type(F::ProjectName, u"Meadow Fox"_s);
    // Leaves the short form for the full one. The text box is looked up again afterwards through
    // edit(), since the box typed into may no longer be the one on screen.
    QTest::mouseClick(page.moreDetailsButton(), Qt::LeftButton);
    settleAll();
    EXPECT_FALSE(page.isShort());
    ASSERT_NE(page.section(Section::BasicInfo), nullptr);
    EXPECT_TRUE(page.section(Section::BasicInfo)->isOpen());
    EXPECT_FALSE(page.section(Section::Purchase)->isOpen());
    // the name typed in the short form stands in the full form's box
    EXPECT_EQ(edit(F::ProjectName)->text(), u"Meadow Fox"_s);
    // The save button stays once the user has left the short form, unlike in a form that was full
    // from the start.
    EXPECT_TRUE(page.saveButton()->isVisible());
    QTest::mouseClick(page.saveButton(), Qt::LeftButton);
    finish();
    ASSERT_EQ(m_repository->projectItems().size(), 1);
    // The status came from a chip in the short form, so it has survived the change of form and the
    // save.
    EXPECT_EQ(m_repository->projectItems().first().status(), ProjectStatusTypes::Started);
}

TEST_F(ProjectEditorPageTest, AutofillFillsOpenThePurchaseSectionButNotBasicInfo)
{
    // Shared with the test, because the autofill is disposed with its page. The counts can thus
    // still be read after the page has gone.
    auto calls = std::make_shared<RecordingAutofill::Calls>();
    const EditorAutofillFactory autofill = [calls](ProjectEditorController &editor) {
        return std::make_unique<RecordingAutofill>(editor, calls);
    };
    ProjectEditorPage &page = open({.autofill = autofill});
    ASSERT_NE(page.autofill(), nullptr);
    // the user closes Basic Info; a name fill leaves it closed
    QTest::mouseClick(page.section(Section::BasicInfo)->header(), Qt::LeftButton);
    ASSERT_FALSE(page.section(Section::BasicInfo)->isOpen());
    // The signal is sent by hand, as if these two fields had just been filled. Both belong to the
    // basic information, which a fill leaves as the user set it.
    Q_EMIT page.autofill()->fieldsFilled({KitAutofillField::Name, KitAutofillField::Artist});
    EXPECT_FALSE(page.section(Section::BasicInfo)->isOpen());
    EXPECT_FALSE(page.section(Section::Purchase)->isOpen());
    // A link unfolds the purchase section alone, and the coverage further down does the same for
    // the details. No fill here concerns the notes, so they stay closed.
    Q_EMIT page.autofill()->fieldsFilled({KitAutofillField::Link});
    EXPECT_TRUE(page.section(Section::Purchase)->isOpen());
    EXPECT_FALSE(page.section(Section::Details)->isOpen());
    EXPECT_FALSE(page.section(Section::Notes)->isOpen());
    Q_EMIT page.autofill()->fieldsFilled({KitAutofillField::Coverage});
    EXPECT_TRUE(page.section(Section::Details)->isOpen());

    // a saved kit tells the autofill; the page goes and disposes it
    type(F::ProjectName, u"Night Owl"_s);
    QTest::mouseClick(page.checkButton(), Qt::LeftButton);
    finish();
    EXPECT_EQ(calls->saved, 1);
    EXPECT_EQ(calls->disposed, 1);
}

TEST_F(ProjectEditorPageTest, AnyAutofillFillLeavesTheShortForm)
{
    auto calls = std::make_shared<RecordingAutofill::Calls>();
    ProjectEditorPage &page =
        open({.firstKit = true, .autofill = [calls](ProjectEditorController &editor) {
                  return std::make_unique<RecordingAutofill>(editor, calls);
              }});
    // A signal without fields is not a fill, so the short form remains. A single field is enough
    // to leave it.
    Q_EMIT page.autofill()->fieldsFilled({});
    EXPECT_TRUE(page.isShort());
    Q_EMIT page.autofill()->fieldsFilled({KitAutofillField::Name});
    settleAll();
    EXPECT_FALSE(page.isShort());
    EXPECT_TRUE(page.section(Section::BasicInfo)->isOpen());
}

// Back counts one cancel; a save, a delete or the close button leaves no further one.
TEST_F(ProjectEditorPageTest, LeavingReportsOneCancel)
{
    // Three ways out on three pages: going back, the close button, and a save. The first two add
    // one cancel each, which makes 2 in all, and the save leaves the count at 2.
    open({});
    m_navigator->goBack();
    settleAll();
    EXPECT_EQ(m_navigator->routeNames(), QStringList({u"/"_s}));
    EXPECT_EQ(eventCount(u"project_add_cancel"_s), 1);

    ProjectEditorPage &closing = open({});
    QTest::mouseClick(closing.closeButton(), Qt::LeftButton);
    settleAll();
    EXPECT_EQ(m_navigator->routeNames(), QStringList({u"/"_s}));
    EXPECT_EQ(eventCount(u"project_add_cancel"_s), 2);

    ProjectEditorPage &saving = open({});
    type(F::ProjectName, u"Autumn Forest"_s);
    QTest::mouseClick(saving.checkButton(), Qt::LeftButton);
    finish();
    // After the save the viewer is on top. Going on to the first page must not bring a late cancel
    // from the editor.
    m_navigator->popUntil(MobileNavigator::rootRoute());
    settleAll();
    EXPECT_EQ(eventCount(u"project_add_cancel"_s), 2);
}

TEST_F(ProjectEditorPageTest, DeleteAsksFirst)
{
    ProjectEditorPage &page = open({.stored = kept(storedKit(u"Lighthouse"_s))});
    // First No, then Yes, on the same page: after No the editor is still open and the kit still
    // stored, so the menu can be used again.
    for (const bool confirm : {false, true}) {
        QTest::mouseClick(page.menuButton(), Qt::LeftButton);
        settleAll();
        // Searched from the window and not from the page, because menus and questions live in the
        // overlay layer, which is the window's child.
        auto *entry = m_window->findChild<QPushButton *>(u"editorDeleteEntry"_s);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->text(), u"Delete"_s);
        QTest::mouseClick(entry, Qt::LeftButton);
        settleAll();
        auto *answer =
            m_window->findChild<QPushButton *>(confirm ? u"questionYes"_s : u"questionNo"_s);
        ASSERT_NE(answer, nullptr);
        // the question fits the phone's width, buttons and all
        for (QWidget *shown : {m_window->findChild<QWidget *>(u"desktopQuestion"_s),
                               static_cast<QWidget *>(answer)}) {
            // A widget's own geometry is relative to its parent, so the corner is mapped to the
            // window before the comparison with the window's rectangle.
            const QRect box(shown->mapTo(m_window, QPoint(0, 0)), shown->size());
            EXPECT_TRUE(m_window->rect().contains(box)) << shown->objectName().toStdString();
        }
        QTest::mouseClick(answer, Qt::LeftButton);
        finish();
        EXPECT_EQ(m_repository->projectItems().size(), confirm ? 0 : 1);
    }
    EXPECT_EQ(m_navigator->routeNames(), QStringList({u"/"_s}));
    // Leaving by deletion is not a cancelled edit.
    EXPECT_EQ(eventCount(u"project_edit_cancel"_s), 0);
}

TEST_F(ProjectEditorPageTest, UnitChangeKeepsTheNumbers)
{
    Project::Changes size;
    size.dimensions = PictureDimensions(30, 40, SizeMeasureUnit::Cm);
    ProjectEditorPage &page = open({.stored = kept(storedKit(u"Koi"_s, size))});
    auto *unit = page.findChild<QComboBox *>(u"unitDropdown"_s);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->currentText(), u"cm"_s);
    const QString width = edit(F::Width)->text();
    // Emitting activated() reports a user's choice without changing the box's index. The "in"
    // expected at the end therefore shows that the page brings the box in line with the edited
    // kit.
    Q_EMIT unit->activated(1);
    settleAll();
    const std::optional<PictureDimensions> now = page.controller().edited().dimensions();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->measureUnit(), SizeMeasureUnit::Inch);
    // A change of unit relabels the size and does not convert it: 30 x 40 cm becomes 30 x 40
    // inches.
    EXPECT_EQ(now->width(), 30);
    EXPECT_EQ(now->height(), 40);
    EXPECT_EQ(edit(F::Width)->text(), width);
    EXPECT_EQ(unit->currentText(), u"in"_s);
}

TEST_F(ProjectEditorPageTest, CurrencyButtonNamesTheCurrencyAndPicksAnother)
{
    Project::Changes changes;
    changes.currency = u"USD"_s;
    ProjectEditorPage &page = open({.stored = kept(storedKit(u"Koi"_s, changes))});
    KitCurrencyButton *button = page.currencyButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName(), u"Currency of this kit: US Dollar. Change"_s);
    EXPECT_EQ(button->text(), u"$"_s);
    EXPECT_GE(button->sizeHint().width(), 44);
    EXPECT_GE(button->sizeHint().height(), 44);

    // The answer for the next click. The picker is expected to have been opened on USD, the
    // currency in force before.
    m_pickedCurrency = Currency::fromCode(u"EUR"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    settleAll();
    EXPECT_EQ(m_currencyStarts, QStringList({u"USD"_s}));
    EXPECT_EQ(button->text(), u"€"_s);
    // The amounts do not keep a currency of their own: the shipping cost, the sold price and the
    // total all switch with the button.
    EXPECT_EQ(page.field(F::ShippingCost)->prefix()->text(), u"€ "_s);
    EXPECT_EQ(page.field(F::SoldPrice)->prefix()->text(), u"€ "_s);
    EXPECT_TRUE(page.findChild<QLabel *>(u"totalAmount"_s)->text().startsWith(u"€ "_s));
    // a closed picker changes nothing
    m_pickedCurrency.reset();
    QTest::mouseClick(button, Qt::LeftButton);
    settleAll();
    EXPECT_EQ(button->text(), u"€"_s);
}

TEST_F(ProjectEditorPageTest, PictureSourceSheetTakesAPictureOrSaysWhyNot)
{
    ProjectEditorPage &page = open({});
    // An ASSERT inside this lambda leaves the lambda and not the test, so the checks after a
    // failed choice still run.
    auto choose = [&](const QString &entryName) {
        QTest::mouseClick(page.coverBlock()->setImageButton(), Qt::LeftButton);
        settleAll();
        ASSERT_NE(layer().top(), nullptr);
        EXPECT_EQ(layer().top()->name(), u"Picture Source"_s);
        auto *entry = layer().top()->findChild<QToolButton *>(entryName);
        ASSERT_NE(entry, nullptr);
        QTest::mouseClick(entry, Qt::LeftButton);
        settleAll();
        // The sheet closes itself once a source is chosen, before the result is looked at.
        EXPECT_EQ(layer().top(), nullptr);
    };
    // No file but an error: the page shows its own text about permissions and not the word
    // "denied".
    m_picture = ImagePickResult{std::nullopt, u"denied"_s};
    choose(u"chooseFromAlbumsEntry"_s);
    EXPECT_EQ(message(), u"Could not access photos. Please check app permissions in Settings."_s);
    EXPECT_TRUE(m_photos.uploads.empty());
    m_picture = ImagePickResult{};
    // The earlier message is hidden first, so the empty message expected next really speaks of the
    // cancelled photo.
    m_page->messages()->hideMessage();
    choose(u"takePhotoEntry"_s); // cancelled
    EXPECT_EQ(message(), QString());
    EXPECT_TRUE(m_photos.uploads.empty());
    m_camera = Camera::Missing;
    choose(u"takePhotoEntry"_s);
    EXPECT_EQ(message(), u"No camera on this device."_s);
    // Unlike a device without a camera, which has a text of its own, other errors are shown with
    // their own message in it.
    m_camera = Camera::Broken;
    choose(u"takePhotoEntry"_s);
    EXPECT_EQ(message(), u"Error details: the sensor is busy"_s);
    EXPECT_TRUE(m_photos.uploads.empty());
    m_camera = Camera::Shoots;
    m_picture = ImagePickResult{u"/tmp/cover.jpg"_s, std::nullopt};
    choose(u"takePhotoEntry"_s);
    // One album choice and four camera choices: cancelled, no camera, broken and taken. Just the
    // last one led to an upload.
    EXPECT_EQ(m_taken,
              QStringList({u"album"_s, u"camera"_s, u"camera"_s, u"camera"_s, u"camera"_s}));
    ASSERT_EQ(m_photos.uploads.size(), 1u);
    EXPECT_EQ(m_photos.uploads.front()->path, u"/tmp/cover.jpg"_s);
    // The upload stays open until the test answers it, here the first one with its address. The
    // thumbnail then has to show that address.
    m_photos.finish(0, u"https://photos.example/cover.jpg"_s);
    settleAll();
    EXPECT_EQ(page.coverBlock()->thumbnail()->url(), u"https://photos.example/cover.jpg"_s);
    EXPECT_TRUE(page.coverBlock()->changeButton()->isVisible());
    // the crop button waits for the canvas-sizes flag
    EXPECT_FALSE(page.coverBlock()->cropButton()->isVisible());
}

TEST_F(ProjectEditorPageTest, DateTilesPickClearAndShowTheAbandonedDay)
{
    Project::Changes changes;
    changes.dateStarted = LocalDateTime::fromFields(2024, 3, 5);
    ProjectEditorPage &page = open({.stored = kept(storedKit(u"Koi"_s, changes))});
    auto *started = page.findChild<MobileDateTile *>(u"dateStarted"_s);
    auto *ordered = page.findChild<MobileDateTile *>(u"dateOrdered"_s);
    auto *abandoned = page.findChild<MobileDateTile *>(u"dateAbandoned"_s);
    ASSERT_TRUE(started && ordered && abandoned);
    EXPECT_EQ(started->value()->text(), u"March 05, 2024"_s);
    EXPECT_EQ(ordered->value()->text(), u"Not set"_s);
    EXPECT_FALSE(ordered->clearButton()->isVisible());
    // Hidden because the kit is Started. The steps at the end change the status to Abandoned and
    // back, and the tile must follow both times.
    EXPECT_FALSE(abandoned->isVisible());

    // a dismissed picker keeps the day; it opened on it
    started->openPicker();
    settleAll();
    // Exactly one entry: the picker was asked once and opened on the day already set. m_pickedDate
    // is still empty here, which counts as dismissed.
    EXPECT_EQ(m_pickerStarts, std::vector<QDate>({QDate(2024, 3, 5)}));
    EXPECT_EQ(started->value()->text(), u"March 05, 2024"_s);
    m_pickedDate = QDate(2024, 4, 1);
    started->openPicker();
    settleAll();
    EXPECT_EQ(started->value()->text(), u"April 01, 2024"_s);
    QTest::mouseClick(started->clearButton(), Qt::LeftButton);
    settleAll();
    EXPECT_EQ(started->value()->text(), u"Not set"_s);
    // Clearing must reach the edited kit and not just the text of the tile.
    EXPECT_FALSE(page.controller().edited().dateStarted());

    page.controller().changeStatus(ProjectStatusTypes::Abandoned);
    settleAll();
    EXPECT_TRUE(abandoned->isVisible());
    page.controller().changeStatus(ProjectStatusTypes::Started);
    settleAll();
    EXPECT_FALSE(abandoned->isVisible());
}

TEST_F(ProjectEditorPageTest, RatingAndDropdownsWriteTheEditedKit)
{
    ProjectEditorPage &page = open({.stored = kept(storedKit(u"Koi"_s))});
    ASSERT_NE(page.stars(), nullptr);
    EXPECT_EQ(page.stars()->starSize(), 32);
    // Each star is 32 wide, so x = 3 * 32 + 10 = 106 falls into the fourth, which spans 96 to 127.
    // The rating has to be 4.
    QTest::mouseClick(page.stars(), Qt::LeftButton, {}, QPoint(3 * 32 + 10, 16));
    settleAll();
    EXPECT_EQ(page.controller().edited().rating(), 4);
    auto *drills = page.findChild<QComboBox *>(u"drillTypeDropdown"_s);
    auto *coverage = page.findChild<QComboBox *>(u"coverageDropdown"_s);
    ASSERT_TRUE(drills && coverage);
    EXPECT_EQ(drills->count(), 6);
    EXPECT_EQ(drills->itemText(3), u"Crystal Round"_s);
    EXPECT_EQ(coverage->itemText(1), u"Partial"_s);
    // The number is the entry's index, checked by its text above: 3 is Crystal Round and 1 is
    // Partial for the coverage.
    Q_EMIT drills->activated(3);
    Q_EMIT coverage->activated(1);
    settleAll();
    EXPECT_EQ(page.controller().edited().drillType(), DrillType::CrystalRound);
    EXPECT_EQ(page.controller().edited().fullOrPartialDrillType(), FullOrPartialDrillType::Partial);
    // Looked at again, because writing the drill type and coverage must not reset the rating set
    // before them.
    EXPECT_EQ(page.controller().edited().rating(), 4);
    // no tags flag, no tags row
    EXPECT_EQ(page.findChild<QWidget *>(u"editorTags"_s), nullptr);
}

// Pictures of the editor's forms and sheets at 390 x 844 in light, dark and German, for review.
class ProjectEditorScreenshotsTest : public ProjectEditorPageTest
{
protected:
    // English and German pictures of the whole window. It settles once more after the return to
    // English, so a test can go on clicking at once.
    void pictures(const QString &name, const std::function<void()> &prepare = {})
    {
        for (const QString &language : {u"en"_s, u"de"_s}) {
            m_locale.setLocale(language);
            settleAll();
            writeScreenshot(*m_window, name, language, prepare);
        }
        m_locale.setLocale(u"en"_s);
        settleAll();
    }

    void scrollToEnd()
    {
        auto *scroll = m_page->findChild<QScrollArea *>(u"editorScroll"_s);
        // The maximum depends on the height of the laid-out form, so this goes after settling.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    }
};

TEST_F(ProjectEditorScreenshotsTest, FullForm)
{
    m_flags.on.insert(kCanvasSizesFlag.toString());
    Project::Changes changes;
    changes.dimensions = PictureDimensions(40, 50, SizeMeasureUnit::Cm);
    changes.obtainedFrom = u"Craft Corner"_s;
    changes.cost = 24.5;
    changes.shippingCost = 4.99;
    changes.currency = u"USD"_s;
    changes.dateStarted = LocalDateTime::fromFields(2024, 3, 5);
    changes.rating = 4;
    changes.artistName = u"Mara Lind"_s;
    ProjectEditorPage &page = open({.stored = kept(storedKit(u"Harbour at Dawn"_s, changes))});
    pictures(u"mobile_editor_full"_s);
    // With the two upper sections folded, the details move up into the visible part of the form.
    page.section(Section::BasicInfo)->setOpen(false);
    page.section(Section::Purchase)->setOpen(false);
    settleAll();
    pictures(u"mobile_editor_details"_s);
    scrollToEnd();
    // The form's height changes with the language, so the end is sought anew through `prepare`
    // instead of relying on the earlier position.
    pictures(u"mobile_editor_end"_s, [this] { scrollToEnd(); });
}

TEST_F(ProjectEditorScreenshotsTest, FirstKitAndWishlistForms)
{
    ProjectEditorPage &first = open({.firstKit = true});
    first.controller().changeStatus(ProjectStatusTypes::ReceivedNotStarted);
    settleAll();
    pictures(u"mobile_editor_first_kit"_s);
    // Saves with an empty name on purpose, to bring out the error texts.
    QTest::mouseClick(first.checkButton(), Qt::LeftButton);
    settleAll();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // The dialog is a window of its own and not part of the picture; it is removed so that
        // only the form with its errors is left.
        if (qobject_cast<QDialog *>(top))
            delete top;
    }
    pictures(u"mobile_editor_first_kit_errors"_s);
    m_navigator->popUntil(MobileNavigator::rootRoute());
    settleAll();
    open({.wishlist = true});
    pictures(u"mobile_editor_wishlist"_s);
}

TEST_F(ProjectEditorScreenshotsTest, SheetsMenuAndSaveFailure)
{
    // Declared before the page that uses it. The return to the first page further down closes that
    // page while this object still exists.
    EditorTestRepository refusing;
    refusing.refuseInserts = true;
    ProjectEditorPage &page = open({.repository = &refusing});
    page.chooseCoverSource();
    settleAll();
    pictures(u"mobile_editor_picture_sheet"_s);
    layer().popAll();
    settleAll();
    type(F::ProjectName, u"Koi Pond"_s);
    QTest::mouseClick(page.checkButton(), Qt::LeftButton);
    finish();
    pictures(u"mobile_editor_save_failed"_s);
    m_navigator->popUntil(MobileNavigator::rootRoute());
    settleAll();

    ProjectEditorPage &stored = open({.stored = kept(storedKit(u"Lighthouse"_s))});
    QTest::mouseClick(stored.menuButton(), Qt::LeftButton);
    settleAll();
    pictures(u"mobile_editor_menu"_s);
    QTest::mouseClick(m_window->findChild<QPushButton *>(u"editorDeleteEntry"_s), Qt::LeftButton);
    settleAll();
    pictures(u"mobile_editor_delete_question"_s);
    // Closes the question unanswered, so the kit is not deleted.
    layer().popAll();
    settleAll();
}

TEST_F(ProjectEditorScreenshotsTest, AutofillStripFitsThePhone)
{
    auto calls = std::make_shared<RecordingAutofill::Calls>();
    ProjectEditorPage &page = open({.autofill = [calls](ProjectEditorController &editor) {
        return std::make_unique<RecordingAutofill>(editor, calls);
    }});
    auto *strip = page.findChild<QWidget *>(u"desktopKitAutofillBar"_s);
    ASSERT_NE(strip, nullptr);
    for (const QString &language : {u"en"_s, u"de"_s}) {
        SCOPED_TRACE(language.toStdString());
        m_locale.setLocale(language);
        settleAll();
        // no desktop key cap; the button keeps its whole text inside the window
        EXPECT_EQ(strip->findChild<QLabel *>(u"kitAutofillKeyCap"_s), nullptr);
        auto *fillIn = strip->findChild<QPushButton *>(u"kitAutofillFillIn"_s);
        ASSERT_NE(fillIn, nullptr);
        // At least as wide as its hint, so the text is not cut. The next line maps the button's
        // right edge into the window, where it may lie at 390 at most, in German too.
        EXPECT_GE(fillIn->width(), fillIn->sizeHint().width());
        EXPECT_LE(fillIn->mapTo(m_window, QPoint(fillIn->width(), 0)).x(), kPhone.width());
    }
    pictures(u"mobile_editor_autofill"_s);
}

TEST_F(ProjectEditorScreenshotsTest, CurrencySheet)
{
    // the system's sheet, not the test's picker
    ProjectEditorServices services{*m_repository, m_photos, m_analytics, m_clock};
    // The last member is left empty, whereas open() fills it with pickers that answer for the
    // test. The page therefore shows its own currency sheet.
    ProjectEditorPageServices input{m_locale, m_flow.get(), nullptr, nullptr, nullptr, {}};
    const EditorControllerFactory controller = [services] {
        return std::make_unique<ProjectEditorController>(services, false, std::nullopt);
    };
    auto *page = new ProjectEditorPage(controller, {}, false, std::move(input));
    m_navigator->push(page, u"Project Editor"_s);
    m_page = page;
    // Folded for a new project, so it is opened before the currency button is clicked.
    page->section(Section::Purchase)->setOpen(true);
    settleAll();
    QTest::mouseClick(page->currencyButton(), Qt::LeftButton);
    settleAll();
    ASSERT_NE(layer().top(), nullptr);
    EXPECT_EQ(layer().top()->name(), u"Currency Picker"_s);
    pictures(u"mobile_editor_currency_sheet"_s);
    auto *list = layer().top()->findChild<CurrencyPickerList *>();
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->rows().isEmpty());
    // Copied before the click, because the row goes away with the sheet.
    const QString code = list->rows().first()->currency().code();
    QTest::mouseClick(list->rows().first(), Qt::LeftButton);
    settleAll();
    EXPECT_EQ(layer().top(), nullptr);
    EXPECT_EQ(page->controller().currencyShown().code(), code);
}

// The offer after a kit is finished, which the phone shares with the desktop.
using PhoneLeftoversOfferTest = MobileFixture;

TEST_F(PhoneLeftoversOfferTest, ShowsNoPageItCannotMake)
{
    show(new QLabel(u"tabs"_s));
    store(phoneKit(u"Harbour"_s, ProjectStatusTypes::CompletedKept));
    const Project kit = m_repository->projectItems().constFirst();
    // Counts the calls of the host's callback. It is declared before the host, which holds a
    // reference to it.
    int shown = 0;
    // no colour catalogues here: the leftovers page cannot be made
    NavigatorLeftoversOfferHost host(
        m_navigator, m_scope, m_locale, m_analytics, [&shown](QWidget *, QWidget *) { ++shown; });
    // The screen does count as shown, so that cannot be the reason why no page appears below.
    EXPECT_TRUE(host.isScreenShown());
    host.openLeftoversPage(kit);
    settleAll();
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(layer().isEmpty());
}

} // namespace
} // namespace dazz::test
