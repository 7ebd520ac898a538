// The host functions that need no engine, on the real Win32 API (run under wine in CI):
// text conversion, the command line, the theme read from the registry, the UI task queue.

#include <cstdio>
#include <string>
#include <thread>

#include "engine/system.h"
#include "ui_task_queue.h"
#include "utils.h"
#include "win32_window.h"

namespace dazz::engine {
int monitorDpi(void *)
{
    return 96;
}

void resyncOutputStreams() {}
} // namespace dazz::engine

namespace {

int passed = 0;
int failed = 0;

void check(bool ok, const char *what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    (ok ? passed : failed)++;
}

// Runs the UI task queue's tasks when its message arrives, as the main window does.
class TaskWindow : public dazz::runner::Win32Window
{
public:
    dazz::runner::UiTaskQueue *queue = nullptr;

protected:
    LRESULT MessageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override
    {
        if (message == dazz::runner::kRunUiTasksMessage) {
            if (queue != nullptr)
                queue->Drain();
            return 0;
        }
        return Win32Window::MessageHandler(window, message, wparam, lparam);
    }
};

} // namespace

int main()
{
    using namespace dazz::runner;
    const wchar_t unpaired[] = {L'a', 0xD800, L'b', 0};
    check(Utf8FromUtf16(L"Stra\u00dfe")
              == "Stra\xc3\x9f"
                 "e",
          "UTF-16 to UTF-8");
    check(Utf8FromUtf16(unpaired).empty(), "unpaired surrogate gives nothing");
    check(Utf8FromUtf16(nullptr).empty(), "no text gives nothing");
    const auto arguments = GetCommandLineArguments();
    check(arguments.size() == 2 && arguments[0] == "first" && arguments[1] == "two words",
          "command line without the program path");

    const wchar_t *key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    DWORD dark = 0;
    check(
        RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &dark, sizeof dark)
            == ERROR_SUCCESS,
        "theme value written");

    TaskWindow window;
    const bool created = window.Create(L"check", {10, 10}, {320, 200});
    check(created, "window created");
    if (!created) {
        // without a window nothing would end the message loop below
        std::printf("%d passed, %d failed\n", passed, failed);
        return 1;
    }
    UpdateTheme(window.GetHandle()); // reads the value just written; must not fail
    UiTaskQueue queue(window.GetHandle());
    window.queue = &queue;
    window.SetQuitOnClose(true);
    int ran = 0;
    std::thread worker([&queue, &ran, &window] {
        queue.Post([&ran] { ++ran; });
        queue.Post([&ran, &window] {
            ++ran;
            PostMessageW(window.GetHandle(), WM_CLOSE, 0, 0);
        });
    });
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) != 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    worker.join();
    check(ran == 2, "tasks posted from a worker ran on the window thread");

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
