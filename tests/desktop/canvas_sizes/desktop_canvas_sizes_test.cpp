/*
 * Tests the canvas size controls, the clipboard helper and the complete dialog by sending key and
 * mouse events to real widgets. The dialog tests run showDesktopCanvasSizesDialog() as a coroutine
 * over fake picture sources, which take their answers from fields of the fixture. A chosen, pasted
 * or dropped file goes to a fake crop page, and the file that crop() answers with is passed to
 * build(), which returns the controller for the sizes view. A field has to be set before the step
 * that reads it, and settle() has to run before the outcome is checked.
 */
#include <gmock/gmock.h>

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "canvas_page_fixture.h"
#include "desktop/canvas_sizes/canvas_size_controls.h"
#include "desktop/canvas_sizes/canvas_sizes_entry.h"
#include "desktop/canvas_sizes/canvas_step_navigator.h"
#include "desktop/canvas_sizes/desktop_canvas_sizes_dialog.h"
#include "desktop/canvas_sizes/desktop_canvas_sizes_view.h"
#include "l10n/app_localizations.h"
#include "log_capture.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "run_task.h"
#include "widget_helpers.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace dazz {

TEST(CanvasSizeControlsTest, ReadsTypedSizesInTheirRange)
{
    // The cases sit on both sides of the limits: 200 cm is read but 200.5 is not, 0.5 in is read
    // but 0,4 is not. Comma and point both work as the decimal mark, outer spaces are ignored, and
    // a second comma rejects the text instead of reading its first part.
    const struct
    {
        QString text;
        SizeMeasureUnit unit;
        std::optional<double> value;
    } cases[] = {
        {u"12,5"_s, SizeMeasureUnit::Cm, 12.5},
        {u" 40 "_s, SizeMeasureUnit::Cm, 40.0},
        {u"200"_s, SizeMeasureUnit::Cm, 200.0},
        {u"200.5"_s, SizeMeasureUnit::Cm, std::nullopt},
        {u"0,4"_s, SizeMeasureUnit::Inch, std::nullopt},
        {u"0.5"_s, SizeMeasureUnit::Inch, 0.5},
        {u""_s, SizeMeasureUnit::Cm, std::nullopt},
        {u"1,2,3"_s, SizeMeasureUnit::Cm, std::nullopt},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(readOtherSizeSide(c.text, c.unit), c.value);
    }
}

TEST(CanvasClipboardTest, WritesAPastedImageToATemporaryFile)
{
    // The clipboard is shared with whatever ran before, so it is emptied first; an empty one must
    // give an empty list, not an error.
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(test::runTask(pastedCanvasPictureFiles()).isEmpty());
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    const QStringList files = test::runTask(pastedCanvasPictureFiles());
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QFileInfo(files.first()).fileName().startsWith(u"pasted_"_s));
    EXPECT_EQ(QImage(files.first()).size(), QSize(8, 6));
    // The file stays on disk after the call, so the test removes it itself.
    QFile::remove(files.first());
    QGuiApplication::clipboard()->clear();
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class CanvasSizesTextsTest : public test::CanvasPageTest
{};

TEST_F(CanvasSizesTextsTest, LabelsSizesAndDrillCounts)
{
    const AppLocalizations &texts = m_locale.localizations();
    EXPECT_EQ(canvasSizeLabel(texts, CanvasSize(20, 20, SizeMeasureUnit::Cm)), u"20×20 cm"_s);
    // The sides are given as 16 and 12.5, yet the label puts the smaller one first.
    EXPECT_EQ(canvasSizeLabel(texts, CanvasSize(16, 12.5, SizeMeasureUnit::Inch)), u"12.5×16 in"_s);
    EXPECT_EQ(canvasDrillCountText(texts, 100 * 120), u"About 12,000 drills"_s);
    EXPECT_EQ(canvasDrillCountText(texts, 30 * 33), u"About 990 drills"_s);
}

// At the view's default width, with a large kit in larger text, a size row is narrower than
// "About 129,600 drills" on one line: its texts wrap in the row's height rather than being cut
// at its edge.
TEST_F(CanvasSizesTextsTest, SizeRowsShowTheirWholeTextsAtTheDefaultWidth)
{
    // A 90 cm side at 2.5 mm a drill has 360 drills, and 360 × 360 is the 129,600 of the longest
    // text.
    CanvasSizesController &controller = makeController(CanvasSize(90, 90, SizeMeasureUnit::Cm));
    for (const QString &language : {u"en"_s, u"de"_s}) {
        SCOPED_TRACE(language.toStdString());
        setLanguage(language);
        settle();
        QWidget window;
        QFont larger = window.font();
        larger.setPixelSize(18);
        window.setFont(larger);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new DesktopCanvasSizesView(
            controller, [] {}, false, {}, m_locale, true));
        new OverlayLayer(&window);
        window.resize(796, 640);
        window.show();
        settle();
        const auto radios = window.findChildren<CanvasSizeRadio *>();
        ASSERT_FALSE(radios.isEmpty());
        bool wrapped = false;
        for (const CanvasSizeRadio *radio : radios) {
            SCOPED_TRACE(radio->countText().toStdString());
            const int room = radio->width() - CanvasSizeRadio::kTextLeft;
            const QFontMetrics metrics = radio->fontMetrics();
            // The rectangle is far taller than needed, so only the width limits the text and the
            // result has the height of all wrapped lines. A single word wider than the room would
            // show up as a width above it.
            const QRect count = metrics.boundingRect(
                QRect(0, 0, room, 10000), Qt::AlignLeft | Qt::TextWordWrap, radio->countText());
            EXPECT_LE(count.width(), room);
            QFont bold = radio->font();
            bold.setBold(true);
            // The row has to hold one bold line, a gap of 2 pixels and the wrapped count below it.
            EXPECT_LE(QFontMetrics(bold).height() + 2 + count.height(), radio->height());
            // Remembers whether some count would overflow on one line. If none did, the checks
            // above would pass without testing any wrapping.
            wrapped = wrapped || metrics.horizontalAdvance(radio->countText()) > room;
        }
        EXPECT_TRUE(wrapped) << "a count longer than its row, as this test is about";
    }
}

TEST_F(CanvasSizesTextsTest, TheOtherSizeFormShowsErrorsOnlyAfterAUse)
{
    OtherCanvasSizeForm form(SizeMeasureUnit::Inch, m_locale.localizations());
    std::vector<QSizeF> chosen;
    QObject::connect(
        &form, &OtherCanvasSizeForm::chosen, [&chosen](QSizeF size) { chosen.push_back(size); });
    form.show();
    auto *width = test::child<QLineEdit>(form, u"otherWidthEdit"_s);
    auto *height = test::child<QLineEdit>(form, u"otherHeightEdit"_s);
    auto *widthError = test::child<QLabel>(form, u"otherWidthEditError"_s);
    auto *heightError = test::child<QLabel>(form, u"otherHeightEditError"_s);
    // Below the 0.5 in minimum, but nothing is reported while the user is still typing.
    QTest::keyClicks(width, u"0,4"_s);
    EXPECT_FALSE(widthError->isVisible());
    QTest::mouseClick(test::child<QPushButton>(form, u"otherUseButton"_s), Qt::LeftButton);
    EXPECT_TRUE(widthError->isVisible());
    EXPECT_TRUE(heightError->isVisible());
    EXPECT_EQ(widthError->text(), u"Enter a size from 0.5 to 80 in."_s);
    // Once the errors have been shown, a corrected side loses its message without another press of
    // the button.
    width->clear();
    QTest::keyClicks(width, u"12"_s);
    EXPECT_FALSE(widthError->isVisible());
    QTest::keyClicks(height, u"16,5"_s);
    // Return in a field uses the size just as the button does. The list checked below holds one
    // size only, so the failed attempt before it emitted nothing.
    QTest::keyClick(height, Qt::Key_Return);
    EXPECT_THAT(chosen, ElementsAre(QSizeF(12, 16.5)));
}

// Opens the dialog in a window with an overlay layer and plays the outside world for it: file
// chooser, clipboard, crop page and controller factory. The fakes read the fields at the moment
// they are called, so a test can change an answer while the dialog is open.
class CanvasSizesDialogTest : public test::CanvasPageTest
{
protected:
    CanvasSizesDialogTest()
    {
        m_window.resize(1280, 860);
        m_layer = new OverlayLayer(&m_window);
        m_window.show();
        settle();
    }

    // The callbacks hand `this` to static coroutines instead of being coroutines themselves. A
    // lambda's captures live in the lambda object, not in the coroutine frame, so they could be
    // gone when a suspended coroutine resumes; a parameter is kept in the frame.
    CanvasPictureSources sources()
    {
        CanvasPictureSources s;
        s.chooseFile = [this](QWidget *) { return choose(this); };
        s.pastedFiles = [this] { return pasted(this); };
        s.cropPage = [this](const CanvasCropRequest &request,
                            std::function<void(std::optional<QString>)> done) {
            m_crops.push_back(request);
            auto *page = new QWidget;
            page->setObjectName(u"fakeCropPage"_s);
            // answers nothing when it goes away, like the real page
            auto answer = std::make_shared<std::function<void(std::optional<QString>)>>(done);
            // The page and the fixture share this one function, and whoever answers first leaves
            // it empty. That way the dialog gets one answer per crop page, from crop() or from the
            // page's destruction.
            m_cropDone = answer;
            QObject::connect(page, &QObject::destroyed, [answer] {
                if (*answer)
                    std::exchange(*answer, nullptr)(std::nullopt);
            });
            return page;
        };
        s.controllerFor = [this](QString path, std::function<void()> failed) {
            return build(this, std::move(path), std::move(failed));
        };
        return s;
    }

    static QCoro::Task<> run(CanvasSizesDialogTest *self, CanvasPictureSources s)
    {
        CanvasSizesPresenter present = presentDesktopCanvasSizesDialog;
        co_await showDesktopCanvasSizesDialog(
            self->m_anchor, std::move(s), self->m_locale, std::move(present));
        // Reached only when the dialog's task has finished, so the flag tells a test that the
        // dialog has really closed.
        self->m_closed = true;
    }

    static QCoro::Task<std::optional<QString>> choose(CanvasSizesDialogTest *self)
    {
        if (self->m_chooseFails)
            throw Error(u"no access"_s);
        co_return self->m_chosen;
    }

    static QCoro::Task<QStringList> pasted(CanvasSizesDialogTest *self)
    {
        co_return self->m_clipboard;
    }

    // Notes the path first, so m_builtFrom also lists builds that fail. Then it waits if m_hold is
    // set, and ends in one of three ways: an exception for m_catalogueFails, failed() with a null
    // controller for m_unreadable, or a new controller.
    static QCoro::Task<std::unique_ptr<CanvasSizesController>>
    build(CanvasSizesDialogTest *self, QString path, std::function<void()> failed)
    {
        self->m_builtFrom.append(path);
        if (self->m_hold) {
            // Stays suspended here until the test calls finish() on m_hold, which lets it look at
            // the dialog in the middle of a build.
            RouteOutcome::Awaiter wait{self->m_hold};
            co_await wait;
        }
        if (self->m_catalogueFails)
            throw Error(u"Colors have not been initialized yet!"_s);
        if (self->m_unreadable) {
            failed();
            co_return std::unique_ptr<CanvasSizesController>();
        }
        self->makeController();
        // The address is noted before ownership moves to the dialog. After the move m_controller
        // is null, so the fixture's destructor leaves the controller alone.
        self->m_made = self->m_controller.get();
        co_return std::move(self->m_controller);
    }

    void open()
    {
        m_closed = false;
        // Runs until the first suspension, then continues through the event loop. emplace()
        // replaces the task of an earlier dialog, so a test can open several in turn.
        m_task.emplace(run(this, sources()));
        settle();
    }

    CanvasSizesDialog &dialog() const
    {
        // Looked up on each call, as open() can run more than once in a test. The dialog must be
        // open, because the result is dereferenced unchecked.
        return *m_window.findChild<CanvasSizesDialog *>(u"canvasSizesDialog"_s);
    }

    CanvasPictureStep &step() const
    {
        // Usable only while the picture step exists, so not after the sizes view has taken its
        // place.
        return *m_window.findChild<CanvasPictureStep *>(u"canvasPictureStep"_s);
    }

    void crop(std::optional<QString> file)
    {
        // A crop page must be open and not yet answered.
        ASSERT_TRUE(m_cropDone && *m_cropDone);
        // Emptied before the call: the answer may destroy the page, and its destroyed handler
        // would otherwise answer a second time with no file.
        std::exchange(*m_cropDone, nullptr)(std::move(file));
        settle();
    }

    void escape()
    {
        QWidget *focus = QApplication::focusWidget();
        // With no focused widget the key goes to the dialog itself.
        QTest::keyClick(focus ? focus : &dialog(), Qt::Key_Escape);
        settle();
    }

    QWidget m_window;
    QWidget *m_anchor = &m_window;
    OverlayLayer *m_layer = nullptr;
    std::optional<QCoro::Task<>> m_task;
    bool m_closed = false;
    std::optional<QString> m_chosen;
    bool m_chooseFails = false;
    QStringList m_clipboard;
    std::vector<CanvasCropRequest> m_crops;
    std::shared_ptr<std::function<void(std::optional<QString>)>> m_cropDone;
    QStringList m_builtFrom;
    std::shared_ptr<RouteOutcome> m_hold;
    bool m_catalogueFails = false;
    bool m_unreadable = false;
    // Turns null when the controller is deleted, so tests can check its release without owning it.
    QPointer<CanvasSizesController> m_made;
};

TEST_F(CanvasSizesDialogTest, AnEmptyClipboardSaysSoUntilTheNextPicture)
{
    open();
    ASSERT_TRUE(m_window.findChild<CanvasPictureStep *>(u"canvasPictureStep"_s));
    EXPECT_FALSE(dialog().isLarge());
    // the small dialog's full height, not the least its texts need: the drop area fills it
    EXPECT_GE(dialog().height(), CanvasSizesDialog::kSmall.height() - 4);
    // m_clipboard is still empty here, so the paste finds no files.
    QTest::keyClick(&step(), Qt::Key_V, Qt::ControlModifier);
    settle();
    EXPECT_EQ(step().errorText(), u"No image on the clipboard"_s);
    m_chosen = u"/pictures/shop.png"_s;
    QTest::mouseClick(test::child<QPushButton>(step(), u"chooseFileButton"_s), Qt::LeftButton);
    settle();
    EXPECT_EQ(step().errorText(), QString());
    ASSERT_EQ(m_crops.size(), 1U);
    EXPECT_EQ(m_crops[0].path, u"/pictures/shop.png"_s);
    EXPECT_EQ(m_crops[0].confirm, u"Done"_s);
    EXPECT_EQ(m_crops[0].ratio, std::nullopt);
    EXPECT_TRUE(dialog().isLarge());
    EXPECT_THAT(dialog().navigator().names(),
                ElementsAre(u"Canvas Sizes First Step"_s, u"Canvas Sizes Crop"_s));
}

TEST_F(CanvasSizesDialogTest, AChooserFailureAsksForAccess)
{
    open();
    m_chooseFails = true;
    // The error thrown by choose() has to end up as a message in the step, with the dialog still
    // open.
    QTest::mouseClick(test::child<QPushButton>(step(), u"chooseFileButton"_s), Qt::LeftButton);
    settle();
    EXPECT_EQ(step().errorText(),
              u"Could not access photos. Please check app permissions in Settings."_s);
}

TEST_F(CanvasSizesDialogTest, UsesTheFirstOfSeveralDroppedImages)
{
    open();
    // only regular files count as pictures
    QTemporaryDir dir;
    // The files are empty, so the step must accept them without reading a picture from them.
    const auto make = [&dir](const QString &name) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    };
    const QString notes = make(u"notes.txt"_s);
    const QString a = make(u"a.jpg"_s);
    // A drop without any image is refused as a whole, while the next one skips the text file and
    // takes a.jpg.
    EXPECT_FALSE(step().useDropped({notes}));
    EXPECT_TRUE(step().useDropped({notes, a, make(u"b.png"_s), make(u"c.webp"_s)}));
    settle();
    ASSERT_EQ(m_crops.size(), 1U);
    EXPECT_EQ(m_crops[0].path, a);
}

TEST_F(CanvasSizesDialogTest, EscapeLeavesTheCropThenClosesTheDialog)
{
    open();
    m_clipboard = {u"/tmp/pasted_1.png"_s};
    QTest::keyClick(&step(), Qt::Key_V, Qt::ControlModifier);
    settle();
    ASSERT_EQ(dialog().navigator().names().size(), 2);
    // Leaving the crop gives no file, so the dialog shrinks back to the first step and build() is
    // never called.
    escape();
    EXPECT_THAT(dialog().navigator().names(), ElementsAre(u"Canvas Sizes First Step"_s));
    EXPECT_FALSE(dialog().isLarge());
    EXPECT_TRUE(m_builtFrom.isEmpty());
    EXPECT_FALSE(m_closed);
    escape();
    EXPECT_TRUE(m_closed);
}

TEST_F(CanvasSizesDialogTest, ACroppedPictureOpensTheSizesViewInItsPlace)
{
    open();
    m_clipboard = {u"/tmp/pasted_1.png"_s};
    QTest::keyClick(&step(), Qt::Key_V, Qt::ControlModifier);
    settle();
    crop(u"/tmp/cropped.png"_s);
    EXPECT_THAT(m_builtFrom, ElementsAre(u"/tmp/cropped.png"_s));
    EXPECT_THAT(dialog().navigator().names(), ElementsAre(u"Canvas Sizes"_s));
    EXPECT_TRUE(dialog().isLarge());
    ASSERT_TRUE(m_made);
    EXPECT_NE(m_window.findChild<DesktopCanvasSizesView *>(), nullptr);
    // The sizes view has replaced both earlier routes, so there is nothing to go back to.
    EXPECT_EQ(m_window.findChild<QWidget *>(u"stepBackButton"_s), nullptr);
    EXPECT_EQ(m_window.findChild<QWidget *>(u"canvasSizeUseButton"_s), nullptr);
    escape(); // the only route: closes the dialog
    EXPECT_TRUE(m_closed);
    settle();
    EXPECT_FALSE(m_made); // disposed and released with the view
    // filter() keeps the events that contain this text, so closing was reported exactly once.
    EXPECT_EQ(m_analytics.events.filter(u"action close"_s).size(), 1);
}

TEST_F(CanvasSizesDialogTest, ACatalogueFailureShowsTheMessageAndStopsWaiting)
{
    // Created before the failure so that it catches the one error the dialog is expected to log.
    test::LogCapture log;
    open();
    // Setting it after open() is early enough, since build() reads it only once the crop is
    // answered.
    m_catalogueFails = true;
    m_clipboard = {u"/tmp/pasted_1.png"_s};
    QTest::keyClick(&step(), Qt::Key_V, Qt::ControlModifier);
    settle();
    crop(u"/tmp/cropped.png"_s);
    EXPECT_FALSE(step().isBusy());
    EXPECT_EQ(step().errorText(), u"This picture couldn't be opened. Try another one."_s);
    EXPECT_FALSE(dialog().isLarge());
    EXPECT_EQ(log.errors().size(), 1);
}

TEST_F(CanvasSizesDialogTest, AnUnreadablePictureShowsTheMessage)
{
    open();
    // Unlike the catalogue failure, this one is reported through failed() and a null controller,
    // yet the user sees the same message.
    m_unreadable = true;
    m_clipboard = {u"/tmp/pasted_1.png"_s};
    QTest::keyClick(&step(), Qt::Key_V, Qt::ControlModifier);
    settle();
    crop(u"/tmp/cropped.png"_s);
    EXPECT_EQ(step().errorText(), u"This picture couldn't be opened. Try another one."_s);
}

TEST_F(CanvasSizesDialogTest, ClosingWhileBuildingLeavesNoController)
{
    open();
    m_hold = std::make_shared<RouteOutcome>();
    m_clipboard = {u"/tmp/pasted_1.png"_s};
    QTest::keyClick(&step(), Qt::Key_V, Qt::ControlModifier);
    settle();
    crop(u"/tmp/cropped.png"_s);
    EXPECT_TRUE(step().isBusy());
    escape();
    EXPECT_TRUE(m_closed);
    // Resumes build() after the dialog has gone. It still makes a controller, and the one awaiting
    // it has to let that controller go, which the null m_made confirms.
    m_hold->finish({});
    settle();
    EXPECT_FALSE(m_made);
}

// Pictures of the picture step and the sizes view for people to look at.
TEST_F(CanvasSizesDialogTest, WritesScreenshots)
{
    for (const QString &language : {u"en"_s, u"de"_s}) {
        setLanguage(language);
        for (const bool dark : {false, true}) {
            // The last round leaves the dark theme and German in place; the fixture's destructor
            // puts both back.
            applyTheme(*qApp, dark ? appThemeDark() : appThemeLight());
            const QString suffix = u"_%1_%2"_s.arg(dark ? u"dark"_s : u"light"_s, language);
            open();
            // Pasting from the empty clipboard is intended: the picture then shows the step with
            // its error message.
            QTest::keyClick(&step(), Qt::Key_V, Qt::ControlModifier);
            settle();
            saveShot(m_window, u"canvas_picture_step"_s + suffix);
            m_clipboard = {u"/tmp/pasted_1.png"_s};
            QTest::keyClick(&step(), Qt::Key_V, Qt::ControlModifier);
            settle();
            crop(u"/tmp/cropped.png"_s);
            // The animation driver is stepped by hand, so it has to be moved on before the picture
            // is taken.
            m_driver.step(0);
            m_driver.step(400);
            settle();
            saveShot(m_window, u"canvas_sizes_view"_s + suffix);
            // One Escape is enough, as the sizes view is the only route left.
            escape();
            // Emptied again so that the next round's first paste also finds nothing.
            m_clipboard.clear();
        }
    }
}

} // namespace dazz
