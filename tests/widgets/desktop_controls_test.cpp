/*
 * Shows the desktop controls in real windows and checks what a user would see: visibility, text,
 * sizes and positions. The fixture applies the light theme before each test, as measured sizes
 * depend on the style. Input is sent with QTest, and after a change of size or content the tests
 * run processEvents before they measure, so that pending layout work is done.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "layout_check.h"
#include "styles/app_theme.h"
#include "styles/theme_applier.h"
#include "widget_helpers.h"
#include "widgets/beside_or_above_layout.h"
#include "widgets/busy_button.h"
#include "widgets/desktop_button_spinner.h"
#include "widgets/desktop_search_field.h"
#include "widgets/desktop_section_heading.h"
#include "widgets/desktop_toolbar.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using dazz::test::child;
using testing::ElementsAre;

namespace {

class DesktopControlsTest : public testing::Test
{
protected:
    DesktopControlsTest() { applyTheme(*qApp, appThemeLight()); }
};

TEST_F(DesktopControlsTest, SearchFieldShowsClearOnlyWithTextAndReportsEveryEdit)
{
    QWidget window;
    auto *field = new DesktopSearchField(250, &window);
    auto *other = new QPushButton(&window);
    // Moved below the field, which is 32 high; at the origin this later sibling would lie on top
    // of it and take its clicks.
    other->move(0, 40);
    field->setHintText(u"Search"_s);
    QStringList changes;
    int clears = 0;
    QObject::connect(field, &DesktopSearchField::textChanged, &window, [&](const QString &text) {
        changes.append(text);
    });
    QObject::connect(field, &DesktopSearchField::clearRequested, &window, [&] {
        // The listener empties the text itself, and the click is counted apart from that, so the
        // test sees exactly one request.
        ++clears;
        field->lineEdit()->clear();
    });
    window.show();
    EXPECT_EQ(field->size(), QSize(250, 32));
    EXPECT_EQ(field->lineEdit()->placeholderText(), u"Search"_s);
    EXPECT_FALSE(field->clearButton()->isVisible());

    QTest::keyClicks(field->lineEdit(), u"ab"_s);
    // One signal for each key, each with the whole text so far.
    EXPECT_THAT(changes, ElementsAre(u"a"_s, u"ab"_s));
    EXPECT_TRUE(field->clearButton()->isVisible());
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    EXPECT_EQ(clears, 1);
    EXPECT_FALSE(field->clearButton()->isVisible());

    // emptied by the page rather than the button
    field->lineEdit()->setText(u"x"_s);
    EXPECT_TRUE(field->clearButton()->isVisible());
    field->lineEdit()->setText(QString());
    EXPECT_FALSE(field->clearButton()->isVisible());
}

TEST_F(DesktopControlsTest, EnterInTheSearchFieldOnlyDropsTheFocus)
{
    QWidget window;
    auto *field = new DesktopSearchField(208, &window);
    window.show();
    // Keyboard focus is given only within the active window, so without this the hasFocus check
    // below would not hold.
    QApplication::setActiveWindow(&window);
    field->lineEdit()->setFocus();
    ASSERT_TRUE(field->lineEdit()->hasFocus());
    QTest::keyClicks(field->lineEdit(), u"kit"_s);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(field->lineEdit()->hasFocus());
    EXPECT_EQ(field->lineEdit()->text(), u"kit"_s);
}

// A hint too long for the field's width gives way to the short one rather than showing cut; at
// the width the field names for it, the whole hint shows.
TEST_F(DesktopControlsTest, SearchFieldShowsItsHintWholeOrTheShortOne)
{
    QWidget window;
    auto *field = new DesktopSearchField(208, &window);
    field->setHintText(u"Namen, Künstler und Tags durchsuchen"_s, u"Suchen"_s);
    window.show();
    QLineEdit *edit = field->lineEdit();
    EXPECT_EQ(edit->placeholderText(), u"Suchen"_s);
    EXPECT_FALSE(test::isPlaceholderCutShort(*edit));

    // The width from which the long hint fits. It must exceed 208, since at that width the short
    // hint was shown above.
    const int whole = field->widthShowingHint();
    EXPECT_GT(whole, 208);
    // Tries the exact limit, one pixel less, and the least width the field allows, so a limit off
    // by one shows up on either side.
    for (const auto &[width, hint] : {std::pair{whole, u"Namen, Künstler und Tags durchsuchen"_s},
                                      {whole - 1, u"Suchen"_s},
                                      {field->leastWidth(), u"Suchen"_s}}) {
        SCOPED_TRACE(width);
        field->setFixedWidth(width);
        QApplication::processEvents();
        EXPECT_EQ(edit->placeholderText(), hint);
        EXPECT_FALSE(test::isPlaceholderCutShort(*edit)) << test::textWidth(*edit);
    }
    // without a short hint the hint stays, cut where it must be
    field->setHintText(u"Namen, Künstler und Tags durchsuchen"_s);
    EXPECT_EQ(edit->placeholderText(), u"Namen, Künstler und Tags durchsuchen"_s);
    EXPECT_TRUE(test::isPlaceholderCutShort(*edit));
}

// Two parts beside each other while both fit at their least width, else one above the other;
// the row asks only for the width of the wider part.
TEST_F(DesktopControlsTest, BesideOrAboveStacksWhereThePartsDoNotFit)
{
    QWidget host;
    auto *row = new BesideOrAboveLayout(&host);
    // With no margins the row's own least width equals that of its wider part, which the check on
    // the host below relies on.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *first = new QPushButton(u"A first part with a long label"_s);
    auto *second = new QPushButton(u"A second part"_s);
    row->addWidget(first, 1);
    row->addWidget(second);
    host.show();
    // The smallest width at which both parts fit side by side: the least width of each plus the
    // spacing of 10.
    const int beside = first->minimumSizeHint().width() + 10 + second->minimumSizeHint().width();
    EXPECT_EQ(host.minimumSizeHint().width(), first->minimumSizeHint().width());

    // The limit itself still counts as fitting and one pixel less stacks. The last width goes back
    // to a wide row to show that stacking is undone again.
    for (const auto &[width, stacked] : {std::pair{beside + 40, false},
                                         {beside, false},
                                         {beside - 1, true},
                                         {beside + 40, false}}) {
        SCOPED_TRACE(width);
        host.resize(width, 200);
        QApplication::processEvents();
        EXPECT_EQ(row->isBeside(), !stacked);
        // Checks the real positions as well, so isBeside cannot claim one arrangement while the
        // widgets are in the other.
        EXPECT_EQ(second->geometry().top() > first->geometry().bottom(), stacked);
        EXPECT_EQ(test::layoutFaultReport(host), "");
        EXPECT_FALSE(test::isCutShort(*first));
        EXPECT_FALSE(test::isCutShort(*second));
    }
}

TEST_F(DesktopControlsTest, ToolbarPutsTheActionsAtTheRightEnd)
{
    DesktopToolbar toolbar;
    toolbar.setTitle(u"Projects"_s);
    toolbar.resize(800, DesktopToolbar::kHeight);
    toolbar.show();
    EXPECT_EQ(toolbar.height(), 56);
    EXPECT_EQ(child<QLabel>(toolbar, u"toolbarTitle"_s)->text(), u"Projects"_s);
    // No subtitle has been set yet, so its label stays hidden until setSubtitle gives it text.
    EXPECT_FALSE(child<QLabel>(toolbar, u"toolbarSubtitle"_s)->isVisible());

    toolbar.setSubtitle(u"12 kits"_s);
    auto *first = new QPushButton(u"A"_s);
    auto *second = new QPushButton(u"B"_s);
    toolbar.addAction(first);
    toolbar.addAction(second);
    QApplication::processEvents();
    EXPECT_TRUE(child<QLabel>(toolbar, u"toolbarSubtitle"_s)->isVisible());
    EXPECT_LT(first->geometry().right(), second->geometry().left());
    // QRect::right() is the last pixel inside the widget, hence the extra 1: with a width of 800
    // and a margin of 18 it is 781.
    EXPECT_EQ(second->geometry().right(), toolbar.width() - 18 - 1);
    // The same inclusive edge: the pixels strictly between the two buttons are left minus right
    // minus 1, which must come to 10.
    EXPECT_EQ(second->geometry().left() - first->geometry().right() - 1, 10);
}

TEST_F(DesktopControlsTest, SectionHeadingIsUpperCase)
{
    DesktopSectionHeading heading(QMargins(12, 8, 12, 4));
    // The Cyrillic pair makes sure the conversion is not limited to ASCII letters.
    for (const auto &[given, shown] : {std::pair{u"Tags"_s, u"TAGS"_s},
                                       std::pair{u"wish list"_s, u"WISH LIST"_s},
                                       std::pair{u"Статус"_s, u"СТАТУС"_s}}) {
        heading.setHeading(given);
        EXPECT_EQ(heading.text(), shown);
    }
    EXPECT_EQ(heading.contentsMargins(), QMargins(12, 8, 12, 4));
}

TEST_F(DesktopControlsTest, BusyButtonSwapsItsLabelForTheSpinner)
{
    QWidget window;
    auto *button = new BusyButton(&window);
    button->setLabel(u"Login"_s);
    button->resize(300, 40);
    window.show();
    // Measured before the label is taken away, to compare with the busy state below.
    const QSize idle = button->sizeHint();

    button->setBusy(true);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->text().isEmpty());
    EXPECT_TRUE(button->spinner()->isVisible());
    EXPECT_EQ(button->spinner()->size(), QSize(18, 18));
    // The text is empty while busy, yet the button must not ask for less width than before, or the
    // layout around it would jump.
    EXPECT_GE(button->sizeHint().width(), idle.width());
    // a new label while busy shows once busy ends
    button->setLabel(u"Anmelden"_s);
    // The new label is only remembered for now; showing it would put text beside the spinner.
    EXPECT_TRUE(button->text().isEmpty());

    button->setBusy(false);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), u"Anmelden"_s);
    EXPECT_FALSE(button->spinner()->isVisible());
}

} // namespace
