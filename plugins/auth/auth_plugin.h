#pragma once

namespace dazz {

// The names under which the host registers the authentication plugins.
inline constexpr const char *kFirebaseCorePluginName = "Firebase core";
inline constexpr const char *kFirebaseAuthPluginName = "Firebase Authentication";

} // namespace dazz
