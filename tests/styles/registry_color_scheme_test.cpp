// Windows: the colour scheme from "AppsUseLightTheme" in the user's registry and its changes.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <gmock/gmock.h>
#include <windows.h>

#include "styles/color_scheme_source.h"

using namespace dazz;
using namespace std::chrono_literals;

namespace {

constexpr wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kValue[] = L"AppsUseLightTheme";

// The answers a source hands over, from whichever thread it calls on.
class Answers
{
public:
    void add(SchemeAnswer answer)
    {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(answer);
        m_arrived.notify_all();
    }

    bool waitFor(size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_arrived.wait_for(lock, 20s, [&] { return m_answers.size() >= count; });
    }

    // Until the latest answer is `answer` (the source may repeat an answer it gave).
    bool waitForLatest(SchemeAnswer answer)
    {
        std::unique_lock lock(m_mutex);
        return m_arrived.wait_for(
            lock, 20s, [&] { return !m_answers.empty() && m_answers.back() == answer; });
    }

    std::vector<SchemeAnswer> all()
    {
        std::lock_guard lock(m_mutex);
        return m_answers;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<SchemeAnswer> m_answers;
};

// Each test starts from its own value and leaves the user's setting as it found it.
class RegistryColorSchemeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        DWORD size = sizeof m_saved;
        m_hadValue =
            RegGetValueW(
                HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_DWORD, nullptr, &m_saved, &size)
            == ERROR_SUCCESS;
    }

    void TearDown() override
    {
        if (m_hadValue)
            write(m_saved);
        else
            remove();
    }

    static void write(DWORD light)
    {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &light, sizeof light),
                  ERROR_SUCCESS);
    }

    static void remove() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue); }

private:
    bool m_hadValue = false;
    DWORD m_saved = 0;
};

TEST_F(RegistryColorSchemeTest, ReadsTheSettingAndFollowsItsChanges)
{
    write(0);
    Answers answers;
    auto source = platformColorSchemeSource();
    source->start([&answers](SchemeAnswer dark) { answers.add(dark); });
    ASSERT_TRUE(answers.waitFor(1));
    EXPECT_EQ(answers.all().front(), SchemeAnswer(true));

    // a change is reported without being asked for, even one made at once
    write(1);
    EXPECT_TRUE(answers.waitForLatest(false)) << "no answer after the setting changed";

    // no setting (Windows before 10 1809): no preference
    remove();
    source->refresh();
    EXPECT_TRUE(answers.waitForLatest(std::nullopt));
}

TEST_F(RegistryColorSchemeTest, StopsWatchingWhenDestroyed)
{
    write(1);
    Answers answers;
    {
        auto source = platformColorSchemeSource();
        source->start([&answers](SchemeAnswer dark) { answers.add(dark); });
        ASSERT_TRUE(answers.waitFor(1));
    }
    const size_t before = answers.all().size();
    write(0);
    Sleep(300);
    EXPECT_EQ(answers.all().size(), before);
}

} // namespace
