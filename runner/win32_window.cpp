/*
 * Wraps one top-level window in an object that scales it for its monitor, hosts a child window
 * across its client area and follows the system's light or dark setting. Create passes the
 * object's address to CreateWindowExW; WndProc stores it in the window at WM_NCCREATE and routes
 * later messages to MessageHandler. Closing and destruction meet in Destroy, which can re-enter
 * itself through WM_DESTROY. The objects share one window class and a plain counter without
 * locking, so they belong on one thread. Create comes first, then SetChildContent and Show, which
 * need its handle.
 */
#include "win32_window.h"

#include <algorithm>

#include "engine/system.h"

namespace dazz::runner {
namespace {

constexpr const WCHAR *kWindowClassName = TEXT("KESTREL_RUNNER_WIN32_WINDOW");
constexpr int kIconResourceId = 101;

// live Win32Window objects; the class is unregistered when the last one is destroyed
int activeWindowCount = 0;

using EnableNonClientDpiScaling = BOOL WINAPI(HWND window);

// EnableNonClientDpiScaling exists from Windows 10 1607 on; look it up rather than import it.
void EnableFullDpiSupportIfAvailable(HWND window)
{
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (user32 == nullptr)
        return;
    // The step through void (*)() keeps compilers from warning about a cast between unlike
    // function types.
    auto *enable = reinterpret_cast<EnableNonClientDpiScaling *>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable != nullptr)
        enable(window);
    // Gives back only the reference taken by LoadLibraryA above.
    FreeLibrary(user32);
}

// Truncates toward zero: 1280 at 1.5 gives 1920, and 15 at 1.25 gives 18, not 18.75.
int Scale(int source, double scale)
{
    return static_cast<int>(source * scale);
}

// Cuts a window larger than the monitor's work area to it and moves it inside, so that its
// title bar and edges can be reached: 1280 x 720 at 150 % is 1920 x 1080, more than a Full HD
// screen has beside its taskbar. A window that fits keeps its place and size.
void FitIntoWorkArea(HMONITOR monitor, int &x, int &y, int &width, int &height)
{
    MONITORINFO info{};
    // Has to be set before the call, which checks it on Windows.
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info) == 0)
        return;
    const RECT &work = info.rcWork;
    width = std::min(width, static_cast<int>(work.right - work.left));
    height = std::min(height, static_cast<int>(work.bottom - work.top));
    // Runs after the size is cut, so right - width is never left of the work area. With a work
    // area of 1920 x 1040 at 0,0, a 1920 x 1080 window at 15,15 becomes 1920 x 1040; both inner
    // minimums give 0, so it moves to 0,0.
    x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - width));
    y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - height));
}

} // namespace

// Registers the window class once and unregisters it when asked; never freed.
class WindowClassRegistrar
{
public:
    static WindowClassRegistrar *GetInstance()
    {
        static auto *instance = new WindowClassRegistrar;
        return instance;
    }

    const WCHAR *GetWindowClass()
    {
        if (!m_classRegistered) {
            WNDCLASSW windowClass{};
            windowClass.style = CS_HREDRAW | CS_VREDRAW;
            windowClass.lpfnWndProc = &Win32Window::WndProc;
            windowClass.cbClsExtra = 0;
            windowClass.cbWndExtra = 0;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kIconResourceId));
            windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            // Without a brush the system does not erase the background, which avoids a flash
            // before the child content paints.
            windowClass.hbrBackground = nullptr;
            windowClass.lpszMenuName = nullptr;
            windowClass.lpszClassName = kWindowClassName;
            RegisterClassW(&windowClass);
            m_classRegistered = true;
        }
        return kWindowClassName;
    }

    void UnregisterWindowClass()
    {
        UnregisterClassW(kWindowClassName, nullptr);
        // Lets the next GetWindowClass register the class again, should a new window be created
        // later.
        m_classRegistered = false;
    }

private:
    WindowClassRegistrar() = default;

    bool m_classRegistered = false;
};

Win32Window::Win32Window()
{
    ++activeWindowCount;
}

Win32Window::~Win32Window()
{
    // Must precede Destroy, which unregisters the class only when it finds the count at 0.
    --activeWindowCount;
    Destroy();
}

bool Win32Window::Create(const WString &title, const Point &origin, const Size &size)
{
    // Lets Create be called again on the same object: an earlier window goes first.
    Destroy();

    const WCHAR *windowClass = WindowClassRegistrar::GetInstance()->GetWindowClass();

    // The unscaled origin picks the monitor, because the scale is not known until its DPI is. 96
    // DPI is 100 %, so 144 gives 1.5 and an origin of 10,10 becomes 15,15.
    const POINT target{origin.x, origin.y};
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const int dpi = engine::monitorDpi(monitor);
    const double scale = dpi / 96.0;
    int x = Scale(origin.x, scale);
    int y = Scale(origin.y, scale);
    int width = Scale(size.width, scale);
    int height = Scale(size.height, scale);
    FitIntoWorkArea(monitor, x, y, width, height);

    HWND window = CreateWindowExW(0,
                                  windowClass,
                                  title.c_str(),
                                  WS_OVERLAPPEDWINDOW,
                                  x,
                                  y,
                                  width,
                                  height,
                                  nullptr,
                                  nullptr,
                                  GetModuleHandleW(nullptr),
                                  this);
    if (window == nullptr)
        return false;

    // Sets the frame's colours while the window is still hidden; Show makes it visible.
    UpdateTheme(window);
    return OnCreate();
}

bool Win32Window::Show()
{
    // On Windows the result says whether the window was visible before, so false from a first Show
    // does not mean failure.
    return ShowWindow(m_windowHandle, SW_SHOWNORMAL) != 0;
}

void Win32Window::BringToFront()
{
    if (m_windowHandle == nullptr)
        return;
    // A minimised window would otherwise stay minimised when brought to the foreground.
    if (IsIconic(m_windowHandle) != FALSE)
        ShowWindow(m_windowHandle, SW_RESTORE);
    SetForegroundWindow(m_windowHandle);
}

LRESULT CALLBACK Win32Window::WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Messages that arrive before this one find no stored object and go to DefWindowProcW. This
    // one goes there too, as its nonzero result lets creation continue.
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTW *>(lparam);
        SetWindowLongPtrW(
            window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        auto *that = static_cast<Win32Window *>(create->lpCreateParams);
        EnableFullDpiSupportIfAvailable(window);
        // Set here rather than after CreateWindowExW returns, because messages sent during
        // creation, such as WM_SIZE, already use the handle.
        that->m_windowHandle = window;
    } else if (Win32Window *that = GetThisFromHandle(window)) {
        return that->MessageHandler(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::MessageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        // Cleared before Destroy so that the nested call skips DestroyWindow for a window already
        // being destroyed.
        m_windowHandle = nullptr;
        Destroy();
        if (m_quitOnClose)
            PostQuitMessage(0);
        return 0;

    case WM_DPICHANGED: {
        // Windows proposes this rectangle for the new DPI in screen coordinates; taking it keeps
        // the window's apparent size.
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        SetWindowPos(window,
                     nullptr,
                     suggested->left,
                     suggested->top,
                     suggested->right - suggested->left,
                     suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }

    case WM_SIZE: {
        const RECT rect = GetClientArea();
        if (m_childContent != nullptr)
            MoveWindow(m_childContent,
                       rect.left,
                       rect.top,
                       rect.right - rect.left,
                       rect.bottom - rect.top,
                       TRUE);
        return 0;
    }

    case WM_ACTIVATE:
        // Passes keyboard focus on to the content, since the frame itself handles no keys.
        if (m_childContent != nullptr)
            SetFocus(m_childContent);
        return 0;

    case WM_DWMCOLORIZATIONCOLORCHANGED:
        UpdateTheme(window);
        return 0;

    default:
        return DefWindowProcW(m_windowHandle, message, wparam, lparam);
    }
}

// DestroyWindow sends WM_DESTROY before it returns, and MessageHandler then calls this again with
// a null handle. OnDestroy therefore can run more than once for one window, and also runs when
// there is none, so its work must bear repetition.
void Win32Window::Destroy()
{
    OnDestroy();

    if (m_windowHandle != nullptr) {
        DestroyWindow(m_windowHandle);
        m_windowHandle = nullptr;
    }
    if (activeWindowCount == 0)
        WindowClassRegistrar::GetInstance()->UnregisterWindowClass();
}

Win32Window *Win32Window::GetThisFromHandle(HWND window)
{
    return reinterpret_cast<Win32Window *>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void Win32Window::SetChildContent(HWND content)
{
    m_childContent = content;
    // Comes before MoveWindow, whose coordinates count from the parent's client area once the
    // content is a child.
    SetParent(content, m_windowHandle);
    const RECT frame = GetClientArea();
    MoveWindow(
        content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(m_childContent);
}

RECT Win32Window::GetClientArea()
{
    // Zeroed so that a failed GetClientRect that writes nothing yields an empty area. Client
    // coordinates start at 0,0, so right and bottom equal width and height.
    RECT frame{};
    GetClientRect(m_windowHandle, &frame);
    return frame;
}

HWND Win32Window::GetHandle()
{
    return m_windowHandle;
}

void Win32Window::SetQuitOnClose(bool quitOnClose)
{
    m_quitOnClose = quitOnClose;
}

// Runs at the end of Create, when the handle is valid; its result becomes Create's, and false
// leaves the window in existence.
bool Win32Window::OnCreate()
{
    return true;
}

void Win32Window::OnDestroy() {}

void UpdateTheme(HWND window)
{
    DWORD lightMode = 0;
    // Passes in the buffer's size and receives the number of bytes read.
    DWORD lightModeSize = sizeof(lightMode);
    const LSTATUS result =
        RegGetValueW(HKEY_CURRENT_USER,
                     TEXT("Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
                     TEXT("AppsUseLightTheme"),
                     RRF_RT_REG_DWORD,
                     nullptr,
                     &lightMode,
                     &lightModeSize);
    // If the setting can't be read, the frame keeps its present look. A value of 0 means apps use
    // dark mode, hence the inversion below.
    if (result == ERROR_SUCCESS) {
        const BOOL enableDarkMode = lightMode == 0 ? TRUE : FALSE;
        DwmSetWindowAttribute(
            window, kDwmUseImmersiveDarkMode, &enableDarkMode, sizeof(enableDarkMode));
    }
}

} // namespace dazz::runner
