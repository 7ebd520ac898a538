// Windows: the user's own time format and the display's keep-awake request, on the real API.

#include <string>

#include <gmock/gmock.h>
#include <windows.h>

#include "services/collection_export/keep_awake.h"
#include "widgets/time_entry/clock_format.h"

using namespace dazz;

namespace {

// Sets the user's time format for one test and puts the old one back.
class UserTimeFormat
{
public:
    UserTimeFormat()
    {
        wchar_t format[80] = {};
        if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIMEFORMAT, format, 80) > 0)
            m_saved = format;
    }

    ~UserTimeFormat()
    {
        if (!m_saved.empty())
            SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, m_saved.c_str());
    }

    UserTimeFormat(const UserTimeFormat &) = delete;
    UserTimeFormat &operator=(const UserTimeFormat &) = delete;

    static bool set(const wchar_t *format)
    {
        return SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, format) != 0;
    }

private:
    std::wstring m_saved;
};

TEST(ClockFormatTest, TheUsersTimeFormatDecides)
{
    const UserTimeFormat restore;

    const struct
    {
        const wchar_t *format;
        bool twentyFour;
    } cases[] = {
        {L"HH:mm:ss", true},
        {L"H:mm", true},
        {L"h:mm:ss tt", false},
        {L"hh:mm tt", false},
    };

    for (const auto &c : cases) {
        ASSERT_TRUE(UserTimeFormat::set(c.format));
        EXPECT_EQ(alwaysUse24HourFormat(), c.twentyFour)
            << std::string(c.format, c.format + wcslen(c.format));
    }
}

TEST(KeepAwakeTest, HoldsTheDisplayUntilLetGo)
{
    keepDisplayAwake(true);
    // the call hands back the state asked for before it
    const EXECUTION_STATE held =
        SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
    EXPECT_EQ(held & (ES_CONTINUOUS | ES_DISPLAY_REQUIRED), ES_CONTINUOUS | ES_DISPLAY_REQUIRED);

    keepDisplayAwake(false);
    const EXECUTION_STATE released = SetThreadExecutionState(ES_CONTINUOUS);
    EXPECT_EQ(released & ES_DISPLAY_REQUIRED, 0u);
}

} // namespace
