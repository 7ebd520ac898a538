#pragma once

namespace dazz::engine {

// The DPI of a monitor as Windows counts it: 96 at 100 % scale. On this build a monitor handle
// is the monitor's QScreen; null means the primary monitor.
int monitorDpi(void *monitor);

// Re-attaches the engine's own output to the process's standard streams after the host has
// reopened them. The engine writes through Qt's message handler, which uses the descriptors
// directly, so there is nothing to re-attach here.
void resyncOutputStreams();

} // namespace dazz::engine
