#pragma once

#include <string>
#include <vector>

class QWidget;

namespace dazz::engine {

class BinaryMessenger;
class PluginRegistry;
class View;

// What the engine hands to the module's entry point. It lives as long as the engine. The view
// is destroyed first when the engine is released, so whatever the module keeps belongs under
// the view.
struct ModuleContext
{
    QWidget &view;                             // the module fills it
    BinaryMessenger &messenger;                // the module's side; the host listens on the other
    PluginRegistry &plugins;                   // the plugins' C++ interfaces, by plugin name
    const std::vector<std::string> &arguments; // UTF-8, without the program path
    const std::string &assetsPath;             // absolute
};

inline constexpr const char *kModuleEntryPointName = "dazzModuleMain";
using ModuleEntryPoint = void (*)(ModuleContext &context);

// The view's widget, for a host written with Qt; null once the view is gone.
QWidget *viewWidget(View &view);

} // namespace dazz::engine

#if defined(_WIN32)
#define DAZZ_MODULE_EXPORT __declspec(dllexport)
#else
#define DAZZ_MODULE_EXPORT __attribute__((visibility("default")))
#endif

// The entry point every application module defines; the engine runs it once, on its thread.
extern "C" DAZZ_MODULE_EXPORT void dazzModuleMain(dazz::engine::ModuleContext &context);
