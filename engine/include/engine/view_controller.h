#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace dazz::engine {

class BinaryMessenger;
class EngineProject;
class PluginRegistry;

namespace detail {
struct EngineCore;
}

// The view the module fills. Owned by its ViewController.
class View
{
public:
    explicit View(detail::EngineCore &core);

    // The view's native child window, for the host's window layer to place in its window: an
    // HWND on Windows, the view's QWidget on Linux; null once the view is gone.
    void *nativeWindow() const;

private:
    friend QWidget *viewWidget(View &view);

    detail::EngineCore &m_core;
};

// A running engine: the loaded module, the host side's messenger, the plugins and the view's
// frames. Owned by its ViewController; everything runs on the thread that made it.
class Engine
{
public:
    explicit Engine(detail::EngineCore &core);

    BinaryMessenger &messenger();
    PluginRegistry &pluginRegistry();

    // Called once, after the view's next frame has been drawn, never inside this call; replaces
    // a callback that is still waiting. A hidden view draws a frame only when forced.
    void setNextFrameCallback(std::function<void()> callback) const;
    // Draws a new frame of the whole view, also while the view is hidden.
    void forceRedraw() const;
    // Makes the view's widgets pick up changed system fonts and draws them again.
    void reloadSystemFonts() const;
    // Offers a message of the top-level window to the plugins; a result consumes it.
    std::optional<std::intptr_t> handleTopLevelWindowMessage(void *window,
                                                             unsigned int message,
                                                             std::uintptr_t wparam,
                                                             std::intptr_t lparam);

private:
    detail::EngineCore &m_core;
};

// Starts an engine with a view of the given size for a project: loads the module at once and
// runs its entry point from the event loop, after the caller has finished setting up (the
// host registers its plugins and channels first). The engine and its view are released
// together with the controller. When the module cannot be loaded there is no engine and no
// view, and errorMessage() says why.
class ViewController
{
public:
    ViewController(int width, int height, const EngineProject &project);
    ~ViewController();
    ViewController(const ViewController &) = delete;
    ViewController &operator=(const ViewController &) = delete;

    Engine *engine();
    View *view();

    const std::string &errorMessage() const { return m_errorMessage; }

private:
    std::unique_ptr<detail::EngineCore> m_core;
    std::string m_errorMessage;
};

} // namespace dazz::engine
