#include <windows.h>
// after windows.h, which it needs
#include <shellscalingapi.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "engine/engine_project.h"
#include "engine/system.h"
#include "engine/view_controller.h"
#include "engine_core.h"

// On Windows the host's windows are real Win32 windows: the view is a native child window
// that the host places into its own with SetParent.

namespace dazz::engine {
namespace {

// A hidden window the views wait in until the host takes them. Qt makes a window with a
// foreign parent a child window (WS_CHILD, no frame of its own) and, since that parent is not
// its own, places popups by asking Windows where the view is, wherever the host moves it.
QWindow *parkingWindow()
{
    static QPointer<QWindow> window;
    if (window)
        return window;
    HWND parking = CreateWindowExW(0,
                                   L"STATIC",
                                   L"",
                                   WS_POPUP,
                                   0,
                                   0,
                                   0,
                                   0,
                                   nullptr,
                                   nullptr,
                                   GetModuleHandleW(nullptr),
                                   nullptr);
    if (parking == nullptr)
        return nullptr;
    // null on a platform without native windows (offscreen)
    window = QWindow::fromWinId(reinterpret_cast<WId>(parking));
    if (window) {
        // goes with the application, after every view
        static_cast<QObject *>(window.data())->setParent(QCoreApplication::instance());
    } else {
        DestroyWindow(parking);
    }
    return window;
}

} // namespace

const char *const EngineProject::kModuleFileName = "app.dll";

void *View::nativeWindow() const
{
    QWidget *view = m_core.view.data();
    if (view == nullptr)
        return nullptr;
    if (view->windowHandle() == nullptr) {
        view->setAttribute(Qt::WA_NativeWindow);
        view->winId();
        if (QWindow *parking = parkingWindow())
            view->windowHandle()->setParent(parking);
        // shown in its parent, so that it draws once the host shows its window
        view->show();
    }
    return reinterpret_cast<void *>(view->winId());
}

int monitorDpi(void *monitor)
{
    HMONITOR handle = monitor != nullptr ? static_cast<HMONITOR>(monitor)
                                         : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    UINT dpiX = 96;
    UINT dpiY = 96;
    if (FAILED(GetDpiForMonitor(handle, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)))
        return 96;
    return static_cast<int>(dpiX);
}

void resyncOutputStreams() {}

} // namespace dazz::engine
