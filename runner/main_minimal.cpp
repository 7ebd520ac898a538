// A small host until the Win32 one lands: the engine's view in a plain Qt window.

#include <cstdio>

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include "engine/engine_project.h"
#include "engine/module.h"
#include "engine/view_controller.h"

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QApplication application(argc, argv);

    const QString dataFolder = QCoreApplication::applicationDirPath() + u"/data"_s;
    dazz::engine::EngineProject project(dataFolder.toStdString());
    std::vector<std::string> arguments;
    const QStringList given = QCoreApplication::arguments();
    for (qsizetype i = 1; i < given.size(); ++i)
        arguments.push_back(given[i].toStdString());
    project.setEntryArguments(std::move(arguments));

    // before the controller: the view leaves the window when the controller ends
    QWidget window;
    window.setWindowTitle(u"DazzLoom"_s);
    window.resize(1280, 720);

    dazz::engine::ViewController controller(1280, 720, project);
    if (controller.engine() == nullptr || controller.view() == nullptr) {
        std::fprintf(stderr, "DazzLoom cannot start: %s\n", controller.errorMessage().c_str());
        return 1;
    }
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dazz::engine::viewWidget(*controller.view()));

    // shown once the engine has drawn the module's first frame, as the full host does
    controller.engine()->setNextFrameCallback([&window] { window.show(); });
    controller.engine()->forceRedraw();
    return QApplication::exec();
}
