#pragma once

namespace dazz::engine {

// The DPI of a monitor as Windows counts it: 96 at 100 % scale. A monitor handle is an HMONITOR
// on Windows and the monitor's QScreen on Linux; null means the primary monitor.
int monitorDpi(void *monitor);

// Re-attaches the engine's own output to the process's standard streams after the host has
// reopened them. The engine writes through Qt's message handler, which writes to the C
// runtime's streams, so there is nothing to re-attach.
void resyncOutputStreams();

} // namespace dazz::engine
