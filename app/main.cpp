// The application module's entry point; the engine calls it once the module is loaded.

#include <QVBoxLayout>

#include "engine/module.h"
#include "pages/initial/placeholder_page.h"

extern "C" DAZZ_MODULE_EXPORT void dazzModuleMain(dazz::engine::ModuleContext &context)
{
    auto *layout = new QVBoxLayout(&context.view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new dazz::PlaceholderPage(&context.view));
}
