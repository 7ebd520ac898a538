// The shared editor controls: star rating picks, the date field's range and clear button,
// choice buttons and segments that report without changing what they show.
#include <algorithm>

#include <gmock/gmock.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/locale_service.h"
#include "layout_check.h"
#include "overlays/date_field.h"
#include "overlays/overlay_layer.h"
#include "styles/app_theme.h"
#include "styles/theme_applier.h"
#include "widgets/segmented_toggle.h"
#include "widgets/star_rating.h"

using namespace dazz;
using namespace Qt::StringLiterals;

namespace {

class EditorControlsTest : public testing::Test
{
protected:
    EditorControlsTest() { applyTheme(*qApp, appThemeLight()); }

    // Six drill-type choices at the top of a column in `holder`, three to a row at most.
    static ChoiceButtons *choicesIn(QWidget &holder, const QStringList &labels)
    {
        auto *column = new QVBoxLayout(&holder);
        column->setContentsMargins(0, 0, 0, 0);
        auto *choices = new ChoiceButtons(3);
        column->addWidget(choices);
        column->addStretch(1);
        choices->setLabels(labels);
        return choices;
    }

    // The left edges of the choices' columns; each choice must hold its label whole.
    static QSet<int> columnLefts(const ChoiceButtons &choices)
    {
        QSet<int> lefts;
        for (int i = 0; i < 6; ++i) {
            const QWidget *choice = choices.choice(i);
            lefts.insert(choice->x());
            EXPECT_GE(choice->width(), choice->minimumSizeHint().width()) << "label cut: " << i;
        }
        return lefts;
    }
};

TEST_F(EditorControlsTest, StarClickPicksNPlusOneAndDragRoundsThePosition)
{
    StarRating stars;
    stars.show();
    QList<int> picked;
    QObject::connect(&stars, &StarRating::ratingPicked, [&](int r) { picked.append(r); });
    const int size = stars.starSize();
    QTest::mouseClick(&stars, Qt::LeftButton, {}, QPoint(size / 2, size / 2));
    QTest::mouseClick(&stars, Qt::LeftButton, {}, QPoint(4 * size + size / 2, size / 2));
    EXPECT_EQ(picked, (QList<int>{1, 5}));

    struct Case
    {
        qreal x;
        int rating;
    };

    for (const Case c : {Case{-30, 0},
                         Case{size * 0.4, 0},
                         Case{size * 2.6, 3},
                         Case{size * 4.4, 4},
                         Case{size * 9.0, 5}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(stars.ratingAt(c.x), c.rating);
    }
    picked.clear();
    QTest::mousePress(&stars, Qt::LeftButton, {}, QPoint(2, 5));
    QMouseEvent move(QEvent::MouseMove,
                     QPointF(size * 2.6, 5),
                     stars.mapToGlobal(QPointF(size * 2.6, 5)),
                     Qt::NoButton,
                     Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&stars, &move);
    QTest::mouseRelease(&stars, Qt::LeftButton, {}, QPoint(int(size * 2.6), 5));
    EXPECT_EQ(picked, (QList<int>{3}));
    // the control shows what it is given, half stars included
    stars.setRating(2.5);
    EXPECT_DOUBLE_EQ(stars.rating(), 2.5);
}

TEST_F(EditorControlsTest, DateFieldOpensWithinItsRangeAndClears)
{
    LocaleService locale([] { return std::optional<QString>(u"en"_s); });
    locale.install(); // the popover names its barrier
    locale.initialize();
    QWidget window;
    window.resize(400, 500);
    auto *column = new QVBoxLayout(&window);
    auto *field = new DateField(&window);
    column->addWidget(field);
    column->addStretch(1);
    new OverlayLayer(&window);
    window.show();
    QApplication::processEvents(); // the layer takes the window's size first
    field->setTexts(u"Add date"_s, u"Clear"_s);
    EXPECT_EQ(field->shownText(), u"Add date"_s);
    EXPECT_FALSE(field->clearButton()->isVisible());

    for (const QDate day : {QDate(2010, 3, 1), QDate(2024, 8, 5), QDate(2200, 1, 1)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        field->setDay(day, day.toString(Qt::ISODate));
        field->openPicker();
        QApplication::processEvents();
        auto *calendar = window.findChild<QCalendarWidget *>(u"dayPicker"_s);
        ASSERT_NE(calendar, nullptr);
        EXPECT_EQ(calendar->minimumDate(), QDate(2015, 8, 1));
        EXPECT_EQ(calendar->maximumDate(), QDate(2101, 1, 1));
        EXPECT_EQ(calendar->selectedDate(),
                  std::clamp(day, DateField::firstDay(), DateField::lastDay()));
        OverlayLayer::nearest(field)->popAll();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    int cleared = 0;
    QObject::connect(field, &DateField::cleared, [&] { ++cleared; });
    EXPECT_TRUE(field->clearButton()->isVisible());
    field->clearButton()->click();
    EXPECT_EQ(cleared, 1);
}

TEST_F(EditorControlsTest, ChoicesAndSegmentsReportWithoutChangingTheirLook)
{
    ChoiceButtons choices(3);
    choices.setLabels({u"Round"_s, u"Square"_s, u"Special"_s, u"Crystal Round"_s});
    choices.setSelected(1);
    choices.show();
    QList<int> chosen;
    QObject::connect(&choices, &ChoiceButtons::chosen, [&](int i) { chosen.append(i); });
    QTest::mouseClick(choices.choice(3), Qt::LeftButton);
    EXPECT_EQ(chosen, QList<int>{3});
    EXPECT_EQ(choices.selected(), 1);
    // three to a row: the fourth starts the second row
    EXPECT_GT(choices.choice(3)->y(), choices.choice(0)->y());
    EXPECT_EQ(choices.choice(3)->x(), choices.choice(0)->x());

    SegmentedToggle toggle;
    toggle.setLabels({u"cm"_s, u"in"_s});
    toggle.setSelected(0);
    EXPECT_EQ(toggle.selected(), 0);
    toggle.setLabels({u"cm"_s, u"Zoll"_s}); // a language change keeps the segments
    EXPECT_EQ(toggle.segment(1)->text(), u"Zoll"_s);
    EXPECT_EQ(toggle.selected(), 0);
}

TEST_F(EditorControlsTest, ChoicesGoFewerToARowRatherThanCutTheirLabels)
{
    QWidget holder;
    ChoiceButtons *choices = choicesIn(holder,
                                       {u"Round"_s,
                                        u"Square"_s,
                                        u"Special"_s,
                                        u"Crystal Round"_s,
                                        u"Crystal Square"_s,
                                        u"Crystal Special"_s});
    holder.show();
    int columnsBefore = 4;
    for (const int width : {600, 320, 160}) {
        SCOPED_TRACE(width);
        holder.resize(width, 400);
        QCoreApplication::processEvents();
        for (int i = 0; i < 6; ++i) {
            const QRect shown = choices->choice(i)->geometry().translated(choices->pos());
            EXPECT_TRUE(holder.rect().contains(shown));
        }
        const auto columns = int(columnLefts(*choices).size());
        EXPECT_LE(columns, columnsBefore) << "a narrower row holds no more";
        EXPECT_GE(columns, 1);
        columnsBefore = columns;
        // the rows stack without overlapping what follows
        EXPECT_EQ(choices->height(), choices->heightForWidth(choices->width()));
    }
    EXPECT_LT(columnsBefore, 3) << "the narrowest holder no longer takes three to a row";
}

TEST_F(EditorControlsTest, DateFieldsInARowShowTheirWholeDates)
{
    QWidget holder;
    auto *row = new QHBoxLayout(&holder);
    auto *ordered = new DateField(&holder);
    auto *received = new DateField(&holder);
    row->addWidget(ordered);
    row->addWidget(received);
    ordered->setDay(QDate(2026, 12, 17), u"17 December 2026"_s);
    received->setDay(QDate(2027, 1, 3), u"3 January 2027"_s);
    holder.resize(160, 48); // narrower than two dates
    holder.show();
    QCoreApplication::processEvents();
    for (const DateField *field : {ordered, received}) {
        const auto *text = field->findChild<QLabel *>(u"dateText"_s);
        ASSERT_NE(text, nullptr);
        EXPECT_FALSE(test::isCutShort(*text)) << text->text().toStdString();
    }
    // with no day the placeholder says whole what belongs there
    ordered->setTexts(u"Datum hinzufügen"_s, u"Löschen"_s);
    ordered->setDay(std::nullopt, QString());
    holder.resize(160, 48);
    QCoreApplication::processEvents();
    const auto *placeholder = ordered->findChild<QLabel *>(u"dateText"_s);
    EXPECT_EQ(placeholder->text(), u"Datum hinzufügen"_s);
    EXPECT_FALSE(test::isCutShort(*placeholder));
}

// German labels in the editor's narrowest column: two lines a label, not a row each.
TEST_F(EditorControlsTest, LongChoicesTakeTwoLinesRatherThanARowEach)
{
    QWidget holder;
    ChoiceButtons *choices = choicesIn(holder,
                                       {u"Rund"_s,
                                        u"Eckig"_s,
                                        u"Sonderform"_s,
                                        u"Kristall rund"_s,
                                        u"Kristall eckig"_s,
                                        u"Kristall Sonderform"_s});
    const int oneLine = choices->choice(5)->minimumSizeHint().width();
    // too narrow for two one-line labels side by side
    holder.resize(2 * oneLine - 20, 400);
    holder.show();
    QCoreApplication::processEvents();
    EXPECT_GE(columnLefts(*choices).size(), 2);
    const QWidget *longest = choices->choice(5);
    EXPECT_GT(longest->height(), 2 * longest->fontMetrics().height()) << "on two lines";
    EXPECT_EQ(choices->height(), choices->heightForWidth(choices->width()));
}

} // namespace
