// The sign-in frame in a phone-wide window: the column narrows instead of scrolling sideways,
// and keeps its full width where there is room.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "desktop/auth/desktop_gate_scaffold.h"
#include "desktop_test_support.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

// Both widths run through the same checks. At 390 the column is 366 wide, which leaves 24 pixels,
// 12 on each side, so x must be 12. At 1280 it stops at kMaxWidth and the rest is split evenly.
TEST(NarrowGateTest, ColumnFitsThePhoneWidthAndKeepsItsWidthOnTheDesktop)
{
    struct Case
    {
        int windowWidth;
        int columnWidth;
    };

    for (const Case &c : {Case{390, 366}, Case{1280, DesktopGateScaffold::kMaxWidth}}) {
        SCOPED_TRACE(c.windowWidth);
        // A new frame for each width, so nothing from the first layout carries over to the second.
        DesktopGateScaffold gate;
        auto *heading = new DesktopGateHeading;
        heading->setTitle(u"Sign in to your collection"_s);
        heading->setExplanation(u"Use the e-mail address and password you signed up with."_s);
        gate.cardLayout()->addWidget(heading);
        gate.cardLayout()->addWidget(new QLineEdit);
        gate.cardLayout()->addWidget(new QPushButton(u"Sign In"_s));
        gate.resize(c.windowWidth, 844);
        gate.show();
        settle();
        auto *scroll = gate.findChild<QScrollArea *>(u"gateScroll"_s);
        auto *column = gate.findChild<QWidget *>(u"gateColumn"_s);
        ASSERT_TRUE(scroll && column);
        // A maximum of 0 means there is nothing to scroll to sideways; a column too wide for the
        // viewport would raise it.
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(column->width(), c.columnWidth);
        EXPECT_EQ(column->x(), (c.windowWidth - c.columnWidth) / 2);
        // The card has to follow the column when it narrows, instead of keeping a width of its
        // own.
        EXPECT_LE(gate.card()->geometry().right(), column->width());
    }
}

} // namespace
} // namespace dazz::test
