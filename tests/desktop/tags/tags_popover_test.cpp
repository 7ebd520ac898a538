/*
 * Drives a kit's tag popover and its edit card with simulated keys and mouse clicks, then checks
 * both what they show and what reached the store. A test first puts tags and kits in the database
 * with syncTags() and storedKit(), because open() needs a stored kit, then acts through type(),
 * key() or a click aimed at a row's geometry. Writes and closings need queued work to run, so
 * settle() stands between such an action and the reading of its result. The last test renders a
 * TagEditCard alone, without a popover.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "desktop/tags/tag_edit_card.h"
#include "l10n/app_localizations.h"
#include "overlays/snack_bar.h"
#include "tags_desktop_fixture.h"
#include "widgets/tag_chips.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace dazz::test {
namespace {

class TagsPopoverTest : public TagsDesktopTest
{
protected:
    // Positions 1 to 4 fix the order A, B, C, D as rows 0 to 3, which the highlight and drag tests
    // count on. The ids are the labels in lower case, so a kit stored with "b" has B.
    void withFourTags()
    {
        syncTags({
            {{"id", "a"}, {"label", "A"}, {"color", "RED"}, {"position", 1}},
            {{"id", "b"}, {"label", "B"}, {"color", "BLUE"}, {"position", 2}},
            {{"id", "c"}, {"label", "C"}, {"color", "GREEN"}, {"position", 3}},
            {{"id", "d"}, {"label", "D"}, {"color", "PINK"}, {"position", 4}},
        });
    }

    // Highlights `row`, presses its edit button and gives the card.
    TagEditCard *openCard(TagsPopover *popover, int row)
    {
        QWidget *viewport = popover->rows()->viewport();
        // The highlight stops at row 0, so as many Ups as there are rows reach it from wherever it
        // was. The Downs then land on the wanted row: for row 1 of 2, two Ups and one Down.
        for (int i = 0; i < popover->rowCount(); ++i)
            key(popover, Qt::Key_Up);
        for (int i = 0; i < row; ++i)
            key(popover, Qt::Key_Down);
        // visualRect() answers in viewport coordinates, so the click has to go to the viewport and
        // not to the view around it.
        const QPoint button = rowPart(popover, row, TagRowGeometry::editRect);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, button);
        settle();
        // Null when no card is open, for example after a click that missed the button, so callers
        // check it before use.
        return popover->editCard();
    }
};

TEST_F(TagsPopoverTest, WithoutTagsShowsHintsAndOnlyTheCloseKey)
{
    const Project owl = storedKit(u"Owl"_s, {});
    TagsPopover *popover = open(owl);
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->width(), 300);
    EXPECT_EQ(popover->queryField()->placeholderText(), u"Find or create a tag"_s);
    EXPECT_TRUE(popover->queryField()->hasFocus());
    EXPECT_EQ(popover->findChild<QLabel *>(u"tagsHintLine"_s)->text(),
              u"Select a tag or create one"_s);
    // With no row there is nothing to move to or pick, so the list is hidden and the key hints
    // shrink to "close".
    EXPECT_FALSE(popover->rows()->isVisible());
    EXPECT_THAT(popover->keyHintLabels(), ElementsAre(u"close"_s));
}

TEST_F(TagsPopoverTest, CreatesAFreeLabelInTheShownColourAndPutsItOnTheKit)
{
    syncTags({{{"id", "g"}, {"label", "Gift"}, {"color", "PINK"}, {"position", 1}}});
    const Project owl = storedKit(u"Owl"_s, {});
    TagsPopover *popover = open(owl);

    // an existing label in another case is that tag, never a second one
    type(popover, u"gIFT"_s);
    // The row carries the stored spelling, "Gift", and not the typed one.
    EXPECT_THAT(rowLabels(popover), ElementsAre(u"Gift"_s));
    EXPECT_FALSE(popover->rows()->rowsModel()->entryAt(0).isCreate);

    // type() adds to what the field holds; without the clear the query would read "gIFTReady to
    // frame".
    popover->queryField()->clear();
    type(popover, u"Ready to frame"_s);
    ASSERT_EQ(popover->rowCount(), 1);
    // Copied before Return is pressed, because the row it describes is gone once the tag exists
    // and its colour is still needed for the comparison.
    const TagRowEntry create = popover->rows()->rowsModel()->entryAt(0);
    EXPECT_TRUE(create.isCreate);
    EXPECT_TRUE(create.highlighted);
    EXPECT_THAT(popover->keyHintLabels(), ElementsAre(u"create"_s, u"close"_s));

    key(popover, Qt::Key_Return);
    settle();
    const auto made = m_store->tagByLabel(u"Ready to frame"_s);
    ASSERT_TRUE(made.has_value());
    // The colour offered in the row must be the colour stored, so creating may not choose one
    // anew.
    EXPECT_EQ(made->color, create.tag.color);
    EXPECT_THAT(storedTagsOf(owl), ElementsAre(made->id));
    EXPECT_TRUE(popover->queryField()->text().isEmpty());
    ASSERT_EQ(popover->selectedChips().size(), 1);
    EXPECT_EQ(popover->selectedChips().front()->label(), u"Ready to frame"_s);
    // The hint is shown just while the kit has no chip.
    EXPECT_TRUE(popover->queryField()->placeholderText().isEmpty());
}

// Each created tag is a new row, and the open popover grows to show it.
TEST_F(TagsPopoverTest, TheOpenPopoverGrowsWithEachCreatedTag)
{
    // near the window's foot the popover opens above its anchor and must grow upwards
    m_anchor->setGeometry(40, 640, 200, 30);
    const Project owl = storedKit(u"Owl"_s, {});
    TagsPopover *popover = open(owl);
    ASSERT_NE(popover, nullptr);
    QWidget *content = m_route->content();
    // Raised after each tag, so a round is measured against the one before it and not against the
    // first height.
    int height = content->height();
    for (const QString &label : {u"Gift"_s, u"Frame"_s, u"Sell"_s}) {
        SCOPED_TRACE(label.toStdString());
        type(popover, label);
        key(popover, Qt::Key_Return);
        settle();
        ASSERT_TRUE(m_store->tagByLabel(label).has_value());
        EXPECT_GT(content->height(), height);
        height = content->height();
        EXPECT_EQ(popover->rows()->height(), popover->rows()->sizeHint().height());
        // Mapped into the content's coordinates, since contains() compares two rectangles only
        // sensibly within one system.
        const QRect card(popover->card()->mapTo(content, QPoint(0, 0)), popover->card()->size());
        EXPECT_TRUE(content->rect().contains(card));
        // The anchor starts at y 640 in a window 760 high and is 30 high, which leaves 90 pixels
        // below it. The lower edge has to stay above the anchor, so the added height can only go
        // upwards.
        EXPECT_LE(content->geometry().bottom(), m_anchor->geometry().top());
        // every row shows whole, none hidden under the card's foot
        const QRect last = popover->rows()->visualRect(
            popover->rows()->model()->index(popover->rowCount() - 1, 0));
        // QRect::bottom() is top plus height minus one, so a last row that ends flush with a
        // viewport of height h gives h - 1.
        EXPECT_LE(last.bottom(), popover->rows()->viewport()->height());
        EXPECT_FALSE(popover->rows()->verticalScrollBar()->isVisible());
    }
}

TEST_F(TagsPopoverTest, KeysMoveTheHighlightWithinTheRowsAndPickOrTakeOff)
{
    withFourTags();
    const Project owl = storedKit(u"Owl"_s, {u"b"_s});
    TagsPopover *popover = open(owl);
    EXPECT_EQ(popover->currentHighlight(), 0);
    EXPECT_THAT(popover->keyHintLabels(), ElementsAre(u"move"_s, u"pick"_s, u"close"_s));
    // Four rows allow three steps down, so three presses are left over. A highlight that wrapped
    // round would end on row 2 instead of 3.
    for (int i = 0; i < 6; ++i)
        key(popover, Qt::Key_Down);
    EXPECT_EQ(popover->currentHighlight(), 3) << "Down on the last row stays";
    for (int i = 0; i < 6; ++i)
        key(popover, Qt::Key_Up);
    EXPECT_EQ(popover->currentHighlight(), 0) << "Up on the first row stays";

    // Enter on a tag the kit has takes it off
    key(popover, Qt::Key_Down);
    // Row 1 is B, the one tag on the kit, so taking it off leaves an empty list.
    key(popover, Qt::Key_Return);
    settle();
    EXPECT_THAT(storedTagsOf(owl), IsEmpty());
    EXPECT_EQ(popover->currentHighlight(), 1) << "a pick without a query keeps the highlight";

    // a pick while filtering empties the query and goes back to row 0
    type(popover, u"c"_s);
    // The exact match in another case leaves one row and adds no row for creating "c".
    EXPECT_THAT(rowLabels(popover), ElementsAre(u"C"_s));
    key(popover, Qt::Key_Return);
    settle();
    EXPECT_THAT(storedTagsOf(owl), ElementsAre(u"c"_s));
    EXPECT_TRUE(popover->queryField()->text().isEmpty());
    EXPECT_EQ(rowLabels(popover).size(), 4);
    EXPECT_EQ(popover->currentHighlight(), 0);

    // the chip's "×" takes the tag off too
    ASSERT_EQ(popover->selectedChips().size(), 1);
    TagChip *chip = popover->selectedChips().front();
    // removeRect() is in the chip's own coordinates, so the chip itself gets the click.
    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->removeRect().center());
    settle();
    EXPECT_THAT(storedTagsOf(owl), IsEmpty());

    // the pointer moves the highlight; the next key moves from there
    QTest::mouseMove(popover->rows()->viewport(), rowPart(popover, 2, TagRowGeometry::rowRect));
    EXPECT_EQ(popover->currentHighlight(), 2);
    key(popover, Qt::Key_Down);
    // One below the row under the pointer. If the keys kept a row of their own, Down from row 0
    // would give 1.
    EXPECT_EQ(popover->currentHighlight(), 3);
}

TEST_F(TagsPopoverTest, DraggingReordersOnlyWithoutAQueryAndTheOrderPersists)
{
    withFourTags();
    const Project owl = storedKit(u"Owl"_s, {});
    TagsPopover *popover = open(owl);
    type(popover, u"a"_s);
    EXPECT_FALSE(popover->rows()->rowsModel()->entryAt(0).draggable);
    popover->queryField()->clear();
    // An assertion that ends the test, because the drag below means nothing on a row that can't be
    // dragged.
    ASSERT_TRUE(popover->rows()->rowsModel()->entryAt(0).draggable);

    // A's handle, dragged below D
    QWidget *viewport = popover->rows()->viewport();
    const QPoint handle = rowPart(popover, 0, TagRowGeometry::handleRect);
    QTest::mousePress(viewport, Qt::LeftButton, {}, handle);
    QTest::mouseMove(viewport, handle + QPoint(0, 60));
    QTest::mouseMove(viewport, handle + QPoint(0, 100));
    // The release repeats the point of the last move, so the drop happens where the drag was last
    // seen, 100 pixels below the handle.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, handle + QPoint(0, 100));
    settle();

    EXPECT_THAT(labelsOf(m_store->currentTags()), ElementsAre(u"B"_s, u"C"_s, u"D"_s, u"A"_s));
    QList<double> positions;
    for (const Tag &tag : m_store->currentTags())
        positions.append(tag.position);
    // A goes from 1 to 5, one past D's 4, while B, C and D keep 2, 3 and 4. Numbering the whole
    // list again would give 1 to 4 and write the other tags too.
    EXPECT_THAT(positions, ElementsAre(2, 3, 4, 5)) << "only A was written";

    // A second repository on the same database has to read the order from the stored rows, so it
    // can't come from what m_store holds in memory.
    PowerSyncTagsRepository reopened(m_db);
    settle();
    EXPECT_THAT(labelsOf(reopened.currentTags()), ElementsAre(u"B"_s, u"C"_s, u"D"_s, u"A"_s));
    // The fixture doesn't know this local repository, so the test ends it itself.
    reopened.dispose();

    // Closes the first popover; `popover` must not be used from here on.
    m_layer->popAll();
    settle();
    TagsPopover *again = open(owl);
    EXPECT_THAT(rowLabels(again), ElementsAre(u"B"_s, u"C"_s, u"D"_s, u"A"_s));
}

TEST_F(TagsPopoverTest, FailedCreateSaysSoAndKeepsTheTypedLabel)
{
    const Project owl = storedKit(u"Owl"_s, {});
    // RAISE(ABORT) fails the insert and undoes that statement, so the error comes from the real
    // database. The trigger watches the tags table alone, so reading and the kit are untouched.
    runTask(m_db->execute(u"CREATE TRIGGER refuse BEFORE INSERT ON tags "
                          u"BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s));
    TagsPopover *popover = open(owl);
    type(popover, u"Gift"_s);
    key(popover, Qt::Key_Return);
    settle();
    SnackBarHost *snack = SnackBarHost::nearest(popover);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->label()->text(), u"The tag couldn't be saved."_s);
    // A create that works empties the field; after a failure the text stays, so Return can be
    // tried again without retyping.
    EXPECT_EQ(popover->queryField()->text(), u"Gift"_s);
    EXPECT_THAT(storedTagsOf(owl), IsEmpty());
}

TEST_F(TagsPopoverTest, EditCardShowsTheTagAndKeepsALabelThatIsTaken)
{
    syncTags({
        {{"id", "g"},
         {"label", "Gift"},
         {"color", "PINK"},
         {"position", 1},
         {"description", "For Anna"}},
        {{"id", "s"}, {"label", "Sale"}, {"color", "GREEN"}, {"position", 2}},
    });
    const Project owl = storedKit(u"Owl"_s, {u"g"_s});
    TagsPopover *popover = open(owl);
    TagEditCard *card = openCard(popover, 0);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->nameField()->text(), u"Gift"_s);
    EXPECT_EQ(card->noteField()->toPlainText(), u"For Anna"_s);
    EXPECT_TRUE(card->nameField()->hasFocus());
    EXPECT_EQ(card->kitsLabel()->text(), u"on 1 kit"_s);
    // The row knows that its card is open, apart from being highlighted.
    EXPECT_TRUE(popover->rows()->rowsModel()->entryAt(0).open);

    card->nameField()->clear();
    QTest::keyClicks(card->nameField(), u"sALE"_s);
    // "sALE" differs from the stored "Sale" in case alone, so the comparison must ignore case.
    // isVisibleTo() asks about the label relative to the card, whatever the state of the windows
    // above.
    EXPECT_TRUE(card->nameError()->isVisibleTo(card));
    EXPECT_EQ(card->nameError()->text(), u"Another tag already has this name"_s);

    // a colour shows on the chips at once and the card stays
    QTest::mouseClick(card->colorLine(TagColor::Yellow), Qt::LeftButton);
    // Read without settle(): row and chip have to show the new colour as soon as the click
    // returns.
    EXPECT_EQ(popover->rows()->rowsModel()->entryAt(0).tag.color, TagColor::Yellow);
    EXPECT_EQ(popover->selectedChips().front()->color(), TagColor::Yellow);
    EXPECT_TRUE(card->colorLine(TagColor::Yellow)->isCurrent());
    EXPECT_EQ(popover->editCard(), card);

    QTest::keyClick(card->nameField(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(popover->editCard(), nullptr);
    // Closing with a taken name drops the name but not the colour, which was applied when it was
    // clicked.
    EXPECT_EQ(m_store->tagById(u"g"_s)->label, u"Gift"_s);
    EXPECT_EQ(m_store->tagById(u"g"_s)->color, TagColor::Yellow);
    EXPECT_TRUE(popover->queryField()->hasFocus());
}

TEST_F(TagsPopoverTest, DeletingAsksOnlyForATagOnKits)
{
    syncTags({
        {{"id", "u"}, {"label", "Unused"}, {"position", 1}},
        {{"id", "w"}, {"label", "Wide"}, {"position", 2}},
    });
    const Project owl = storedKit(u"Owl"_s, {u"w"_s});
    storedKit(u"Fox"_s, {u"w"_s});
    storedKit(u"Hen"_s, {u"w"_s});
    TagsPopover *popover = open(owl);

    TagEditCard *card = openCard(popover, 1);
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card->deleteLine(), Qt::LeftButton);
    settle();
    OverlayRoute *question = m_layer->top();
    ASSERT_NE(question, nullptr);
    auto *message = question->findChild<QLabel *>(u"questionMessage"_s);
    ASSERT_NE(message, nullptr);
    // Owl, Fox and Hen carry the tag. The count covers all three, not just the kit whose popover
    // is open.
    EXPECT_TRUE(message->text().startsWith(u"It is on 3 kits."_s)) << message->text().toStdString();
    EXPECT_EQ(question->findChild<QLabel *>(u"questionTitle"_s)->text(), u"Delete “Wide”?"_s);
    QTest::mouseClick(question->findChild<QPushButton *>(u"questionNo"_s), Qt::LeftButton);
    settle();
    EXPECT_TRUE(m_store->tagById(u"w"_s).has_value());
    // The same pointer as before: answering No brings back the card that was open, not a new one.
    EXPECT_EQ(popover->editCard(), card);
    QTest::keyClick(card->nameField(), Qt::Key_Escape);
    settle();

    card = openCard(popover, 0);
    ASSERT_NE(card, nullptr);
    // Counted while the card is open. A question would add a route, so one fewer afterwards proves
    // both that none came and that the card went.
    const qsizetype routes = m_layer->routes().size();
    QTest::mouseClick(card->deleteLine(), Qt::LeftButton);
    settle();
    EXPECT_EQ(m_layer->routes().size(), routes - 1) << "no question, and the card closed";
    EXPECT_FALSE(m_store->tagById(u"u"_s).has_value());
    EXPECT_EQ(popover->editCard(), nullptr);
}

TEST_F(TagsPopoverTest, ClosingThePopoverSavesTheOpenCardsNameAndNote)
{
    syncTags({{{"id", "g"}, {"label", "Gift"}, {"position", 1}}});
    const Project owl = storedKit(u"Owl"_s, {});
    TagsPopover *popover = open(owl);
    TagEditCard *card = openCard(popover, 0);
    ASSERT_NE(card, nullptr);
    card->nameField()->clear();
    QTest::keyClicks(card->nameField(), u"Present"_s);
    QTest::keyClicks(card->noteField(), u"For the fair"_s);

    // Takes away the popover's own route while the card still holds unsaved edits, so closing has
    // to save them.
    m_layer->remove(m_route);
    // Objects given to deleteLater() wait for the event loop. Sending these events now destroys
    // the widgets before settle(), so the save must outlive them, and `popover` and `card` are no
    // longer usable.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_TRUE(m_layer->isEmpty());
    const auto saved = m_store->tagById(u"g"_s);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->label, u"Present"_s);
    EXPECT_EQ(saved->description, u"For the fair"_s);
}

TEST_F(TagsPopoverTest, NoteIsCutToItsLimitWithTheCaretAtTheEnd)
{
    TagEditCard card(m_locale);
    Tag tag;
    tag.id = u"t"_s;
    tag.label = u"T"_s;
    // The final 0 is the number of kits, which the card words as "Not used" below.
    card.render(tag, tag.label, QString(), false, 0);
    card.noteField()->setPlainText(QString(600, u'x'));
    // Lets a cut that is queued, and not made within the text change, happen before the text is
    // read.
    QCoreApplication::processEvents();
    // 600 characters go in and 500 stay; a caret at 500 therefore stands after the last one.
    EXPECT_EQ(card.noteField()->toPlainText().size(), 500);
    EXPECT_EQ(card.noteField()->textCursor().position(), 500);
    EXPECT_EQ(card.kitsLabel()->text(), u"Not used"_s);
}

} // namespace
} // namespace dazz::test
