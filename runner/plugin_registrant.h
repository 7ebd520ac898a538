#pragma once

namespace dazz::engine {
class Engine;
class PluginRegistrar;
} // namespace dazz::engine

namespace dazz::runner {

// The plugins' names in the order the host registers them.
inline constexpr const char *kHostPluginNames[] = {
    "deep links",
    "Firebase Cloud Firestore",
    "dropping files",
    "file selection",
    "Firebase App Check",
    "Firebase Authentication",
    "Firebase core",
    "Firebase Remote Config",
    "Firebase Cloud Storage",
    "clipboard images",
    "permissions",
    "sharing",
    "URL launching",
};

// Registers every plugin with the engine's registry, each under its own name, in the order
// above.
void RegisterPlugins(engine::Engine &engine);

void RegisterDeepLinksPlugin(engine::PluginRegistrar &registrar);
void RegisterFirebaseFirestorePlugin(engine::PluginRegistrar &registrar);
void RegisterDropFilesPlugin(engine::PluginRegistrar &registrar);
void RegisterFileSelectorPlugin(engine::PluginRegistrar &registrar);
void RegisterFirebaseAppCheckPlugin(engine::PluginRegistrar &registrar);
void RegisterFirebaseAuthPlugin(engine::PluginRegistrar &registrar);
void RegisterFirebaseCorePlugin(engine::PluginRegistrar &registrar);
void RegisterFirebaseRemoteConfigPlugin(engine::PluginRegistrar &registrar);
void RegisterFirebaseStoragePlugin(engine::PluginRegistrar &registrar);
void RegisterClipboardImagesPlugin(engine::PluginRegistrar &registrar);
void RegisterPermissionsPlugin(engine::PluginRegistrar &registrar);
void RegisterSharePlugin(engine::PluginRegistrar &registrar);
void RegisterUrlLauncherPlugin(engine::PluginRegistrar &registrar);

} // namespace dazz::runner
