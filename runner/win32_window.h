#pragma once

#include "win32_api.h"

namespace dazz::runner {

// The program's top-level window and its Win32 plumbing: the window class, DPI-scaled
// creation, the theme of the title bar and a child window that fills the client area.
// Window thread only.
class Win32Window
{
public:
    // In 96-DPI units.
    struct Point
    {
        int x;
        int y;

        Point(int xValue, int yValue)
            : x(xValue)
            , y(yValue)
        {}
    };

    struct Size
    {
        int width;
        int height;

        Size(int widthValue, int heightValue)
            : width(widthValue)
            , height(heightValue)
        {}
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Creates the window hidden, at `origin` with `size` scaled by the DPI of the monitor
    // nearest to `origin`; false when it could not be created or OnCreate refused.
    bool Create(const WString &title, const Point &origin, const Size &size);
    bool Show();
    // Restores a minimised window and brings it to the front (a second start asked for it).
    void BringToFront();
    void Destroy();
    void SetChildContent(HWND content);
    HWND GetHandle();
    // When set, destroying the window ends the message loop with exit code 0.
    void SetQuitOnClose(bool quitOnClose);
    RECT GetClientArea();

protected:
    virtual LRESULT MessageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool OnCreate();
    virtual void OnDestroy();

private:
    friend class WindowClassRegistrar;

    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static Win32Window *GetThisFromHandle(HWND window);

    bool m_quitOnClose = false;
    HWND m_windowHandle = nullptr;
    HWND m_childContent = nullptr;
};

// Dark title bar exactly when the user's apps use the dark theme; nothing changes when the
// setting cannot be read.
void UpdateTheme(HWND window);

// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
inline constexpr DWORD kDwmUseImmersiveDarkMode = 20;
// The private message that tells the window thread to run queued UI tasks.
inline constexpr UINT kRunUiTasksMessage = WM_APP + 0x51;

} // namespace dazz::runner
