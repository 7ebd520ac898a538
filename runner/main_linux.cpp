// The program's entry point on Linux: Qt runs the windows of the Win32 layer.

#include <QApplication>

#include "runner_main.h"

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    return dazz::runner::RunnerMain();
}
