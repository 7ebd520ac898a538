#pragma once

// The names of the method channels between the host program and the application module.
// The prefix is a build setting (DAZZ_CHANNEL_PREFIX) shared by both sides.

#ifndef DAZZ_CHANNEL_PREFIX
#define DAZZ_CHANNEL_PREFIX "com.dazzloom.desktop"
#endif

namespace dazz::runner {

inline constexpr const char *kHostChannelPrefix = DAZZ_CHANNEL_PREFIX;
inline constexpr const char *kCrashReportingChannelName = DAZZ_CHANNEL_PREFIX "/crash_reporting";
inline constexpr const char *kUpdaterChannelName = DAZZ_CHANNEL_PREFIX "/updater";
// The module asks "hasImage" (a boolean); the host program installs no handler for it.
inline constexpr const char *kClipboardChannelName = DAZZ_CHANNEL_PREFIX "/clipboard";
// The host's deep-link plugin: the module calls "listen", then each later start's link comes
// to it as "link" (a text).
inline constexpr const char *kDeepLinksChannelName = DAZZ_CHANNEL_PREFIX "/plugins/deep_links";

} // namespace dazz::runner
