// The program's entry point on Windows: the Win32 host, with Qt's application under the
// engine's view and the host's Qt-backed parts (the one program per user).

#include <QApplication>

#include "runner_main.h"
#include "win32_api.h"

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int)
{
    // Qt reads the real command line itself (GetCommandLineW) when handed arguments other
    // than the C runtime's; the module takes its arguments from the host anyway
    int argc = 1;
    char name[] = "dazz_loom";
    char *argv[] = {name, nullptr};
    QApplication application(argc, argv);
    return dazz::runner::RunnerMain();
}
