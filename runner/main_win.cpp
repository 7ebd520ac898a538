// The program's entry point on Windows.

#include "runner_main.h"
#include "win32_api.h"

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int)
{
    return dazz::runner::RunnerMain();
}
