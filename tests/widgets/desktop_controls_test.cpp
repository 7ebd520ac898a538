#include <gmock/gmock.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "styles/app_theme.h"
#include "styles/theme_applier.h"
#include "widget_helpers.h"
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
    other->move(0, 40);
    field->setHintText(u"Search"_s);
    QStringList changes;
    int clears = 0;
    QObject::connect(field, &DesktopSearchField::textChanged, &window, [&](const QString &text) {
        changes.append(text);
    });
    QObject::connect(field, &DesktopSearchField::clearRequested, &window, [&] {
        ++clears;
        field->lineEdit()->clear();
    });
    window.show();
    EXPECT_EQ(field->size(), QSize(250, 32));
    EXPECT_EQ(field->lineEdit()->placeholderText(), u"Search"_s);
    EXPECT_FALSE(field->clearButton()->isVisible());

    QTest::keyClicks(field->lineEdit(), u"ab"_s);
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
    QApplication::setActiveWindow(&window);
    field->lineEdit()->setFocus();
    ASSERT_TRUE(field->lineEdit()->hasFocus());
    QTest::keyClicks(field->lineEdit(), u"kit"_s);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(field->lineEdit()->hasFocus());
    EXPECT_EQ(field->lineEdit()->text(), u"kit"_s);
}

TEST_F(DesktopControlsTest, ToolbarPutsTheActionsAtTheRightEnd)
{
    DesktopToolbar toolbar;
    toolbar.setTitle(u"Projects"_s);
    toolbar.resize(800, DesktopToolbar::kHeight);
    toolbar.show();
    EXPECT_EQ(toolbar.height(), 56);
    EXPECT_EQ(child<QLabel>(toolbar, u"toolbarTitle"_s)->text(), u"Projects"_s);
    EXPECT_FALSE(child<QLabel>(toolbar, u"toolbarSubtitle"_s)->isVisible());

    toolbar.setSubtitle(u"12 kits"_s);
    auto *first = new QPushButton(u"A"_s);
    auto *second = new QPushButton(u"B"_s);
    toolbar.addAction(first);
    toolbar.addAction(second);
    QApplication::processEvents();
    EXPECT_TRUE(child<QLabel>(toolbar, u"toolbarSubtitle"_s)->isVisible());
    EXPECT_LT(first->geometry().right(), second->geometry().left());
    EXPECT_EQ(second->geometry().right(), toolbar.width() - 18 - 1);
    EXPECT_EQ(second->geometry().left() - first->geometry().right() - 1, 10);
}

TEST_F(DesktopControlsTest, SectionHeadingIsUpperCase)
{
    DesktopSectionHeading heading(QMargins(12, 8, 12, 4));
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
    const QSize idle = button->sizeHint();

    button->setBusy(true);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->text().isEmpty());
    EXPECT_TRUE(button->spinner()->isVisible());
    EXPECT_EQ(button->spinner()->size(), QSize(18, 18));
    EXPECT_GE(button->sizeHint().width(), idle.width());
    // a new label while busy shows once busy ends
    button->setLabel(u"Anmelden"_s);
    EXPECT_TRUE(button->text().isEmpty());

    button->setBusy(false);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), u"Anmelden"_s);
    EXPECT_FALSE(button->spinner()->isVisible());
}

} // namespace
