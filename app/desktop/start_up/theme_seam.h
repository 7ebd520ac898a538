#pragma once

class QApplication;

namespace dazz {

// Gives the whole application the light or the dark theme (palette and style).
void applyAppTheme(QApplication &application, bool dark);

// Whether the platform's own colours, as they were at start, are dark.
bool systemPrefersDark();

} // namespace dazz
