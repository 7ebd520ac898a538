// The desktop kit editor over the real editor controller and the real kits repository on a
// local database, with a fake photo service: modes, save, cancel, keys and the controls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "blocs/project_editor_controller.h"
#include "desktop/editor/editor_controls.h"
#include "desktop/editor/editor_header.h"
#include "desktop/editor/editor_image_slot.h"
#include "desktop/editor/project_editor_text_bindings.h"
#include "desktop/kit_check/kit_check_compare_page.h"
#include "desktop/kit_check/kit_cover_match_hint.h"
#include "desktop/shell/desktop_projects_flow.h"
#include "desktop/shell/desktop_shell.h"
#include "editor_test_support.h"
#include "layout_check.h"
#include "overlays/date_field.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "repo_test_database.h"
#include "repos/projects_repository_powersync.h"
#include "started_task.h"
#include "stepping_animation_driver.h"
#include "widget_helpers.h"
#include "widgets/desktop_shortcut.h"
#include "widgets/photo_thumbnail.h"
#include "widgets/segmented_toggle.h"
#include "widgets/star_rating.h"
#include "widgets/status_dropdown.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using test::child;

// Shared ground for the editor tests. A test opens an editor with open() or openAsDialog(), drives
// it through keys, clicks or its controller, runs finish() so that saves and closes come through,
// and then reads m_flow, m_photos or m_projects. m_editor follows just the latest editor, so a
// test that opens several deletes the earlier one or lets the flow close it first.
class DesktopEditorTest : public test::RepoTestDatabase
{
protected:
    // The base fixture goes first because the repository is built on its m_db. The plain settle()
    // is not test::settle(): that one runs Qt events and deferred deletes, and finish() needs
    // both.
    void SetUp() override
    {
        RepoTestDatabase::SetUp();
        applyAppTheme(*qApp, false);
        m_locale.install();
        m_locale.initialize();
        m_projects = std::make_unique<PowerSyncProjectsRepository>(m_db);
        settle();
    }

    // Takes things down in the reverse order of their use: the editor was given the repository,
    // and the repository stands on the base fixture's database, so each goes before what it relies
    // on.
    void TearDown() override
    {
        // When the flow has already closed the editor, the QPointer is null and this delete does
        // nothing.
        delete m_editor;
        test::settle();
        m_projects->dispose();
        settle();
        m_projects.reset();
        RepoTestDatabase::TearDown();
    }

    // Returns the kit as the repository hands it back, not the one passed in, so that an editor
    // opened with it edits the stored kit. If the insert gives anything but a Project, std::get
    // throws and the test fails there.
    Project storeKit(const Project &kit)
    {
        const auto result = test::runTask(m_projects->insertProject(kit));
        settle();
        return std::get<Project>(result);
    }

    using AutofillFactory =
        std::function<std::unique_ptr<KitAutofillController>(ProjectEditorController &)>;

    // Puts an editor straight into the window's page. Without `stored` it opens in add mode, and
    // without `repository` it works on m_projects. The caller keeps a repository of its own alive
    // until the editor is deleted.
    DesktopProjectEditor *open(bool wishlist,
                               std::optional<Project> stored = std::nullopt,
                               ProjectsRepository *repository = nullptr,
                               const AutofillFactory &autofillFor = {})
    {
        ProjectEditorServices services{
            repository ? *repository : *m_projects, m_photos, m_analytics, m_clock};
        auto controller =
            std::make_unique<ProjectEditorController>(services, wishlist, std::move(stored));
        // The autofill is made while `controller` still owns the editor controller. Moving the
        // unique_ptr afterwards leaves the controller at the same address, so a reference the
        // autofill took stays valid.
        std::unique_ptr<KitAutofillController> autofill =
            autofillFor ? autofillFor(*controller) : nullptr;
        DesktopEditorServices editor{m_locale, nullptr, nullptr, false, {}};
        editor.flow = &m_flow;
        // Both clipboard sources read the fixture's members at the moment of the call, so a test
        // can change m_pasted or m_clipboard while the editor is already open.
        editor.input.pasted = [this]() -> QCoro::Task<QStringList> { co_return m_pasted; };
        editor.input.clipboardText = [this] { return m_clipboard; };
        m_editor = new DesktopProjectEditor(
            std::move(controller), std::move(autofill), std::move(editor), m_window.page);
        m_window.page->layout()->addWidget(m_editor);
        m_window.window.show();
        test::settle();
        return m_editor;
    }

    // As the projects flow shows it: in a dialog over the window, as large as the window lets.
    DesktopProjectEditor *openAsDialog(bool wishlist)
    {
        // Takes no autofill and no clipboard sources, so paste tests need open() instead. The size
        // limit and inset are the projects flow's own constants, which makes a layout checked here
        // match the dialog the flow shows.
        ProjectEditorServices services{*m_projects, m_photos, m_analytics, m_clock};
        auto controller =
            std::make_unique<ProjectEditorController>(services, wishlist, std::nullopt);
        DesktopEditorServices editor{m_locale, nullptr, nullptr, false, {}};
        editor.flow = &m_flow;
        m_editor = new DesktopProjectEditor(std::move(controller), nullptr, std::move(editor));
        QFrame *frame = overlaySurface(u"projectEditorDialog"_s, u"pageDialog"_s, m_editor);
        pushDialogOverlay(*m_window.layer,
                          u"Project Editor"_s,
                          BarrierRule::Block,
                          frame,
                          DesktopProjectsFlow::kEditorMaxSize,
                          DesktopProjectsFlow::kEditorInset);
        m_window.window.show();
        test::settle();
        return m_editor;
    }

    // Needs an open editor: m_editor is used without a check, so after a save or cancel a test
    // asserts that the editor is still there before calling this.
    QLineEdit *edit(ProjectTextField field) const { return m_editor->field(field)->lineEdit(); }

    // The message counts when it can be seen: isVisible() is false for a label that is hidden
    // itself or sits in a hidden parent. An empty string therefore means that the header shows no
    // error.
    QString headerError() const
    {
        QLabel *error = m_editor->header()->error();
        return error->isVisible() ? error->text() : QString();
    }

    // Lets the editor's save, its write and the flow's close run.
    void finish()
    {
        // The two kinds of work feed each other: a finished write may post a Qt event, and that
        // event may start the next step. Three alternating rounds let such a chain run out, where
        // a single round could stop halfway.
        for (int i = 0; i < 3; ++i) {
            settle();
            test::settle();
        }
    }

    // Searches the whole window, as the question is not looked for inside the editor, and gives
    // null while no question is up.
    QLabel *questionTitle() const
    {
        return m_window.window.findChild<QLabel *>(u"questionTitle"_s);
    }

    // The language is fixed to English, so the texts the tests expect do not depend on the machine
    // they run on.
    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    test::RecordingAnalyticsSink m_events;
    // Takes m_events in its initialiser, so m_events has to stay declared above it.
    AnalyticsManager m_analytics{m_events, m_clock};
    test::FakeEditorPhotos m_photos;
    test::RecordingFlow m_flow;
    // Declared after the locale, the photos and the flow. Members are destroyed in reverse order,
    // so widgets still in the window go before the objects they were given.
    test::EditorWindow m_window;
    std::unique_ptr<PowerSyncProjectsRepository> m_projects;
    // Turns null by itself when the editor is deleted, which is how tests tell a closed editor
    // from one that stayed open.
    QPointer<DesktopProjectEditor> m_editor;
    // Paths handed to the editor as pasted pictures; an empty list stands for a clipboard without
    // a picture.
    QStringList m_pasted;
    QString m_clipboard;
};

// Only builds the kit; storeKit() writes it. The status and the wish list flag both follow
// `wishlist`, so the two agree. No document ID is set, and a test that needs one adds it with
// copyWith.
Project storedKit(bool wishlist)
{
    return Project(DrillType::Square,
                   FullOrPartialDrillType::Full,
                   wishlist ? ProjectStatusTypes::WishList : ProjectStatusTypes::Started,
                   {.projectName = u"Harbour Lights"_s, .isWishList = wishlist});
}

// Walks through add and edit for kits and for wish list items. Each pass opens a fresh editor and
// deletes it again, since open() adds to the page and does not remove what is there.
TEST_F(DesktopEditorTest, ShowsEachModesTitleLabelsColumnAndFooter)
{
    struct Case
    {
        bool wishlist;
        bool stored;
        QString title;
        QString shopLabel;
        // Whether the right column, with the status and the dates, belongs to this mode.
        bool details;
    };

    // The third row is the odd one: a new wish list item has no details, while the same item once
    // stored has them.
    const std::vector<Case> cases{
        {false, false, u"Add Project"_s, u"Obtained From"_s, true},
        {false, true, u"Edit Project"_s, u"Obtained From"_s, true},
        {true, false, u"Add to Wish List"_s, u"Shop Name"_s, false},
        {true, true, u"Edit Wish List Item"_s, u"Shop Name"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        std::optional<Project> stored;
        if (c.stored)
            stored = storeKit(storedKit(c.wishlist));
        open(c.wishlist, stored);
        EXPECT_EQ(m_editor->header()->title()->text(), c.title);
        EXPECT_EQ(m_editor->header()->subtitle()->isVisible(), c.stored);
        EXPECT_EQ(m_editor->field(ProjectTextField::ObtainedFrom)->label()->text(), c.shopLabel);
        // Looks for the dropdown's existence, not its visibility: without details the right column
        // must not hold one at all. The next check covers the column itself.
        EXPECT_EQ(m_editor->columns().right->findChild<StatusDropdown *>() != nullptr, c.details);
        // without details the form takes the column's room rather than leave a third empty
        EXPECT_EQ(m_editor->columns().right->isVisible(), c.details);
        if (!c.details) {
            EXPECT_GT(m_editor->columns().middle->width(), m_editor->width() / 2);
        }
        // A new kit has no footer object, so code that reaches for the footer's delete button
        // needs a stored kit.
        EXPECT_EQ(m_editor->footer() != nullptr, c.stored);
        if (c.stored && c.wishlist) {
            EXPECT_EQ(m_editor->field(ProjectTextField::ObtainedFromUrl)->label()->text(),
                      u"Shop URL"_s);
        }
        delete m_editor;
        test::settle();
    }
}

// The field's message and the header's message have different lives. Typing a name leaves the
// header text standing, and it takes another save to judge the form again.
TEST_F(DesktopEditorTest, EmptyNameKeepsFormMessageUntilTheNextSave)
{
    open(false);
    QTest::keyClick(m_editor, Qt::Key_S, Qt::ControlModifier);
    finish();
    ASSERT_TRUE(m_editor);
    EXPECT_EQ(m_editor->field(ProjectTextField::ProjectName)->errorLabel()->text(),
              u"Please enter the project name"_s);
    EXPECT_EQ(headerError(), u"Please check the form for errors."_s);
    EXPECT_TRUE(m_flow.results.empty());

    // The name is now valid, but nothing has checked the form since the failed save, so the header
    // still shows its message.
    QTest::keyClicks(edit(ProjectTextField::ProjectName), u"Sunset"_s);
    EXPECT_EQ(headerError(), u"Please check the form for errors."_s);
    QTest::keyClick(edit(ProjectTextField::ProjectName), Qt::Key_S, Qt::ControlModifier);
    finish();
    // One result in all shows that the first, failed save reported nothing to the flow.
    ASSERT_EQ(m_flow.results.size(), 1U);
    ASSERT_TRUE(std::holds_alternative<ProjectEditorInserted>(m_flow.results.front()));
    EXPECT_EQ(m_projects->projectItems().size(), 1);
}

// Several save requests arrive before the first one has finished. One write and one close must
// come of them, whether the last request is another key press or a click on the button.
TEST_F(DesktopEditorTest, RepeatedSaveStoresOneKitAndClosesOnce)
{
    for (const bool clickToo : {false, true}) {
        SCOPED_TRACE(clickToo ? "Ctrl+S and a click" : "held Ctrl+S");
        m_flow.results.clear();
        // The database keeps the kit from the first pass, so the second pass has to compare with
        // the count at its own start: 0 grows to 1, then 1 grows to 2.
        const qsizetype before = m_projects->projectItems().size();
        open(false);
        QLineEdit *name = edit(ProjectTextField::ProjectName);
        // A press without a release, as with a key held down. There is no finish() until all three
        // requests are sent, so the first save is not waited for.
        QTest::keyClicks(name, u"Meadow"_s);
        // a held key repeats the shortcut before the first save has come back
        QTest::keyPress(name, Qt::Key_S, Qt::ControlModifier);
        QTest::keyEvent(QTest::Press, name, Qt::Key_S, Qt::ControlModifier, -1);
        if (clickToo && m_editor)
            m_editor->header()->saveButton()->click();
        else
            QTest::keyPress(name, Qt::Key_S, Qt::ControlModifier);
        finish();
        EXPECT_EQ(m_flow.results.size(), 1U);
        EXPECT_EQ(m_projects->projectItems().size(), before + 1);
        EXPECT_FALSE(m_editor);
    }
}

// An unchanged editor closes at once on Escape. With changes the question comes first, and both of
// its answers are tried: one keeps the editor and its texts, the other closes it as cancelled.
TEST_F(DesktopEditorTest, EscapeClosesAnUnchangedEditorAndAsksForAChangedOne)
{
    open(false, storeKit(storedKit(false)));
    // Sent to a text field rather than to the editor, because that is where the focus is while
    // someone types; the key has to work from there too.
    QTest::keyClick(edit(ProjectTextField::ArtistName), Qt::Key_Escape);
    finish();
    ASSERT_EQ(m_flow.results.size(), 1U);
    EXPECT_TRUE(std::holds_alternative<ProjectEditorCancelled>(m_flow.results.front()));

    m_flow.results.clear();
    open(false, storeKit(storedKit(false)));
    QTest::keyClicks(edit(ProjectTextField::ArtistName), u"Anna"_s);
    QTest::keyClick(edit(ProjectTextField::ArtistName), Qt::Key_Escape);
    finish();
    ASSERT_NE(questionTitle(), nullptr);
    EXPECT_EQ(questionTitle()->text(), u"Discard changes?"_s);
    test::writeScreenshot(m_window.window, u"editor_discard_question"_s, u"en"_s);
    child<QPushButton>(m_window.window, u"questionNo"_s)->click(); // Keep editing
    finish();
    ASSERT_TRUE(m_editor);
    EXPECT_TRUE(m_flow.results.empty());
    EXPECT_EQ(edit(ProjectTextField::ArtistName)->text(), u"Anna"_s);
    EXPECT_EQ(edit(ProjectTextField::ProjectName)->text(), u"Harbour Lights"_s);

    // The cancel button takes the same way as Escape and asks again, as the text is still changed
    // after the first question.
    m_editor->header()->cancelButton()->click();
    finish();
    child<QPushButton>(m_window.window, u"questionYes"_s)->click(); // Discard
    finish();
    ASSERT_EQ(m_flow.results.size(), 1U);
    EXPECT_TRUE(std::holds_alternative<ProjectEditorCancelled>(m_flow.results.front()));
    // The kit was stored without an artist, so nullopt here means that the discarded text did not
    // reach the database.
    EXPECT_EQ(m_projects->projectItems().first().artistName(), std::nullopt);
}

// A save that passes the form check but fails in the repository must leave the editor open with
// what was typed. The insert and the update fail in different ways, and each has its own reason
// under the same header message.
TEST_F(DesktopEditorTest, FailedSaveStaysOpenWithItsReasonAndTexts)
{
    struct Case
    {
        const char *name;
        bool stored;
        QString reason;
    };

    const std::vector<Case> cases{
        {"insert refused", false, u"Saving was refused. Sign in again and try once more."_s},
        {"update failed", true, u"It couldn't be written on this computer. Try again."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop, and the editor works on it, so the editor has to be
        // deleted before the pass ends.
        test::EditorTestRepository failing;
        failing.refuseInserts = !c.stored;
        failing.failWrites = c.stored;
        std::optional<Project> stored;
        if (c.stored) {
            // An update needs a kit that the repository already knows, so it gets an ID here and
            // is put into the fake's list before the editor opens.
            stored = storedKit(false).copyWith({.documentID = u"kit-9"_s});
            failing.setKits({*stored});
        }
        open(false, stored, &failing);
        QTest::keyClicks(edit(ProjectTextField::ArtistName), u"Anna"_s);
        // The stored kit already has a name. A new one needs it typed in, or the form check would
        // stop the save before it reached the repository.
        if (!c.stored)
            QTest::keyClicks(edit(ProjectTextField::ProjectName), u"Sunset"_s);
        m_editor->header()->saveButton()->click();
        finish();
        ASSERT_TRUE(m_editor);
        EXPECT_TRUE(m_flow.results.empty());
        EXPECT_EQ(headerError(), u"The project couldn't be saved."_s);
        EXPECT_EQ(m_editor->header()->reason()->text(), c.reason);
        EXPECT_EQ(edit(ProjectTextField::ArtistName)->text(), u"Anna"_s);
        if (!c.stored)
            test::writeScreenshot(m_window.window, u"editor_save_failed"_s, u"en"_s);
        delete m_editor;
        test::settle();
    }
}

// Ctrl+V has four outcomes here, depending on the focus and on what the clipboard holds: text in a
// field, a started autofill, a message, or an upload.
TEST_F(DesktopEditorTest, PasteGoesToTheFieldTheAutofillOrTheMessage)
{
    // Ctrl+V in a text field pastes text and leaves the picture alone
    open(false);
    // This goes to the real clipboard, which the text field reads itself. The later steps use
    // m_clipboard and m_pasted, which the editor reads through its input functions.
    QApplication::clipboard()->setText(u"Sunset"_s);
    QTest::keyClick(edit(ProjectTextField::ProjectName), Qt::Key_V, Qt::ControlModifier);
    finish();
    EXPECT_EQ(edit(ProjectTextField::ProjectName)->text(), u"Sunset"_s);
    EXPECT_TRUE(m_photos.uploads.empty());
    delete m_editor;
    test::settle();

    // a shop link with autofill starts it; without autofill: the message
    m_clipboard = u"look at https://shop.example/kit/42 please"_s;
    // Shared, because the autofill is destroyed with its editor and the number of disposals is
    // read after that.
    auto calls = std::make_shared<test::RecordingAutofill::Calls>();
    open(false, std::nullopt, nullptr, [calls](ProjectEditorController &editor) {
        return std::make_unique<test::RecordingAutofill>(editor, calls);
    });
    // Takes the focus out of the text fields; a focused field would use Ctrl+V for itself, as in
    // the first part.
    m_editor->setFocus();
    QTest::keyClick(m_editor, Qt::Key_V, Qt::ControlModifier);
    finish();
    // The autofill gets the whole clipboard text, not just the link cut out of it. The word at the
    // end is not part of the clipboard text.
    EXPECT_THAT(calls->started,
                testing::ElementsAre(u"look at https://shop.example/kit/42 please shortcut"_s));
    delete m_editor;
    test::settle();
    EXPECT_EQ(calls->disposed, 1);

    // m_clipboard still holds the shop link. With no autofill to take it and no picture in
    // m_pasted, the message is what remains.
    open(false, storeKit(storedKit(false)));
    m_editor->setFocus();
    QTest::keyClick(m_editor, Qt::Key_V, Qt::ControlModifier);
    finish();
    EXPECT_EQ(m_window.messages->label()->text(), u"No image on the clipboard"_s);

    // a picture on the clipboard uploads
    m_pasted = {u"/tmp/pasted_1.png"_s};
    QTest::keyClick(m_editor, Qt::Key_V, Qt::ControlModifier);
    finish();
    ASSERT_EQ(m_photos.uploads.size(), 1U);
    EXPECT_EQ(m_photos.uploads.front()->path, u"/tmp/pasted_1.png"_s);
    // Completes the first upload, so none is left waiting when the editor is deleted.
    m_photos.finish(0, u"https://photos.example/p.png"_s);
    finish();
}

// Three files are dropped together, of which the first is no picture. One upload must start, for
// the first picture in the list, and the slot goes from outlined to busy to showing the picture.
TEST_F(DesktopEditorTest, DropUploadsTheFirstPictureAndCropFollowsState)
{
    open(false);
    QTemporaryDir dir;
    QStringList files;
    for (const QString &name : {u"notes.txt"_s, u"first.jpg"_s, u"second.png"_s}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // All three files have the same single byte in them, so the choice among them cannot rest
        // on picture data.
        file.write("x");
        files.append(file.fileName());
    }
    EditorImageSlot *slot = m_editor->columns().imageSlot;
    // Both events below just point to this data and do not own it, so it has to outlive them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(files[0]),
                  QUrl::fromLocalFile(files[1]),
                  QUrl::fromLocalFile(files[2])});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slot, &enter);
    EXPECT_TRUE(slot->isOutlined());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slot, &drop);
    finish();
    EXPECT_FALSE(slot->isOutlined());
    ASSERT_EQ(m_photos.uploads.size(), 1U);
    // Index 1 is first.jpg: the text file at index 0 is passed over, and second.png is not
    // uploaded as well.
    EXPECT_EQ(m_photos.uploads.front()->path, files[1]);
    EXPECT_EQ(slot->look(), EditorImageSlot::Look::Busy);

    m_photos.finish(0, u"https://photos.example/a.jpg"_s);
    finish();
    EXPECT_EQ(slot->look(), EditorImageSlot::Look::Picture);
    // the canvas sizes flag is off here
    EXPECT_FALSE(slot->cropButton()->isVisible());
    EXPECT_TRUE(slot->changeButton()->isVisible());
    // Crop is offered once the slot has something to call. An empty function is enough to bring
    // the button up.
    slot->setCrop([] {});
    EXPECT_TRUE(slot->cropButton()->isVisible());
}

// The stored cover fills the slot at every width the editor gets, from the first layout on
// (it once kept the size of the slot before its layout and showed a corner of the picture).
TEST_F(DesktopEditorTest, TheStoredCoverFillsTheSlot)
{
    open(false,
         storeKit(storedKit(false).copyWith({.imageUrl = u"https://photos.example/c.jpg"_s})));
    finish();
    EditorImageSlot *slot = m_editor->columns().imageSlot;
    ASSERT_EQ(slot->look(), EditorImageSlot::Look::Picture);
    auto *thumbnail = slot->findChild<PhotoThumbnail *>();
    ASSERT_NE(thumbnail, nullptr);
    for (const int width : {1180, 900, 1400}) {
        SCOPED_TRACE(width);
        m_window.window.resize(width, 860);
        finish();
        EXPECT_EQ(thumbnail->mapTo(slot, QPoint(0, 0)), QPoint(0, 0));
        // The slot shows pictures at 4:3, in whole pixels: a slot 400 wide needs a height of 300,
        // and one 402 wide needs 301, since the division drops the half.
        EXPECT_EQ(thumbnail->size(), QSize(slot->width(), slot->width() * 3 / 4));
    }
}

// The two failures leave the slot in opposite states. An unreadable picture is given up, with an
// error and an empty slot, while a picture that could not be sent offline stays in view and is
// marked as waiting.
TEST_F(DesktopEditorTest, FailedUploadSaysWhyOrWaitsOffline)
{
    open(false);
    m_editor->dropPictures({u"/tmp/broken.jpg"_s});
    finish();
    m_photos.failUnreadable(0);
    finish();
    EditorImageSlot *slot = m_editor->columns().imageSlot;
    EXPECT_EQ(slot->look(), EditorImageSlot::Look::Empty);
    EXPECT_EQ(slot->errorLabel()->text(), u"This picture couldn't be read. Try another one."_s);

    m_editor->dropPictures({u"/tmp/later.jpg"_s});
    finish();
    // Uploads are counted from the first one the fake received, failed ones included, so the
    // second drop has index 1.
    m_photos.failOffline(1);
    finish();
    EXPECT_EQ(slot->look(), EditorImageSlot::Look::Picture);
    EXPECT_TRUE(slot->waitingMark()->isVisible());
    EXPECT_EQ(slot->waitingMark()->text(), u"Waiting to upload"_s);
    // The message about the unreadable picture must have gone as well; the slot does not carry it
    // over to the next picture.
    EXPECT_FALSE(slot->errorLabel()->isVisible());
}

TEST_F(DesktopEditorTest, StatusEntriesAndTheAbandonedDateRow)
{
    open(false, storeKit(storedKit(false)));
    auto *dropdown = m_editor->findChild<StatusDropdown *>();
    ASSERT_NE(dropdown, nullptr);
    // Abandoned is not among these eight. A kit that already has this status gets it as a ninth
    // entry at the end, as the second half of the test checks.
    EXPECT_EQ(dropdown->count(), 8);
    EXPECT_FALSE(m_editor->columns().abandonedRow->isVisible());
    // Set through the controller, as the dropdown has no entry for it here. The date row must
    // follow the edited kit, whichever way the status was changed.
    m_editor->controller().changeStatus(ProjectStatusTypes::Abandoned);
    test::settle();
    EXPECT_TRUE(m_editor->columns().abandonedRow->isVisible());
    m_editor->controller().changeStatus(ProjectStatusTypes::OnHold);
    test::settle();
    EXPECT_FALSE(m_editor->columns().abandonedRow->isVisible());
    delete m_editor;
    test::settle();

    open(false, storeKit(storedKit(false).copyWith({.status = ProjectStatusTypes::Abandoned})));
    dropdown = m_editor->findChild<StatusDropdown *>();
    EXPECT_EQ(dropdown->count(), 9);
    // Compares with the last entry's text, so the test does not depend on the wording: with nine
    // entries that is index 8.
    EXPECT_EQ(dropdown->currentText(), dropdown->itemText(dropdown->count() - 1));
    EXPECT_TRUE(m_editor->columns().abandonedRow->isVisible());
}

// Turning the wheel to scroll the details column passes over the dropdown: it must not pick the
// next status on the way, nor take the focus.
TEST_F(DesktopEditorTest, TheWheelOverTheStatusDropdownPicksNothing)
{
    open(false, storeKit(storedKit(false)));
    auto *dropdown = m_editor->findChild<StatusDropdown *>();
    ASSERT_NE(dropdown, nullptr);
    const ProjectStatusTypes before = m_editor->controller().edited().status();
    int picks = 0;
    QObject::connect(dropdown, &StatusDropdown::statusPicked, dropdown, [&picks] { ++picks; });
    // A delta of 120 is one notch of a usual wheel. Two notches down and one up do not cancel out,
    // so a dropdown that reacted would not simply come back to the status it started with.
    for (const int delta : {-120, -120, 120}) {
        const QPointF at = QRectF(dropdown->rect()).center();
        QWheelEvent wheel(at,
                          dropdown->mapToGlobal(at),
                          QPoint(),
                          QPoint(0, delta),
                          Qt::NoButton,
                          Qt::NoModifier,
                          Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(dropdown, &wheel);
        EXPECT_FALSE(wheel.isAccepted()) << "left to the column to scroll";
    }
    test::settle();
    EXPECT_EQ(picks, 0);
    EXPECT_EQ(m_editor->controller().edited().status(), before);
    EXPECT_FALSE(dropdown->hasFocus());
    EXPECT_FALSE(m_editor->controller().hasUnsavedChanges());
}

TEST_F(DesktopEditorTest, CurrencyChangeMovesCodePrefixesAndTotal)
{
    open(false);
    QTest::keyClicks(edit(ProjectTextField::Cost), u"10"_s);
    QTest::keyClicks(edit(ProjectTextField::ShippingCost), u"2,5"_s);
    auto *code = child<QPushButton>(*m_editor, u"currencyButton"_s);
    auto *total = child<QLabel>(*m_editor, u"totalAmount"_s);
    EXPECT_EQ(code->text(), u"USD"_s);
    // 10 and 2,5 add up to 12.50: the comma is taken as a decimal mark, and the total is shown
    // with a point and two places.
    EXPECT_EQ(total->text(), u"$ 12.50"_s);
    m_editor->controller().pickCurrency(Currency::fromCode(u"EUR"_s));
    test::settle();
    EXPECT_EQ(code->text(), u"EUR"_s);
    EXPECT_EQ(m_editor->field(ProjectTextField::ShippingCost)->prefix()->text(), u"€ "_s);
    EXPECT_EQ(m_editor->field(ProjectTextField::SoldPrice)->prefix()->text(), u"€ "_s);
    // The cost field has no prefix in any currency, so code that goes through the price fields has
    // to allow for null here.
    EXPECT_EQ(m_editor->field(ProjectTextField::Cost)->prefix(), nullptr);
    // Checks the sign alone; the way the amount itself is written in euros is left open.
    EXPECT_TRUE(total->text().startsWith(u"€ "_s));
}

TEST_F(DesktopEditorTest, ControlsWriteTheEditedKit)
{
    open(false);
    auto *unit = m_editor->findChild<EditorUnitToggle *>();
    EXPECT_EQ(unit->toggle()->selected(), 0);
    QTest::keyClicks(edit(ProjectTextField::Width), u"40"_s);
    // Switching to inches changes the unit and leaves the number alone: 40 stays 40 and is not
    // converted.
    unit->toggle()->segment(1)->click();
    test::settle();
    EXPECT_EQ(m_editor->controller().edited().dimensions()->measureUnit(), SizeMeasureUnit::Inch);
    EXPECT_EQ(edit(ProjectTextField::Width)->text(), u"40"_s);

    auto *stars = child<StarRating>(*m_editor, u"starRating"_s);
    // Two star widths and 5 pixels more lands on the third star. With stars 20 wide that is x =
    // 45, between 40 and 60, hence a rating of 3.
    QTest::mouseClick(stars, Qt::LeftButton, {}, QPoint(stars->starSize() * 2 + 5, 5));
    EXPECT_EQ(m_editor->controller().edited().rating(), 3);
    EXPECT_EQ(stars->rating(), 3);

    auto *date = m_editor->findChild<EditorDateField *>(u"dateStarted"_s);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->field()->shownText(), u"Add date"_s);
    // Sends the signal the calendar would send, so the test covers what the editor does with a day
    // and needs no calendar open.
    Q_EMIT date->field()->dayPicked(QDate(2024, 8, 5));
    test::settle();
    EXPECT_EQ(date->field()->shownText(), u"August 05, 2024"_s);
    EXPECT_TRUE(date->field()->clearButton()->isVisible());
    date->field()->clearButton()->click();
    test::settle();
    EXPECT_EQ(date->field()->shownText(), u"Add date"_s);
    // Clearing the date leaves the kit without one, and not with an empty or invalid date.
    EXPECT_EQ(m_editor->controller().edited().dateStarted(), std::nullopt);
}

// Follows one hint through its life: it appears for a match, is replaced by the next one, survives
// a look at the compare page, goes when the answer is no, and on opening hands the kit to the
// flow.
TEST_F(DesktopEditorTest, CoverMatchHintNamesTheKitAndTakesTheAnswer)
{
    open(false);
    auto *hint = m_editor->findChild<KitCoverMatchHint *>(u"kitCoverMatchHint"_s);
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->showsMatch());
    EXPECT_EQ(hint->height(), 0);

    const QTemporaryDir dir;
    const QString cover = dir.filePath(u"cover.png"_s);
    QImage(40, 60, QImage::Format_RGB32).save(cover);

    // A name of nothing but spaces counts as no name and gets the general title. Spaces around a
    // real name are trimmed before it is quoted.
    const struct
    {
        QString name;
        QString title;
    } cases[] = {
        {u"  "_s, u"Looks like a kit you already have"_s},
        {u" Harbour Lights "_s, u"Looks like “Harbour Lights”"_s},
    };

    // the card is read out as it appears, with what it says (the offscreen platform has no
    // accessibility backend, so the alert is seen through the hint's own signal)
    QList<QWidget *> alerts;
    QObject::connect(
        hint, &KitCoverMatchHint::announced, [&alerts](QWidget *card) { alerts.append(card); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const Project kit(DrillType::Square,
                          FullOrPartialDrillType::Full,
                          ProjectStatusTypes::ReceivedNotStarted,
                          {.documentID = u"k1"_s, .projectName = c.name});
        // On the second pass the first match is still showing, so this also checks that a new
        // match replaces the title and is announced again.
        m_editor->controller().coverMatch().add(
            KitCoverMatch{cover, KitMatch{kit, KitCheckLevel::Strong, 0.9, u"c1"_s}});
        test::settle();
        EXPECT_TRUE(hint->showsMatch());
        EXPECT_EQ(child<QLabel>(*hint, u"kitCoverMatchTitle"_s)->text(), c.title);
        auto *card = hint->findChild<QWidget *>(u"kitCoverMatchCard"_s);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->accessibleName(), c.title);
        EXPECT_EQ(card->accessibleDescription(), u"In your stack, not started"_s);
        ASSERT_FALSE(alerts.isEmpty());
        EXPECT_EQ(alerts.last(), card);
    }

    for (const QString &language : {u"en"_s, u"de"_s}) {
        m_locale.setLocale(language);
        test::settle();
        test::writeScreenshot(m_window.window, u"kit_cover_match_hint"_s, language);
    }
    m_locale.setLocale(u"en"_s);

    // the compare page over the whole window; closing it records nothing and keeps the hint
    test::clickFromTheEventLoop(child<QPushButton>(*hint, u"kitCoverMatchCompare"_s));
    test::settle();
    auto *compare = m_window.window.findChild<KitCheckComparePage *>();
    ASSERT_NE(compare, nullptr);
    // The default hint sits in one column of the editor; a width of at least 1000 shows that the
    // page was laid over the window instead.
    EXPECT_GE(compare->width(), 1000);
    test::clickFromTheEventLoop(child<QToolButton>(*compare, u"compareClose"_s));
    test::settle();
    EXPECT_TRUE(hint->showsMatch());

    test::clickFromTheEventLoop(child<QPushButton>(*hint, u"kitCoverMatchNotSame"_s));
    test::settle();
    EXPECT_FALSE(hint->showsMatch());

    // the flow may close the editor, the hint with it
    const Project kit(DrillType::Square,
                      FullOrPartialDrillType::Full,
                      ProjectStatusTypes::Started,
                      {.documentID = u"k2"_s, .projectName = u"Owl"_s});
    // The first match was answered with no and is gone, so a kit with another ID is added. The ID
    // also tells which kit the flow was asked to open.
    m_editor->controller().coverMatch().add(
        KitCoverMatch{cover, KitMatch{kit, KitCheckLevel::Strong, 0.9, std::nullopt}});
    test::settle();
    test::clickFromTheEventLoop(child<QPushButton>(*hint, u"kitCoverMatchOpen"_s));
    test::settle();
    ASSERT_EQ(m_flow.opened.size(), 1);
    EXPECT_EQ(m_flow.opened[0].documentID(), u"k2"_s);
}

// The hint opens and closes over 200 ms from the top, the card keeping its place under the cover,
// and takes no room once the match is gone.
TEST_F(DesktopEditorTest, CoverMatchHintGrowsAndShrinksFromTheTop)
{
    // Made before the editor opens, so that the hint's animation already runs on stepped time. The
    // heights halfway can then be checked without waiting on a real clock.
    test::SteppingAnimationDriver driver;
    open(false);
    auto *hint = m_editor->findChild<KitCoverMatchHint *>(u"kitCoverMatchHint"_s);
    ASSERT_NE(hint, nullptr);
    const QTemporaryDir dir;
    const QString cover = dir.filePath(u"cover.png"_s);
    QImage(40, 60, QImage::Format_RGB32).save(cover);
    const Project kit(DrillType::Square,
                      FullOrPartialDrillType::Full,
                      ProjectStatusTypes::Started,
                      {.documentID = u"k1"_s, .projectName = u"Eine sehr lange Hafenstimmung"_s});
    // Measured in English with the hint still closed, so the comparison further down would catch a
    // column widened by the German texts as well as by the card.
    const int columnWidth = hint->parentWidget()->width();
    m_locale.setLocale(u"de"_s);

    m_editor->controller().coverMatch().add(
        KitCoverMatch{cover, KitMatch{kit, KitCheckLevel::Strong, 0.9, u"c1"_s}});
    test::settle();
    auto *card = hint->findChild<QWidget *>(u"kitCoverMatchCard"_s);
    ASSERT_NE(card, nullptr);
    driver.step(KitCoverMatchHint::kResizeMs / 2);
    test::settle();
    const int halfway = hint->height();
    EXPECT_GT(halfway, 0);
    // With the half before it this adds up to one and a half durations, 300 ms of a 200 ms
    // animation, so the end is surely reached.
    driver.step(KitCoverMatchHint::kResizeMs);
    test::settle();
    const int full = hint->height();
    EXPECT_GT(full, halfway);
    EXPECT_EQ(card->y(), 8);
    // QRect::bottom() is the last row inside the rectangle, hence the 1. A card at y = 8 with a
    // height of 100 has its bottom at 107, and the hint is then 108 high.
    EXPECT_EQ(card->geometry().bottom() + 1, full);
    // the long German labels wrap inside the editor's column instead of widening it
    EXPECT_EQ(hint->parentWidget()->width(), columnWidth);
    EXPECT_LE(card->mapTo(hint->parentWidget(), QPoint(card->width(), 0)).x(), columnWidth);
    for (auto *button : card->findChildren<QPushButton *>())
        EXPECT_LE(button->mapTo(card, QPoint(button->width(), 0)).x(), card->width());

    // An empty match withdraws the one on show. showsMatch() turns false at once, while the height
    // still has to shrink over the steps that follow.
    m_editor->controller().coverMatch().add(std::nullopt);
    test::settle();
    EXPECT_FALSE(hint->showsMatch());
    driver.step(KitCoverMatchHint::kResizeMs / 2);
    test::settle();
    EXPECT_GT(hint->height(), 0);
    EXPECT_LT(hint->height(), full);
    driver.step(KitCoverMatchHint::kResizeMs);
    test::settle();
    EXPECT_EQ(hint->height(), 0);
    // The limit has to be 0 too; the height alone could be given back by the next layout of the
    // column.
    EXPECT_EQ(hint->maximumHeight(), 0);
    // The card is gone from the hint by now, so the `card` pointer from above must not be used any
    // more.
    EXPECT_EQ(hint->findChild<QWidget *>(u"kitCoverMatchCard"_s), nullptr);
    m_locale.setLocale(u"en"_s);
}

// The widgets Tab visits from the focused one until it comes back round.
std::vector<QWidget *> tabWalk(QWidget *window)
{
    // Something must have the focus before this is called, as the first Tab is sent to that
    // widget.
    std::vector<QWidget *> walk{QApplication::focusWidget()};
    // The limit ends the walk if Tab falls into a circle that does not lead back to the first
    // widget.
    for (int i = 0; i < 120; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        // Stops when the focus is lost, is back at the start or has left the window, and the
        // widget that ended the walk is not added to it.
        if (!now || now == walk.front() || !window->isAncestorOf(now))
            break;
        walk.push_back(now);
    }
    return walk;
}

// Where `target` (or a control inside it) comes in the walk; -1 when Tab never reaches it.
int stepOf(const std::vector<QWidget *> &walk, const QWidget *target)
{
    for (std::size_t i = 0; i < walk.size(); ++i) {
        // Composite controls such as the unit toggle may pass the focus to a part inside them, so
        // a descendant counts as well. The first hit is taken, which is where Tab enters the
        // control.
        if (walk[i] == target || target->isAncestorOf(walk[i]))
            return int(i);
    }
    return -1;
}

TEST_F(DesktopEditorTest, OpensInTheNameFieldAndTabsInReadingOrder)
{
    open(false, storeKit(storedKit(false)));
    // A widget has the focus as long as its window is the active one, so without this the check
    // for the name field and the Tab walk would have nothing to go by.
    QApplication::setActiveWindow(&m_window.window);
    settle();
    ASSERT_TRUE(edit(ProjectTextField::ProjectName)->hasFocus()) << QApplication::focusWidget();
    // The text is added at the end, which shows that opening the editor does not select the stored
    // name; the first key would otherwise replace it.
    QTest::keyClicks(QApplication::focusWidget(), u" II"_s);
    EXPECT_EQ(edit(ProjectTextField::ProjectName)->text(), u"Harbour Lights II"_s);

    const std::vector<QWidget *> walk = tabWalk(&m_window.window);
    const auto dateField = [this](const QString &name) -> QWidget * {
        return m_window.window.findChild<EditorDateField *>(name);
    };
    using F = ProjectTextField;
    // down the middle column, across each row, then down the right one
    const std::vector<std::pair<const char *, QWidget *>> order{
        {"name", edit(F::ProjectName)},
        {"width", edit(F::Width)},
        {"height", edit(F::Height)},
        {"unit", m_window.window.findChild<EditorUnitToggle *>()},
        {"colours", edit(F::NumberOfColors)},
        {"drills", edit(F::NumberOfDrills)},
        {"artist", edit(F::ArtistName)},
        {"shop", edit(F::ObtainedFrom)},
        {"link", edit(F::ObtainedFromUrl)},
        {"price", edit(F::Cost)},
        {"shipping", edit(F::ShippingCost)},
        {"tax", edit(F::TaxCost)},
        {"sold", edit(F::SoldPrice)},
        {"drill type", m_window.window.findChild<EditorDrillTypeChips *>()},
        {"status", m_window.window.findChild<StatusDropdown *>()},
        {"ordered", dateField(u"dateOrdered"_s)},
        {"received", dateField(u"dateReceived"_s)},
        {"started", dateField(u"dateStarted"_s)},
        {"finished", dateField(u"dateFinished"_s)},
        {"delete", m_editor->footer()->deleteButton()},
        {"cancel", m_editor->header()->cancelButton()},
        {"save", m_editor->header()->saveButton()},
        {"notes", m_editor->field(F::Notes)->box()},
        {"rating", m_window.window.findChild<StarRating *>()},
    };
    // Each control has to come later than the one before it, with other stops allowed in between.
    // A control Tab does not reach gives -1, which is not greater than -1 either, so even the
    // first entry fails if it is missing.
    int last = -1;
    const char *lastName = "the start";
    for (const auto &[name, widget] : order) {
        SCOPED_TRACE(name);
        ASSERT_NE(widget, nullptr);
        const int step = stepOf(walk, widget);
        EXPECT_GT(step, last) << name << " comes after " << lastName;
        last = step;
        lastName = name;
    }

    // and the keys work from the field the editor opened in: Ctrl+S saves
    QTest::keyClick(edit(F::ProjectName), Qt::Key_S, Qt::ControlModifier);
    finish();
    ASSERT_EQ(m_flow.results.size(), 1U);
    // The name was changed by the typing above and the kit was already stored, so this save has to
    // end as an update and not as an insert.
    EXPECT_TRUE(std::holds_alternative<ProjectEditorUpdated>(m_flow.results.front()));
}

TEST_F(DesktopEditorTest, EveryFailedSaveBringsTheBadFieldIntoViewAndClearsItWhenRight)
{
    m_window.window.resize(1024, 420); // the sold price lies below the middle column's view
    open(false);
    QApplication::setActiveWindow(&m_window.window);
    settle();
    using F = ProjectTextField;
    edit(F::ProjectName)->setText(u"Lagoon"_s);
    QLineEdit *sold = edit(F::SoldPrice);
    sold->setText(u"abc"_s);
    // Climbs from the field to the nearest scroll area around it, so the test does not have to
    // know how the column is built.
    auto *area = [sold]() -> QScrollArea * {
        for (QWidget *w = sold->parentWidget(); w; w = w->parentWidget()) {
            if (auto *found = qobject_cast<QScrollArea *>(w))
                return found;
        }
        return nullptr;
    }();
    ASSERT_NE(area, nullptr);
    // The field's rectangle is moved into the viewport's coordinates and must lie wholly inside; a
    // field cut off at the edge counts as out of view.
    const auto soldInView = [&] {
        const QRect shown = QRect(sold->mapTo(area->viewport(), QPoint(0, 0)), sold->size());
        return area->viewport()->rect().contains(shown);
    };

    // The second round matters: the field already has its error then, so an editor that moved the
    // focus just when an error first appears would pass once and fail here.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt == 1 ? "first failed save" : "second failed save");
        // the user looks elsewhere between the saves
        area->verticalScrollBar()->setValue(0);
        edit(F::ProjectName)->setFocus();
        settle();
        // Makes sure the field really is out of view before the save, or finding it in view
        // afterwards would prove nothing.
        ASSERT_FALSE(soldInView());
        QTest::keyClick(edit(F::ProjectName), Qt::Key_S, Qt::ControlModifier);
        finish();
        ASSERT_TRUE(m_editor);
        EXPECT_EQ(headerError(), u"Please check the form for errors."_s);
        EXPECT_TRUE(sold->hasFocus()) << QApplication::focusWidget();
        EXPECT_TRUE(soldInView());
        EXPECT_TRUE(m_editor->field(F::SoldPrice)->errorLabel()->isVisible());
    }

    // putting the field right removes its message at once; the header's waits for a save
    QTest::keyClick(sold, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(sold, u"12"_s);
    EXPECT_FALSE(m_editor->field(F::SoldPrice)->errorLabel()->isVisible());
    EXPECT_EQ(headerError(), u"Please check the form for errors."_s);
    // a wrong text again shows nothing until the next save
    QTest::keyClicks(sold, u"x"_s);
    // The field now holds 12x, which is wrong again, yet typing can take a message away and not
    // bring one up.
    EXPECT_FALSE(m_editor->field(F::SoldPrice)->errorLabel()->isVisible());
}

// The kind of keyboard is passed in for the table, so both hints are checked on whichever platform
// the test runs. The button's tooltip then shows what this build picks for itself.
TEST_F(DesktopEditorTest, TheSaveHintNamesThisKeyboardsKey)
{
    struct Case
    {
        bool commandKey;
        QChar letter;
        QString hint;
    };

    const Case cases[] = {
        {false, u'S', u"Ctrl+S"_s},
        {false, u's', u"Ctrl+S"_s},
        {true, u'S', u"⌘S"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hint.toStdString());
        EXPECT_EQ(desktopShortcutHint(c.letter, c.commandKey), c.hint);
    }
    open(false);
    // this build's keyboards have no Command key
    EXPECT_THAT(m_editor->header()->saveButton()->toolTip().toStdString(),
                ::testing::EndsWith("Ctrl+S"));
    delete m_editor;

    // German keyboards name the key "Strg", as the German texts do
    m_locale.setLocale(u"de"_s);
    open(false);
    EXPECT_THAT(m_editor->header()->saveButton()->toolTip().toStdString(),
                ::testing::EndsWith("Strg+S"));
    // Asks for a hint directly, with no editor involved in the answer: the key's name follows the
    // current language, and changes back with it below.
    EXPECT_EQ(desktopShortcutHint(u'V', false), u"Strg+V"_s);
    m_locale.setLocale(u"en"_s);
    EXPECT_EQ(desktopShortcutHint(u'V', false), u"Ctrl+V"_s);
}

TEST_F(DesktopEditorTest, FitsTheSmallestWindowInEveryLanguage)
{
    m_window.window.resize(kDesktopMinimumWindowSize);
    for (const QString &language : {u"en"_s, u"de"_s, u"es"_s, u"fr"_s, u"nl"_s, u"uk"_s}) {
        m_locale.setLocale(language);
        for (const bool wishlist : {false, true}) {
            SCOPED_TRACE(QString(language + (wishlist ? u" wishlist"_s : u" kit"_s)).toStdString());
            openAsDialog(wishlist);
            // A layout that needs more room would push the window beyond the size it was given, so
            // an unchanged size is part of what it means to fit.
            EXPECT_EQ(m_window.window.size(), kDesktopMinimumWindowSize);
            EXPECT_EQ(test::layoutFaultReport(m_window.window), "");
            if (auto *chips = m_window.window.findChild<EditorDrillTypeChips *>()) {
                for (int i = 0; i < 6; ++i) {
                    const QWidget *chip = chips->choices()->choice(i);
                    // A chip narrower than its minimum size hint has too little room for its
                    // label, even where nothing overlaps.
                    EXPECT_GE(chip->width(), chip->minimumSizeHint().width())
                        << "drill type " << i << " cut";
                }
            }
            if (!wishlist && (language == u"en"_s || language == u"de"_s))
                test::writeScreenshot(m_window.window, u"editor_smallest_window"_s, language);
            // Closes the dialog before the next one opens. These editors live in the overlay
            // layer, so they are taken down through it and not through m_editor.
            m_window.layer->popAll();
            test::settle();
        }
    }
    m_locale.setLocale(u"en"_s);
}

// Draws the four modes in both languages, each in light and dark. An example of a file name is
// editor_wish_edit_dark_de.png, of which the test gives the first three words and writeScreenshot
// the rest.
TEST_F(DesktopEditorTest, Screenshots)
{
    for (const QString &language : {u"en"_s, u"de"_s}) {
        m_locale.setLocale(language);
        for (const bool wishlist : {false, true}) {
            for (const bool stored : {false, true}) {
                std::optional<Project> kit;
                if (stored)
                    kit = storeKit(storedKit(wishlist));
                open(wishlist, kit);
                const QString name = u"editor_%1_%2"_s.arg(wishlist ? u"wish"_s : u"kit"_s,
                                                           stored ? u"edit"_s : u"add"_s);
                test::writeScreenshot(m_window.window, name, language);
                if (!stored && !wishlist) {
                    // Nothing has been typed into this new kit, so the save fails on the missing
                    // name and the editor stays open with its errors showing.
                    m_editor->requestSave();
                    finish();
                    test::writeScreenshot(m_window.window, u"editor_form_errors"_s, language);
                }
                delete m_editor;
                test::settle();
            }
        }
    }
    m_locale.setLocale(u"en"_s);
}

} // namespace
} // namespace dazz
