#include <cstdlib>

#include <gmock/gmock.h>

#include "engine_window.h"
#include "runner_test_support.h"

using namespace dazz::runner;

namespace {

struct Expected
{
    int dpi;
    RECT rect;
};

// 1280 x 720 at (10, 10) in 96-DPI units, scaled and truncated.
constexpr Expected kCases[] = {
    {96, {10, 10, 10 + 1280, 10 + 720}},
    {120, {12, 12, 12 + 1600, 12 + 900}},
    {144, {15, 15, 15 + 1920, 15 + 1080}},
};

} // namespace

TEST(RunnerDpiTest, WindowGeometryFollowsMonitorDpi)
{
    const char *expectedDpi = std::getenv("DAZZ_EXPECTED_DPI");
    const int dpi = expectedDpi ? std::atoi(expectedDpi) : 96;
    const Expected *expected = nullptr;
    for (const Expected &candidate : kCases) {
        if (candidate.dpi == dpi)
            expected = &candidate;
    }
    ASSERT_NE(expected, nullptr);

    dazz::test::Win32LayerTest layer;
    EngineWindow window(dazz::test::hostTestProject());
    ASSERT_TRUE(
        window.Create(TEXT("DazzLoom"), Win32Window::Point(10, 10), Win32Window::Size(1280, 720)));
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window.GetHandle(), &rect));
    EXPECT_EQ(rect.left, expected->rect.left);
    EXPECT_EQ(rect.top, expected->rect.top);
    EXPECT_EQ(rect.right, expected->rect.right);
    EXPECT_EQ(rect.bottom, expected->rect.bottom);
}
