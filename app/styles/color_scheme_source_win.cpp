/*
 * Reports the user's light or dark app setting from the registry through a callback: once at the
 * start, then after registry changes and on refresh. start() stores the callback and answers on
 * the caller's thread before it launches the worker, whose own answers run on the worker thread.
 * The worker sleeps until the key changes or the stop event is set. The destructor sets that event
 * and joins before closing it, because the worker still waits on the handle.
 */
#include <thread>
#include <utility>

#include <windows.h>

#include "styles/color_scheme_source.h"

namespace dazz {
namespace {

constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

SchemeAnswer readAppsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER,
                     kPersonalizeKey,
                     L"AppsUseLightTheme",
                     RRF_RT_REG_DWORD,
                     nullptr,
                     &value,
                     &size)
        != ERROR_SUCCESS)
        return std::nullopt; // before Windows 10 1809 there is no such setting
    // The setting says "light", the answer says "dark": a stored 0 gives true, a stored 1 gives
    // false.
    return value == 0;
}

class RegistryColorSchemeSource final : public ColorSchemeSource
{
public:
    RegistryColorSchemeSource() = default;

    ~RegistryColorSchemeSource() override
    {
        if (m_worker.joinable()) {
            SetEvent(m_stop);
            m_worker.join();
        }
        if (m_stop)
            CloseHandle(m_stop);
    }

    RegistryColorSchemeSource(const RegistryColorSchemeSource &) = delete;
    RegistryColorSchemeSource &operator=(const RegistryColorSchemeSource &) = delete;

    void start(std::function<void(SchemeAnswer dark)> answer) override
    {
        m_answer = std::move(answer);
        m_answer(readAppsUseLightTheme());
        // Manual reset keeps the stop signal set even if it comes while the worker is busy
        // answering. Without the event no worker starts, and later answers come from refresh()
        // alone.
        m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (m_stop)
            m_worker = std::thread([this] { watch(); });
    }

    void refresh() override
    {
        if (m_answer)
            m_answer(readAppsUseLightTheme());
    }

private:
    // The notification ends with the thread that asked for it, so the waiting thread asks.
    void watch()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, KEY_NOTIFY | KEY_QUERY_VALUE, &key)
            != ERROR_SUCCESS)
            return;
        // Auto reset: the wait consumes the signal, so the next pass blocks again.
        HANDLE changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        bool first = true;
        while (changed
               && RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, changed, TRUE)
                      == ERROR_SUCCESS) {
            // a change made between the first reading and this request would go unseen
            if (std::exchange(first, false))
                m_answer(readAppsUseLightTheme());
            // Stop comes first because the lowest signalled index wins when both are set.
            const HANDLE waits[] = {m_stop, changed};
            if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
                break;
            m_answer(readAppsUseLightTheme());
        }
        if (changed)
            CloseHandle(changed);
        RegCloseKey(key);
    }

    std::function<void(SchemeAnswer dark)> m_answer;
    HANDLE m_stop = nullptr;
    std::thread m_worker;
};

} // namespace

std::unique_ptr<ColorSchemeSource> platformColorSchemeSource()
{
    return std::make_unique<RegistryColorSchemeSource>();
}

} // namespace dazz
