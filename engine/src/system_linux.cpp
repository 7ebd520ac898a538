#include <QGuiApplication>
#include <QScreen>

#include "engine/engine_project.h"
#include "engine/system.h"
#include "engine/view_controller.h"
#include "engine_core.h"

// On Linux the host's window layer is built on Qt: a native window is a QWidget and a monitor
// is a QScreen.

namespace dazz::engine {

const char *const EngineProject::kModuleFileName = "app.so";

void *View::nativeWindow() const
{
    return static_cast<QWidget *>(m_core.view.data());
}

int monitorDpi(void *monitor)
{
    const QScreen *screen =
        monitor != nullptr ? static_cast<QScreen *>(monitor) : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return 96;
    return qRound(96.0 * screen->devicePixelRatio());
}

void resyncOutputStreams() {}

} // namespace dazz::engine
