#pragma once

// The names of the two method channels between the host program and the application module.
// The prefix is a build setting (DAZZ_CHANNEL_PREFIX) shared by both sides.

#ifndef DAZZ_CHANNEL_PREFIX
#define DAZZ_CHANNEL_PREFIX "com.dazzloom.desktop"
#endif

namespace dazz::runner {

inline constexpr const char *kHostChannelPrefix = DAZZ_CHANNEL_PREFIX;
inline constexpr const char *kCrashReportingChannelName = DAZZ_CHANNEL_PREFIX "/crash_reporting";
inline constexpr const char *kUpdaterChannelName = DAZZ_CHANNEL_PREFIX "/updater";

} // namespace dazz::runner
