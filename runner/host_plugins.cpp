// The host's plugins. Each has its own channel; the methods arrive with the features that use
// them, until then a call is answered as not implemented.

#include <memory>
#include <string>

#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "instance_links.h"
#include "plugin_registrant.h"
#include "runner/host_channels.h"

namespace dazz::runner {
namespace {

// A plugin whose methods are still to come: its channel exists, so the module's call gets a
// prompt "not implemented" rather than no handler at all.
class PendingPlugin
{
public:
    PendingPlugin(engine::PluginRegistrar &registrar, const std::string &slug)
        : m_channel(registrar.messenger(), std::string(kHostChannelPrefix) + "/plugins/" + slug)
    {
        m_channel.setMethodCallHandler(
            [](const engine::MethodCall &, std::unique_ptr<engine::MethodResult> result) {
                result->notImplemented();
            });
    }

private:
    engine::MethodChannel m_channel;
};

void registerPending(engine::PluginRegistrar &registrar, const std::string &slug)
{
    // the handler lives on the messenger, which lasts as long as the registrar
    PendingPlugin plugin(registrar, slug);
}

} // namespace

void RegisterDeepLinksPlugin(engine::PluginRegistrar &registrar)
{
    // later starts' links wait in InstanceLinks until the module listens
    engine::BinaryMessenger *messenger = &registrar.messenger();
    engine::MethodChannel channel(*messenger, kDeepLinksChannelName);
    channel.setMethodCallHandler(
        [messenger](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
            if (call.method != "listen") {
                result->notImplemented();
                return;
            }
            if (InstanceLinks *links = InstanceLinks::current()) {
                links->setReceiver([messenger](const std::string &link) {
                    if (!link.empty()) {
                        engine::MethodChannel(*messenger, kDeepLinksChannelName)
                            .invokeMethod("link", engine::Value(link));
                    }
                });
            }
            result->success();
        });
}

void RegisterFirebaseFirestorePlugin(engine::PluginRegistrar &registrar)
{
    registerPending(registrar, "firebase_firestore");
}

void RegisterDropFilesPlugin(engine::PluginRegistrar &registrar)
{
    registerPending(registrar, "drop_files");
}

void RegisterFileSelectorPlugin(engine::PluginRegistrar &registrar)
{
    registerPending(registrar, "file_selector");
}

void RegisterFirebaseAppCheckPlugin(engine::PluginRegistrar &registrar)
{
    registerPending(registrar, "firebase_app_check");
}

void RegisterFirebaseAuthPlugin(engine::PluginRegistrar &registrar)
{
    registerPending(registrar, "firebase_auth");
}

void RegisterFirebaseCorePlugin(engine::PluginRegistrar &registrar)
{
    registerPending(registrar, "firebase_core");
}

void RegisterFirebaseRemoteConfigPlugin(engine::PluginRegistrar &registrar)
{
    registerPending(registrar, "firebase_remote_config");
}

void RegisterFirebaseStoragePlugin(engine::PluginRegistrar &registrar)
{
    registerPending(registrar, "firebase_storage");
}

void RegisterClipboardImagesPlugin(engine::PluginRegistrar &registrar)
{
    registerPending(registrar, "clipboard_images");
}

void RegisterPermissionsPlugin(engine::PluginRegistrar &registrar)
{
    registerPending(registrar, "permissions");
}

void RegisterSharePlugin(engine::PluginRegistrar &registrar)
{
    registerPending(registrar, "share");
}

void RegisterUrlLauncherPlugin(engine::PluginRegistrar &registrar)
{
    registerPending(registrar, "url_launcher");
}

} // namespace dazz::runner
