/*
 * Pairs the plugin names from the header with their register functions by index, and runs each
 * function with the registrar that the engine's registry gives for that name.
 */
#include "plugin_registrant.h"

#include <iterator>

#include "engine/plugin_registry.h"
#include "engine/view_controller.h"

namespace dazz::runner {
namespace {

using RegisterFunction = void (*)(engine::PluginRegistrar &registrar);

constexpr RegisterFunction kRegisterFunctions[] = {
    &RegisterDeepLinksPlugin,
    &RegisterFirebaseFirestorePlugin,
    &RegisterDropFilesPlugin,
    &RegisterFileSelectorPlugin,
    &RegisterFirebaseAppCheckPlugin,
    &RegisterFirebaseAuthPlugin,
    &RegisterFirebaseCorePlugin,
    &RegisterFirebaseRemoteConfigPlugin,
    &RegisterFirebaseStoragePlugin,
    &RegisterClipboardImagesPlugin,
    &RegisterPermissionsPlugin,
    &RegisterSharePlugin,
    &RegisterUrlLauncherPlugin,
};
// Catches a plugin added to one array only. A different order still compiles, and would hand a
// function the registrar of another plugin's name.
static_assert(std::size(kRegisterFunctions) == std::size(kHostPluginNames));

} // namespace

void RegisterPlugins(engine::Engine &engine)
{
    engine::PluginRegistry &registry = engine.pluginRegistry();
    for (std::size_t i = 0; i < std::size(kHostPluginNames); ++i)
        kRegisterFunctions[i](registry.registrarForPlugin(kHostPluginNames[i]));
}

} // namespace dazz::runner
