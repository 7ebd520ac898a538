/*
 * Brings an engine up from a project and hands out the handles through which the host uses it.
 * ViewController loads the module first and builds an EngineCore only if that worked; the core
 * creates the view and the module's context, and its start() queues the entry point. Engine and
 * View keep a reference to the core and work on its bridge, plugins and widget, so they must not
 * be used after it is gone.
 */
#include "engine/view_controller.h"

#include "engine/engine_project.h"
#include "engine_core.h"
#include "engine_log.h"
#include "module_loader.h"

namespace dazz::engine {
namespace detail {

EngineCore::EngineCore(int width,
                       int height,
                       std::vector<std::string> entryArguments,
                       std::string assets)
    : arguments(std::move(entryArguments))
    , assetsPath(std::move(assets))
    , view(new ViewWidget)
{
    view->resize(width, height);
    context = std::make_unique<ModuleContext>(
        ModuleContext{*view, bridge.moduleSide(), plugins, arguments, assetsPath});
}

// The view reads as null if the widget was already deleted elsewhere, and deleting null does
// nothing.
EngineCore::~EngineCore()
{
    // the module's widgets and whatever it parented to the view go while the bridge and the
    // plugins they may talk to still exist
    delete view.data();
}

void EngineCore::start(ModuleEntryPoint entryPoint)
{
    // The entry point runs from the queue, not inside this call, so the view may be gone by then
    // and is checked again.
    starter.post([this, entryPoint] {
        if (!view) {
            qCWarning(lcEngine, "the view was gone before the application module started");
            return;
        }
        try {
            entryPoint(*context);
        } catch (const std::exception &e) {
            qCCritical(lcEngine, "the application module's entry point failed: %s", e.what());
        }
    });
}

} // namespace detail

View::View(detail::EngineCore &core)
    : m_core(core)
{}

QWidget *viewWidget(View &view)
{
    // the widget itself: the native window is an HWND on Windows
    return view.m_core.view.data();
}

Engine::Engine(detail::EngineCore &core)
    : m_core(core)
{}

BinaryMessenger &Engine::messenger()
{
    return m_core.bridge.hostSide();
}

PluginRegistry &Engine::pluginRegistry()
{
    return m_core.plugins;
}

void Engine::setNextFrameCallback(std::function<void()> callback) const
{
    // Without a view the callback is dropped and will not be called.
    if (m_core.view)
        m_core.view->setNextFrameCallback(std::move(callback));
}

void Engine::forceRedraw() const
{
    if (m_core.view)
        m_core.view->forceRedraw();
}

void Engine::reloadSystemFonts() const
{
    if (m_core.view)
        m_core.view->reloadSystemFonts();
}

std::optional<std::intptr_t> Engine::handleTopLevelWindowMessage(void *window,
                                                                 unsigned int message,
                                                                 std::uintptr_t wparam,
                                                                 std::intptr_t lparam)
{
    return m_core.plugins.handleTopLevelWindowMessage(window, message, wparam, lparam);
}

ViewController::ViewController(int width, int height, const EngineProject &project)
{
    const detail::LoadedModule module =
        detail::loadModule(detail::resolveProjectPath(project.modulePath()));
    // On failure m_core stays null, so engine() and view() return null, and the reason is kept in
    // m_errorMessage. An exception from the entry point comes later and is logged without being
    // stored there.
    if (module.entryPoint == nullptr) {
        m_errorMessage = module.errorMessage;
        qCCritical(lcEngine, "%s", m_errorMessage.c_str());
        return;
    }
    m_core = std::make_unique<detail::EngineCore>(
        width,
        height,
        project.entryArguments(),
        detail::resolveProjectPath(project.assetsPath()).toStdString());
    m_core->start(module.entryPoint);
}

ViewController::~ViewController() = default;

Engine *ViewController::engine()
{
    return m_core ? &m_core->engineHandle : nullptr;
}

View *ViewController::view()
{
    // The view handle is withheld once the widget is gone, though engine() still answers then.
    return m_core && m_core->view ? &m_core->viewHandle : nullptr;
}

} // namespace dazz::engine
