#pragma once

namespace dazz::updates {

// Run first thing at start: when the installer started the program to finish an install,
// update, obsolete mark or uninstall, this does that job and ends the process; otherwise
// it returns. Reads the command line itself.
void runStartHook();

} // namespace dazz::updates
