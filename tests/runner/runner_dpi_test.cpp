#include <cstdio>
#include <cstdlib>

#include <gmock/gmock.h>

#include <QWidget>

#include "engine_window.h"
#include "runner_test_support.h"

using namespace dazz::runner;

namespace {

// The expected outer rectangle, "left,top,right,bottom" in physical pixels, from the run.
RECT expectedRect()
{
    const char *text = std::getenv("DAZZ_EXPECTED_RECT");
    int left = -1;
    int top = -1;
    int right = -1;
    int bottom = -1;
    if (text != nullptr)
        std::sscanf(text, "%d,%d,%d,%d", &left, &top, &right, &bottom);
    return RECT{left, top, right, bottom};
}

} // namespace

// 1280 x 720 at (10, 10) in 96-DPI units, scaled and truncated; cut to the screen's work area
// and moved into it when it is larger (1.5 and 2 times on a Full HD screen). Each scale and
// screen is a run of its own (see CMakeLists.txt).
TEST(RunnerDpiTest, WindowGeometryFollowsMonitorDpiAndFitsTheScreen)
{
    const RECT expected = expectedRect();
    ASSERT_GE(expected.left, 0) << "DAZZ_EXPECTED_RECT is not set";

    dazz::test::Win32LayerTest layer;
    EngineWindow window(dazz::test::hostTestProject());
    ASSERT_TRUE(
        window.Create(TEXT("DazzLoom"), Win32Window::Point(10, 10), Win32Window::Size(1280, 720)));
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window.GetHandle(), &rect));
    EXPECT_EQ(rect.left, expected.left);
    EXPECT_EQ(rect.top, expected.top);
    EXPECT_EQ(rect.right, expected.right);
    EXPECT_EQ(rect.bottom, expected.bottom);

    // shown with its frame, the title bar's top edge is where the rectangle begins
    ASSERT_TRUE(
        dazz::test::pumpUntil([&] { return IsWindowVisible(window.GetHandle()) != FALSE; }));
    const auto *top = reinterpret_cast<const QWidget *>(window.GetHandle());
    const qreal ratio = top->devicePixelRatioF();
    // Qt places windows in whole logical pixels: at 125 % the 12 px become 10 logical, 12.5 px
    EXPECT_NEAR(top->frameGeometry().top() * ratio, expected.top, ratio);
    EXPECT_NEAR(top->frameGeometry().left() * ratio, expected.left, ratio);
    EXPECT_LE(qRound(top->frameGeometry().height() * ratio), expected.bottom - expected.top + 1);
}
